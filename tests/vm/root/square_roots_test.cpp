// Inv, Div, Sqrt, InvSqrt and Hypot. The bounds hold for any estimate within the processor's limit.
#include <cfloat>
#include <cmath>

#include "simd/convert.h"
#include "simd/environment.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "vm/root/hypot_switches.h"
#include "vm/root/root_bounds.h"

namespace zeb::test {
namespace {

void mpfr_inv(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t mode) { mpfr_ui_div(r, 1, x, mode); }

// 1 / sqrt(x), which is -Inf at -0 as 1 / -0 is.
void inverse_square_root(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t mode) {
  mpfr_rec_sqrt(r, x, mode);
  if (mpfr_zero_p(x)) mpfr_copysign(r, r, x, mode);
}

// An estimate is off by at most 1.5·2^-12, and a value just below a power of two has the finest
// ulp.
constexpr double kEstimate = 1.5 * 0x1p12 + 3;

const double kDoubleHA = double_root_ha_bound();

const Range kFloats = any_finite_float(), kDoubles = any_finite_double();
const Range kModerate = either_sign(logarithmic(0x1p-6, 0x1p6));

std::vector<Region> ends_of(double least, double most) {
  return {linear(1, 4), logarithmic(least, most), logarithmic(least, least * 0x1p70),
          linear(most / 8, most), linear(most * 0.999, most)};
}

// The special routines of Sqrt and InvSqrt lift a subnormal by an even power of two and seed its
// root from a table of 512 rows, picked by the exponent's parity and the fraction's leading eight
// bits. So the sweep cuts x / 4^n, n = floor(e / 2) for x in [2^e, 2^(e + 1)), which lies in
// [1, 4), at those rows, over the subnormals whose significands have nine bits or more.
int even_part_of_exponent(double x) { return 2 * (std::ilogb(x) >> 1); }

std::vector<double> reduced_square_rows() {
  std::vector<double> edges = significands_where_leading_bits_change(8);
  for (const double m : significands_where_leading_bits_change(8)) edges.push_back(2 * m);
  return joined_edges({edges});
}

const SweepCut kReducedSquareRows = {
    .of =
        [](const Numbers& e) {
          return e[0] > 0 && std::isfinite(e[0]) ? std::ldexp(e[0], -even_part_of_exponent(e[0]))
                                                 : kNan;
        },
    .give =
        [](Numbers& e, double v) {
          if (e[0] > 0 && std::isfinite(e[0])) e[0] = std::ldexp(v, even_part_of_exponent(e[0]));
        },
    .edges = reduced_square_rows,
    .regions = {logarithmic(0x1p-1065, DBL_MIN)}};

bool has_binade(double x) { return std::isfinite(x) && x != 0; }

// Float Div in EP multiplies by the processor's estimate of 1/b, whose relative error is largest at
// the ends of its runs of one value, and a quotient just below a power of two has the finest ulp.
// So the sweep cuts the divisor's significand at the runs' ends, in every binade of its region, and
// gives the dividend the quotient that the region draws in its place, beside a power of two.
SweepCut divisor_at_estimate_runs() {
  SweepCut cut = significand_cut(1, significands_where_float_estimates_change);
  cut.give = [](Numbers& e, double m) {
    if (!has_binade(e[1])) return;
    const double quotient = e[0];
    e[1] = std::copysign(std::ldexp(m, std::ilogb(e[1])), e[1]);
    e[0] = quotient * e[1];
  };
  cut.regions = {{beside_powers_of_two(0x1p-60, 0x1p60), kModerate},
                 {beside_powers_of_two(-0x1p-60, -0x1p60), kModerate}};
  return cut;
}

// The quotient, by the ratio of dividend to divisor, besides the numbers.
AccuracyRow division_row(Function f, std::vector<Region> regions, Bounds bounds,
                         std::vector<SweepCut> cuts = {}) {
  cuts.insert(cuts.begin(), ratio_cut(0, 1));
  return {.function = f,
          .reference = mpfr_div,
          .regions = regions,
          .bounds = bounds,
          .sweep_cuts = cuts};
}

// The parts' ratio, as the kernels split the smaller part only when it is near the larger, and the
// result, as an ulp halves beside each power of two, and where the vector paths end. Complex Abs
// shares the kernels, at the parts swapped, and its worst is a start of the climbs.
AccuracyRow hypot_row(Function f, std::vector<Region> regions, Bounds bounds,
                      std::vector<ClimbStart> climbs = {}) {
  const auto hypot = [](const Numbers& e) { return std::hypot(e[0], e[1]); };
  constexpr int kResult = 2 + 1;  // the second cut, past the two numbers
  return {.function = f,
          .reference = mpfr_hypot,
          .regions = regions,
          .bounds = bounds,
          .sweep_sixteenths = false,
          .sweep_cuts = {ratio_cut(0, 1), result_cut(0, hypot)},
          .path_switches = hypot_switches(f.is_float, kResult),
          .climbs_from = std::move(climbs)};
}

const bool registered = register_accuracy({
    {VM(sInv), mpfr_inv, {kModerate, kFloats}, {0.5, 0.5, kEstimate}},
    division_row(VM(sDiv), {kModerate, kFloats, {kModerate, linear(0x1.ffp125, 0x1p126)}},
                 {0.5, 0.5, kEstimate}, {divisor_at_estimate_runs()}),
    {VM(dInv),
     mpfr_inv,
     {kModerate, kBelowRoundedCorrections, kAboveRoundedCorrections},
     {1.51, 0.5, 0x1p19}},
    {VM(dInv), mpfr_inv, {kWithRoundedCorrections}, {1.76, 0.5, 0x1p19}},
    {VM(dDiv), mpfr_div, {kModerate, kDoubles}, {3, 0.5, 0x1p19}},
    {VM(sSqrt), mpfr_sqrt, ends_of(FLT_TRUE_MIN, FLT_MAX), {4.5, 0.86, kEstimate}},
    {.function = VM(dSqrt),
     .reference = mpfr_sqrt,
     .regions = ends_of(DBL_TRUE_MIN, DBL_MAX),
     .bounds = {3, kDoubleHA, 0x1p19},
     .sweep_cuts = {kReducedSquareRows}},
    {VM(sInvSqrt), inverse_square_root, ends_of(FLT_TRUE_MIN, FLT_MAX), {5, 1, 5}},
    {.function = VM(dInvSqrt),
     .reference = inverse_square_root,
     .regions = ends_of(DBL_TRUE_MIN, DBL_MAX),
     .bounds = {2, kDoubleHA, 2},
     .sweep_cuts = {kReducedSquareRows}},
    hypot_row(VM(sHypot), {kModerate, kFloats, logarithmic(FLT_TRUE_MIN, FLT_MIN)},
              {2, 0.75, kEstimate}, {{ARQ_SLOT_LA, {-0x1.6d2838p-34, -0x1.010c36p-34}}}),
    hypot_row(VM(dHypot), {kModerate, kDoubles, logarithmic(DBL_TRUE_MIN, DBL_MIN)},
              {2.2, 1, 0x1p21}, {{ARQ_SLOT_LA, {-0x1.8fffffe7a4defp-4, 0x1.24230e786b5bbp-4}}}),
});

// A subnormal given the middle of a row keeps the parity of its exponent and reaches that row.
TEST(Sweep, SubnormalsMeetTheRowsOfTheSquareRootSeeds) {
  const std::vector<double> edges = reduced_square_rows();
  ASSERT_EQ(edges.size(), 513u);
  Random random(5);
  for (int i = 0; i < 2000; ++i) {
    Numbers element = {kReducedSquareRows.regions[0][0](random)};
    const int parity = std::ilogb(element[0]) & 1;
    const size_t row = 256 * parity + random() % 256;
    const double middle = (edges[row] + edges[row + 1]) / 2;
    kReducedSquareRows.give(element, middle);
    const double v = kReducedSquareRows.of(element);
    EXPECT_LT(element[0], DBL_MIN);
    EXPECT_EQ(std::ilogb(element[0]) & 1, parity);
    EXPECT_TRUE(edges[row] <= v && v < edges[row + 1])
        << element[0] << " given " << middle << " has " << v;
  }
}

// Each edge starts a run of floats that share an estimate, and a divisor given a significand in a
// run keeps its binade and sign and takes that run's estimate, its dividend the quotient drawn.
// Each maker's estimate changes at least once in every 2^-11 of the significand, some more often.
TEST(Sweep, DivisorsMeetEveryRunOfTheReciprocalEstimate) {
  const std::vector<double> edges = significands_where_float_estimates_change();
  const auto estimate = [](double m) { return reciprocal_estimate(splat<f32x4>(float(m)))[0]; };
  ASSERT_GE(edges.size(), 2049u);
  const SweepCut cut = divisor_at_estimate_runs();
  Random random(7);
  for (size_t k = 1; k + 1 < edges.size(); ++k) {
    ASSERT_NE(estimate(edges[k]), estimate(std::nextafter(float(edges[k]), 0.0f))) << edges[k];
    const Region& region = cut.regions[k % cut.regions.size()];
    Numbers e = {region[0](random), float(region[1](random))};
    const double quotient = e[0], divisor = e[1];
    cut.give(e, edges[k]);
    EXPECT_EQ(std::ilogb(e[1]), std::ilogb(divisor));
    EXPECT_EQ(std::signbit(e[1]), std::signbit(divisor));
    EXPECT_EQ(estimate(std::abs(std::ldexp(e[1], -std::ilogb(e[1])))), estimate(edges[k]));
    EXPECT_NEAR(e[0] / e[1], quotient, std::abs(quotient) * 0x1p-52);
  }
}

// An element given a hypotenuse above its second part takes the first part that gives it, as
// near as a double can.
TEST(Sweep, ElementsGivenAResultReachIt) {
  const SweepCut cut = result_cut(0, [](const Numbers& e) { return std::hypot(e[0], e[1]); });
  Random random(8);
  for (int i = 0; i < 2000; ++i) {
    Numbers e = {kModerate(random), kModerate(random)};
    const double beside = 1 + std::ldexp(random() % 2 ? 1 : -1, -int(random() % 52) - 1);
    const double result = std::ldexp(beside, std::ilogb(e[1]) + 1 + int(random() % 40));
    const bool negative = std::signbit(e[0]);
    cut.give(e, result);
    EXPECT_EQ(std::signbit(e[0]), negative);
    EXPECT_NEAR(std::hypot(e[0], e[1]), result, 2 * (std::nextafter(result, kInf) - result))
        << e[0] << ", " << e[1];
  }
}

const double kDefaultNan = float_from_bits(0xFFC00000);
const double kQuiet = float_from_bits(0xFFC00001), kSignalling = float_from_bits(0xFF800001);

// The draws near the subnormal limit keep the elements whose numbers, results or products of two
// numbers lie there, and only those: Inv's tiny numbers and its tiny results, and legs of Hypot
// whose squares are tiny though neither they nor the result are.
TEST(Sweep, DrawsNearTheSubnormalLimitReachNumbersResultsAndProducts) {
  const double top = std::ldexp(DBL_MIN, kBinadesNearSubnormals);
  const auto near = [&](double x) { return x != 0 && std::abs(x) < top; };
  Random random(1);
  const Numbers inverses = draw_near_subnormal_limit(VM(dInv), {kDoubles}, 500, random);
  ASSERT_EQ(inverses.size(), 500u);
  int tiny = 0;
  for (const double x : inverses) {
    EXPECT_TRUE(near(x) || near(1 / x)) << x;
    tiny += near(x);
  }
  EXPECT_GT(tiny, 0);
  EXPECT_LT(tiny, 500);
  const Numbers legs =
      draw_near_subnormal_limit(VM(dHypot), {logarithmic(0x1p-560, 0x1p-480)}, 500, random);
  ASSERT_EQ(legs.size(), 1000u);
  for (size_t i = 0; i < legs.size(); i += 2) {
    const double a = legs[i], b = legs[i + 1];
    EXPECT_TRUE(near(a * a) || near(a * b) || near(b * b)) << a << ", " << b;
  }
  EXPECT_TRUE(draw_near_subnormal_limit(VM(dInv), {linear(1, 2)}, 500, random).empty());
}

TEST(Inv, ReportsOnlyAZero) {
  const std::vector<Case> cases = {
      {-0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag}, {-kInf, -0.0}, {kSignalling, kQuiet}};
  expect_cases(VM(sInv), cases);
  expect_cases(VM(sInv), {{FLT_TRUE_MIN, kInf}, {0x1p127, 0x1p-127}});
  expect_cases(VM(sInv), {{FLT_TRUE_MIN, kInf, ARQ_SINGULARITY}}, {.mode = ARQ_FLUSH_ON});
  expect_cases(VM(dInv), cases, {.ha = false});
  expect_cases(VM(dInv), cases, {.strided = false});
}

TEST(Div, ReportsAZeroDivisorWhateverTheDividend) {
  const std::vector<Case> cases = {{{1, -0.0}, -kInf, ARQ_SINGULARITY},
                                   {{0, 0}, kNan, ARQ_SINGULARITY},
                                   {{kInf, 0}, kInf, ARQ_SINGULARITY},
                                   {{kInf, kInf}, kNan}};
  expect_cases(VM(sDiv), cases);
  expect_cases(VM(dDiv), cases, {.ha = false});
  expect_cases(VM(dDiv), cases, {false, true, false, false, true, 0, "vdDivI"});
}

TEST(Div, TheDoubleHAFormsDifferInTheirReports) {
  const Scope unit{.la = false, .ep = false, .strided = false, .mode = ARQ_FLUSH_ON};
  const Scope strided{false, true, false, false, true, ARQ_FLUSH_ON, "vdInvI"};
  expect_cases(VM(dInv), {{DBL_TRUE_MIN, kInf}}, unit);
  expect_cases(VM(dInv), {{DBL_TRUE_MIN, kInf, ARQ_SINGULARITY}}, strided);
  // In flush mode a subnormal divisor counts as zero in every element of every form.
  const Case subnormal_divisor = {{-1, DBL_TRUE_MIN}, -kInf, ARQ_SINGULARITY};
  expect_cases(VM(dDiv),
               {{{1, 0}, kInf, ARQ_SINGULARITY},
                {{kInf, 0}, kInf},
                subnormal_divisor,
                {{kInf, DBL_TRUE_MIN}, kInf}},
               unit);
  expect_cases(VM(dDiv), {subnormal_divisor},
               {false, true, false, false, true, ARQ_FLUSH_ON, "vdDivI"});
  expect_cases(VM(dDiv), {subnormal_divisor}, {.ha = false, .mode = ARQ_FLUSH_ON});
}

TEST(Sqrt, SpecialValues) {
  for (const Function& f : {VM(sSqrt), VM(dSqrt)}) {
    const double tiny = f.is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN;
    expect_cases(f, {{-0.0, -0.0},
                     {kInf, kInf},
                     {kSignalling, kQuiet},
                     {-tiny, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR}});
    expect_cases(f, {{-tiny, -tiny}}, {.mode = ARQ_FLUSH_ON});
  }
  expect_cases(VM(sSqrt), {{FLT_TRUE_MIN, 3.7433921e-23}, {FLT_MAX, 0x1.fffffep63}});
  expect_cases(VM(dSqrt), {{DBL_TRUE_MIN, 0x1p-537}, {DBL_MAX, 1.3407807929942596e154}});
}

TEST(InvSqrt, SpecialValues) {
  for (const Function& f : {VM(sInvSqrt), VM(dInvSqrt)}) {
    expect_cases(f, {{-0.0, -kInf, ARQ_SINGULARITY, kDivideByZeroFlag},
                     {kInf, 0.0},
                     {kSignalling, kQuiet},
                     {-4, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR}});
    expect_cases(f, {{f.is_float ? -FLT_TRUE_MIN : -DBL_TRUE_MIN, -kInf, ARQ_SINGULARITY}},
                 {.mode = ARQ_FLUSH_ON});
  }
  expect_cases(VM(dInvSqrt), {{DBL_MIN - DBL_TRUE_MIN, 6.7039039649713e153}, {DBL_MAX, 0x1p-512}});
}

TEST(Hypot, SpecialValues) {
  for (const Function& f : {VM(sHypot), VM(dHypot)}) {
    const double tiny = f.is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN,
                 most = f.is_float ? FLT_MAX : DBL_MAX;
    expect_cases(f, {{{-0.0, -0.0}, 0.0},
                     {{kNan, -kInf}, kInf},
                     {{1, kSignalling}, kQuiet},
                     {{kSignalling, 1}, kQuiet},
                     {{kSignalling, kNan}, kQuiet},
                     {{3 * tiny, -4 * tiny}, 5 * tiny},
                     {{most, most}, kInf, ARQ_OK, kOverflowFlag}});
    expect_cases(f, {{{3, 4}, 5}}, kOnlyHA);
  }
}

// Beyond these bounds an estimate within the processor's limit could give zero or an infinity, so
// the special routine divides or takes the root itself, correctly rounded.
TEST(LaneBounds, KeepTheEstimatesWhereTheyAreSafe) {
  for (const uint32_t divisor : {0x7E7FE801u, 0x7E7FFFFFu}) {
    const float b = float_from_bits(divisor);
    expect_cases(VM(sInv), {{b, 1 / b}}, kOnlyEP);
    expect_cases(VM(sDiv), {{{3, b}, 3 / b}}, kOnlyEP);
  }
  for (const uint32_t square : {0x7F7FC001u, 0x7F7FF000u, 0x7F7FFFFFu}) {
    const float x = float_from_bits(square);
    expect_cases(VM(sSqrt), {{x, std::sqrt(x)}});
  }
}

// Where arguments and results are normal, flushing must cost no more than the slot's own error.
TEST(FlushMode, LosesNoIntermediateAtTheEndsOfTheRange) {
  const struct {
    Function function;
    double low, high, tolerance;
  } zones[] = {
      {VM(sSqrt), FLT_MIN, 0x1p-98, 0x1p-21},      {VM(sInvSqrt), 0x1p124, FLT_MAX, 0x1p-21},
      {VM(sHypot), 0x1p-65, 0x1p-48, 0x1p-11},     {VM(dInv), 0x1p960, 0x1p1022, 0x1p-33},
      {VM(dDiv), 0x1p1000, 0x1p1022, 0x1p-33},     {VM(dSqrt), DBL_MIN, 0x1p-960, 0x1p-33},
      {VM(dSqrt), 0x1.ffp1021, 0x1p1022, 0x1p-33}, {VM(dInvSqrt), 0x1.ffp1021, 0x1p1022, 0x1p-50}};
  Random random;
  for (const auto& [f, low, high, tolerance] : zones) {
    Numbers arguments(400);
    for (double& x : arguments) x = logarithmic(low, high)(random);
    const Numbers exact = evaluate(f, arguments);
    for (const Form form : kAllForms) {
      const bool bare_estimate = f.name == "sSqrt" && form.slot == ARQ_SLOT_EP;
      const Numbers flushed = observe(f, arguments, form, ARQ_FLUSH_ON).results;
      for (size_t i = 0; i < exact.size() && !bare_estimate; ++i) {
        ASSERT_NEAR(flushed[i] / exact[i], 1, tolerance) << f.name << form.text();
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
