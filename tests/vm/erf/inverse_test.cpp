// ErfInv and ErfcInv.
#include <cfloat>

#include "support/vm_errors.h"
#include "vm/erf/erf_inv_limits.h"
#include "vm/erf/references.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;
// The two forms of double ErfcInv need scopes of their own: their results differ, and an error in
// the strided form is reported under another name.
constexpr Scope kUnit{.strided = false};
constexpr Scope kStrided{.unit = false, .reported_name = "vdErfcInvI"};

// The figures stand in the order LA, HA, EP. EP is stated as a relative error and turned into
// ulps: 7e-5 · 2^24 is about 1174 ulps of a float, and 7.4e-9 · 2^53 about 67 million of a double.
constexpr Bounds kFloatBounds{3.5, 0.51, float_ulps(7e-5)};
constexpr Bounds kDoubleBounds{2.5, 0.51, double_ulps(7.4e-9)};

// Mapping every_piece through this crowds arguments against 1. Its lowest binade starts at 2^-53
// for 53 binades, so 1 - y comes as near as 1 - 2^-53 but never rounds to the pole at 1.
double from_one(double y) { return 1 - y; }
double from_two(double y) { return 2 - y; }

// Must stay above `registered`, whose initializer reads it: objects of one file are initialized in
// the order of their definitions.
const Range kFarTail = far_tail(DBL_TRUE_MIN, 0x1p-53);

// The variable exists so that the rows are registered during static initialization. A linear range
// seldom comes near an end of the domain, so further regions draw equally often from each
// sixteenth of each binade there. In the far tail of double ErfcInv the strided form has a looser
// bound than the unit one.
const bool registered = register_accuracy({
    {VM(sErfInv),
     kErfInvReference,
     {linear(-1, 1), either_sign(mapped(every_piece(24), from_one)),
      either_sign(logarithmic(FLT_TRUE_MIN, 0.5))},
     kFloatBounds},
    {.function = VM(dErfInv),
     .reference = kErfInvReference,
     .regions = {linear(-1, 1), either_sign(mapped(every_piece(53), from_one)),
                 logarithmic(0x1p-60, 0.5), logarithmic(-DBL_TRUE_MIN, -0x1p-1000)},
     .bounds = kDoubleBounds,
     .path_switches = {at_top_word(vm::kErfInvLowestWord<double>)}},
    {VM(sErfcInv), kErfcInvReference, {linear(0, 2), every_piece(24)}, kFloatBounds},
    {VM(dErfcInv), kErfcInvReference, {linear(0, 2), every_piece(53)}, kDoubleBounds},
    {VM(sErfcInv), kErfcInvReference, {far_tail(FLT_TRUE_MIN, 0x1p-24)}, all_slots(0.501)},
    {.function = VM(dErfcInv),
     .reference = kErfcInvReference,
     .regions = {kFarTail},
     .bounds = all_slots(0.501),
     .strided_bounds = all_slots(1),
     .sweep_cuts = {square_root_rows(1, DBL_TRUE_MIN, 0x1p-53)}},
});

// The regions take both routes of erf_inv_by: up to 0.5 the solver works on erf, above it on the
// complement 1 - |x|. The last region reaches arguments whose results are subnormal.
TEST(ErfInv, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dErfInv), kErfInvReference, "erf_inv",
                             {{"(-1, 1)", linear(-1, 1)},
                              {"near 1", either_sign(mapped(every_piece(53), from_one))},
                              {"(2^-60, 0.5)", logarithmic(0x1p-60, 0.5)},
                              {"below 2^-60", either_sign(logarithmic(DBL_TRUE_MIN, 0x1p-60))}});
}

// Below 0.5 the argument goes straight to the solver; from there on it becomes 1 - y and passes
// through erf_inv_by. So 1.9 turns into -0.9 and is solved on the complement 0.1, with the sign
// put back last.
TEST(ErfcInv, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(dErfcInv), kErfcInvReference, "erfc_inv",
                             {{"(0, 2)", linear(0, 2)},
                              {"binades below 1", every_piece(53)},
                              {"near 2", mapped(every_piece(53), from_two)},
                              {"(2^-1074, 0.5)", logarithmic(DBL_TRUE_MIN, 0.5)},
                              {"far tail", far_tail(DBL_TRUE_MIN, 0x1p-53)}});
}

