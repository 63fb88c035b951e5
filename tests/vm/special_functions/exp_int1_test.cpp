// ExpInt1.
#include <cfloat>
#include <cmath>
#include <numbers>

#include "vm/erf/references.h"
#include "vm/special_functions/exp_int1_paths.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;

// E1(x) = -Ei(-x), for x >= 0: on the negative axis E1 is complex, and its real part no result.
void exact_e1(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  if (mpfr_sgn(x) < 0) return mpfr_set_nan(r);
  mpfr_neg(r, x, rounding);
  mpfr_eint(r, r, rounding);
  mpfr_neg(r, r, rounding);
}

// For floats, roughly, in long double: MPFR's exponential integral takes tens of microseconds an
// argument, and a float needs its result only to a small fraction of its ulp. Up to 1 the series
// -γ - ln x - Σ (-x)^k / (k k!), whose terms stay below 1 while the sum stays above 0.2; beyond,
// the continued fraction e^-x / (x + 1 - 1 / (x + 3 - 4 / (x + 5 - ...))) by Lentz's method. Over
// every region of the float rows they lie within 2e-10 ulp of a float.
long double rough_e1_of(long double x) {
  if (x <= 1) {
    long double sum = 0, power = 1;  // (-x)^k / k!
    for (int k = 1; k < 30; ++k) {
      power *= -x / k;
      sum += power / k;
    }
    return -0.577215664901532860606512L - std::log(x) - sum;
  }
  long double b = x + 1, c = LDBL_MAX, d = 1 / b, fraction = d;
  for (int i = 1; i < 1000; ++i) {
    const long double a = -static_cast<long double>(i) * i;
    b += 2;
    d = 1 / (a * d + b);
    c = b + a / c;
    fraction *= c * d;
    if (std::abs(c * d - 1) < 0x1p-66L) break;
  }
  return fraction * std::exp(-x);
}

void rough_e1(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) {
  mpfr_set_ld(r, rough_e1_of(mpfr_get_ld(x, MPFR_RNDN)), MPFR_RNDN);
}

constexpr double kRoughFloatE1Margin = 0x1p-26;

const Reference kFloatE1Reference{exact_e1, rough_e1, kRoughFloatE1Margin};

// The three series of the logarithm meet below 1, and the largest errors lie just above it.
const Range kAroundOne =
    mapped(either_sign(logarithmic(0x1p-20, 0.25)), [](double d) { return 1 + d; });

// Where the rows of the logarithms' tables meet: up to 1 the series takes ln x in 80 bits from a
// table of 256 rows, picked by the fraction's leading eight bits; enhanced performance takes it up
// to 10 from 513 rows, c = 512 ... 1,024 from the estimate of 1/m.
std::vector<double> log_rows() {
  return joined_edges(
      {significands_where_leading_bits_change(8), significands_where_estimates_change(0x1p-10, 1)});
}

// Below DBL_MIN every accuracy takes the 80-bit logarithm, whose 256 rows see the normalised
// significand; this row owns the subnormals below DBL_MIN / 2.
const SweepCut kSubnormalLogRows = subnormal_significand_cut(
    9, [] { return significands_where_leading_bits_change(8); }, DBL_MIN / 2);

// Beyond 1, and beyond 10 in enhanced performance, every accuracy takes e^-x in 80 bits as
// 2^(n/256) · e^r for the integer n nearest to -x · 256 / ln 2, from row n mod 256 of a table of
// 2^(j/256). The sweep cuts the place of x within its period of ln 2 at every row, over the
// arguments that reach the exponential in every accuracy; from about 738.5 the result is 0 whatever
// the row. The table's step is -n, which grows with x.
constexpr long double kExpSteps = 0x1.71547652b82fep+8L;  // 256 / ln 2, as the kernel rounds it
constexpr double kAsymptoticFrom = 10.01, kAsymptoticTo = 745;
const Range kAsymptoticArguments = linear(kAsymptoticFrom, kAsymptoticTo);