// An argument of the far tail given the middle of a row of the square-root table reaches that row
// by the routines' own rule, with the head of their logarithm, which lies within an ulp or so of
// the double nearest to ln(scale · x): that of erfc⁻¹ and that of the quantile.
TEST(Sweep, ArgumentsMeetTheRowsOfTheSquareRootsOfTheTails) {
  // The quantile doubles its argument, so its range is half as high. It is drawn from twice the
  // least subnormal on, so that halving never goes below that subnormal.
  for (const auto& [scale, tail] :
       {std::pair{1.0, kFarTail},
        {2.0, mapped(far_tail(2 * DBL_TRUE_MIN, 0x1p-53), [](double y) { return y / 2; })}}) {
    const SweepCut cut = square_root_rows(scale, DBL_TRUE_MIN, 0x1p-53 / scale);
    const std::vector<double> edges = cut.edges();
    ASSERT_EQ(edges.size(), 513u);
    Random random(5);
    for (int i = 0; i < 4000; ++i) {
      Numbers element = {tail(random)};
      const int row = random() % 512;
      // Aiming at the middle leaves half a row for the roundings of exp and log. For row 0 and an
      // element with w = 40, the place 1.00195 times 16 is 16.03, too small for this tail, so it
      // is taken times 4, to 64.125.
      cut.give(element, (edges[row] + edges[row + 1]) / 2);
      ASSERT_LE(element[0], 0x1p-53 / scale);
      const double w = -std::log(scale * element[0]);
      // The conversion to int drops the fraction, which leaves the leading eight bits. For w = 40,
      // e is 5 and the fraction 1.25, so the row is 256 + 64 = 320, whose lower edge is 2 + 64 /
      // 128 = 2.5 = 40 / 16.
      const int e = std::ilogb(w), leading_bits = std::ldexp(w, -e) * 256 - 256;
      EXPECT_EQ(256 * (e % 2) + leading_bits, row) << element[0] << " given row " << row;
    }
  }
}