const PeriodicRows kExpRowsOfTheAsymptoticForm = {
    .tables = {{256,
                [](double x) { return -std::llrint(-static_cast<long double>(x) * kExpSteps); }}},
    .periods_per_unit = std::numbers::log2e,
    .least = kAsymptoticFrom,
    .most = kAsymptoticTo};

const std::vector<Region> kFloatRegions = {linear(0, 11), kAroundOne, logarithmic(FLT_TRUE_MIN, 1)};
const std::vector<Region> kFloatScalarRegions = {linear(10.01, 105),
                                                 logarithmic(FLT_TRUE_MIN, FLT_MIN / 2)};

const bool registered = register_accuracy({
    {VM(sExpInt1), kFloatE1Reference, kFloatRegions, {0.66, 0.66, float_ulps(1.1e-5)}},
    {.function = VM(dExpInt1),
     .reference = exact_e1,
     .regions = {linear(0, 11), kAroundOne, logarithmic(DBL_TRUE_MIN, 1)},
     .bounds = {0.68, 0.68, double_ulps(2.6e-10)},
     .sweep_cuts = {significand_cut(0, log_rows)},
     .path_switches = {vm::kExpInt1SeriesUpTo, vm::kExpInt1VectorLimit, DBL_MIN}},

    // Here EP uses the special routine too.
    {.function = VM(sExpInt1),
     .reference = kFloatE1Reference,
     .regions = kFloatScalarRegions,
     .bounds = all_slots(0.6),
     .cost = 4},
    {.function = VM(dExpInt1),
     .reference = exact_e1,
     .regions = {kAsymptoticArguments, logarithmic(DBL_TRUE_MIN, DBL_MIN / 2)},
     .bounds = all_slots(0.6),
     .cost = 4,
     .sweep_cuts = {kSubnormalLogRows, kExpRowsOfTheAsymptoticForm.cut()}},
});

TEST(Sweep, ArgumentsMeetTheRowsOfExpInt1sExponential) {
  expect_rows_met(kExpRowsOfTheAsymptoticForm);
}

TEST(ExpInt1, EndsOfTheDomain) {
  for (const Function& e1 : {VM(sExpInt1), VM(dExpInt1)}) {
    expect_cases(e1, {{0.0, kInf, ARQ_SINGULARITY},
                      {-0.0, kInf, ARQ_SINGULARITY},
                      {-f(1), kDefaultNan, ARQ_DOMAIN_ERROR},
                      {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                      {f(0xFF800123), f(0xFFC00123)},
                      {740, 0.0},
                      {746, 0.0},
                      {11356, 0.0},
                      {1e30, 0.0},
                      {kInf, 0.0}});
  }
}

TEST(ExpInt1, TheRoughReferenceForFloatsIsWithinItsMargin) {
  expect_rough_within_margin(VM(sExpInt1), kFloatE1Reference, "E1",
                             {{"(0, 11)", kFloatRegions[0][0]},
                              {"around 1", kFloatRegions[1][0]},
                              {"below 1", kFloatRegions[2][0]},
                              {"(10.01, 105)", kFloatScalarRegions[0][0]},
                              {"subnormal", kFloatScalarRegions[1][0]}});
}

TEST(ExpInt1, FloatsFollowTheFlushModeAndDoublesDoNot) {
  expect_cases(VM(sExpInt1), {{99, f(1)}, {100, 0.0}});
  expect_cases(VM(sExpInt1),
               {{99, 0.0}, {f(1), kInf, ARQ_SINGULARITY}, {-f(1), kInf, ARQ_SINGULARITY}},
               kFlushing);
  expect_cases(
      VM(dExpInt1),
      {{738, 5e-324}, {5e-324, 743.8628562564797}, {-5e-324, kDefaultNan, ARQ_DOMAIN_ERROR}},
      kFlushing);
}

}  // namespace
}  // namespace zeb::test