TEST(ErfInv, EndsOfTheDomain) {
  // Both precisions share these cases, so each argument must be exact in float: 1 + 2^-23 is the
  // first float outside the domain.
  for (const Function& erf_inv : {VM(sErfInv), VM(dErfInv)}) {
    expect_cases(erf_inv, {{0.0, 0.0},
                           {-0.0, -0.0},
                           {f(0xFF800123), f(0xFFC00123)},
                           {1, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                           {-1, -kInf, ARQ_SINGULARITY},
                           {1 + 0x1p-23, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                           {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR}});
  }
}

TEST(ErfInv, Floats) {
  expect_cases(VM(sErfInv),
               {{f(1), f(1)}, {FLT_MIN, f(0x00716FE2)}, {f(0x337FFFFF), f(0x3362DFC4)}});
  // The first case flushes a subnormal argument and keeps its sign; the second has a normal
  // argument whose result, about 0.886 · FLT_MIN, is flushed.
  expect_cases(VM(sErfInv), {{f(0x80000001), -0.0}, {FLT_MIN, 0.0}}, kFlushing);
  expect_cases(VM(sErfInv),
               {{0x1p-24, f(0x3362DFC5)},
                {f(0x33800001), f(0x3362DFC6)},
                {-0.5, -f(0x3EF430FE)},
                {f(0x3F7FFFFF), f(0x407547CB)}},
               kOnlyHA);
}

TEST(ErfInv, Doubles) {
  expect_cases(VM(dErfInv), {{5e-324, 5e-324}, {1e-20, 8.86226925452758e-21}});
  expect_cases(VM(dErfInv), {{-0.5, -0.4769362762044699}, {1 - 0x1p-53, 5.8635847487551676}},
               kOnlyHA);

  // LA and HA build a subnormal result from its bits, which flushing does not touch.
  expect_cases(VM(dErfInv),
               {{-5e-324, -0.0}, {DBL_MIN, 1.971920364530142e-308, ARQ_OK, kUnderflowFlag}},
               {.ep = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(dErfInv), {{DBL_MIN, 0.0}}, {.la = false, .ha = false, .mode = ARQ_FLUSH_ON});
}

TEST(ErfInv, CrossesFromSubnormalToNormalResults) {
  // Near zero erf⁻¹ x is x · √π / 2, so this argument gives about DBL_MIN. Doubles here are
  // DBL_TRUE_MIN apart, so the range spans some twenty of them on either side.
  const double crossing = DBL_MIN / 0.886226925452758;
  const Range nearby = linear(crossing - 20 * DBL_TRUE_MIN, crossing + 20 * DBL_TRUE_MIN);
  expect_accurate({.function = VM(dErfInv),
                   .reference = exact_erf_inv,
                   .regions = {nearby},
                   .bounds = {0.51, 0.51, 1},
                   .cost = 5});
}

// The series and the continued fraction by which erfc_of finds erfc beyond 2.5, where MPFR is slow.
TEST(ErfcInv, TheSeriesAndTheContinuedFractionAgreeWithMpfr) {
  using Erfc = void (*)(mpfr_ptr, mpfr_srcptr);
  // Each range alternates between the half unit above the point where its method takes over, where
  // the method is least accurate or slowest to converge, and the whole stretch it serves.
  const std::pair<Erfc, Range> ways[] = {
      {asymptotic_erfc, in_turn({linear(kAsymptoticErfc, kAsymptoticErfc + 0.5), linear(9, 27.3)})},
      {continued_erfc,
       in_turn({linear(kContinuedErfc, kContinuedErfc + 0.5), linear(kContinuedErfc, 9)})}};
  Random random(4);
  Big z, ours, mpfr, difference;
  for (const auto& [erfc, range] : ways) {
    for (int i = 0; i < 200; ++i) {
      // z holds a double, so its square fits in 106 bits and is exact at 112. A rounded square
      // would matter: near 27.3 its error, magnified 745 times by the exponential, could pass the
      // 2^-104 allowed.
      mpfr_set_d(z, range(random), MPFR_RNDN);
      erfc(ours, z);
      mpfr_erfc(mpfr, z, MPFR_RNDN);
      mpfr_sub(difference, ours, mpfr, MPFR_RNDN);
      mpfr_div(difference, difference, mpfr, MPFR_RNDN);
      EXPECT_LT(std::abs(mpfr_get_d(difference, MPFR_RNDN)), 0x1p-104)
          << "erfc of " << mpfr_get_d(z, MPFR_RNDN);
    }
  }
}

TEST(ErfcInv, EndsOfTheDomain) {
  const std::vector<Case> cases = {{0.0, kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                                   {-0.0, kInf, ARQ_SINGULARITY},
                                   {2, -kInf, ARQ_SINGULARITY},
                                   {2 + 0x1p-22, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                                   {-f(1), kDefaultNan, ARQ_DOMAIN_ERROR},
                                   {kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                                   {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                                   {f(0xFF800123), f(0xFFC00123)}};
  expect_cases(VM(sErfcInv), cases);
  expect_cases(VM(dErfcInv), cases, kUnit);
  expect_cases(VM(dErfcInv), cases, kStrided);
}

TEST(ErfcInv, Floats) {
  expect_cases(
      VM(sErfcInv),
      {{1, 0.0}, {0x1p-24, f(0x407547CB)}, {f(1), f(0x4120513E)}, {FLT_MIN, f(0x41131CE0)}});
  // Flushed, a subnormal of either sign counts as zero and meets the pole; unflushed, the negative
  // one is a domain error.
  expect_cases(VM(sErfcInv), {{f(1), kInf, ARQ_SINGULARITY}, {-f(1), kInf, ARQ_SINGULARITY}},
               kFlushing);
  // The second case has the result of ErfInv at 2^-24. The third is twice that and negative, since
  // floats above 1 lie twice as far apart.
  expect_cases(VM(sErfcInv),
               {{1.875, f(0xBF8ADA4D)},
                {f(0x3F7FFFFF), f(0x3362DFC5)},
                {f(0x3F800001), f(0xB3E2DFC5)},
                {f(0x33800001), f(0x407547CB)},
                {f(0x3FFFFFFF), f(0xC06F9C68)}},
               kOnlyHA);
}

TEST(ErfcInv, Doubles) {
  expect_cases(VM(dErfcInv), {{DBL_MIN, 26.54325845425098}, {5e-324, 27.21329321081295}});
  // The first two results differ in magnitude because the double nearest 1.9 is not 2 less the
  // double nearest 0.1.
  expect_cases(VM(dErfcInv),
               {{0.1, 1.163087153676674},
                {1.9, -1.1630871536766738},
                {2 - 0x1p-52, -5.805018683193453},
                {0x1.00001p-53, 5.863584668567875}},
               kOnlyHA);
}

// Below 0.5, x - 1 is rounded, and results near 0.8 sit high in their binade, so that the rounding
// of x - 1, of the polynomial and of the product reach about 2.4 ulp in LA. A row fitted worse
// than its neighbours shows most there: one took [0.25, 0.3125) to 2.75.
TEST(ErfcInv, DoublesWhoseResultsAreHighInTheirBinade) {
  // Only a thirty-second of the draws from (0, 2) fall in this interval, so it is sampled by
  // itself, with a tighter LA bound than the shared 2.5.
  const AccuracyRow row{
      VM(dErfcInv), exact_erfc_inv, {linear(0.25, 0.3125)}, {2.2, 0.51, kDoubleBounds.ep}};
  expect_within_bounds(row, sample_errors(row, 20'000));
}

TEST(ErfcInv, UnitAndStridedDoublesDiffer) {
  expect_cases(
      VM(dErfcInv),
      {{1, -0.0}, {0x1.fffffffffffffp-54, 5.8635847487551676}, {1e-300, 26.209469960516124}},
      kUnit);
  expect_cases(VM(dErfcInv),
               {{1, 0.0}, {0x1p-53, 5.863584748755168}, {0x1p-54, 5.9215871957945065}}, kStrided);

  // With flushing on, the unit form still solves for the least subnormal, while the strided form
  // takes it for zero and reports the pole.
  expect_cases(VM(dErfcInv), {{5e-324, 27.21329321081295}},
               {.strided = false, .mode = ARQ_FLUSH_ON});
  expect_cases(VM(dErfcInv), {{5e-324, kInf, ARQ_SINGULARITY}},
               {.unit = false, .mode = ARQ_FLUSH_ON, .reported_name = "vdErfcInvI"});
}

TEST(ErfcInv, OnlyTheUnitFormKeepsTheCallersRounding) {
  // The argument needs an inexact, positive result, so that rounding up gives more than rounding
  // down; at 1, where the result is zero, the directions could not be told apart this way.
  expect_callers_rounding_in_unit_form(VM(dErfcInv), 0.1);
}

}  // namespace
}  // namespace zeb::test
