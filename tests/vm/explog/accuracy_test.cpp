// Every exponential and logarithm against MPFR, over its whole range.

#include <cfloat>
#include <cmath>

#include "support/exponent_regions.h"
#include "support/stated_figures.h"
#include "support/vm_accuracy.h"
#include "vm/explog/constants.h"
#include "vm/explog/exp_lanes.h"

namespace zeb::test {
namespace {

// All positive numbers, the subnormals, and the neighbourhood of 1, where a logarithm cancels.
template <class T, class Limits = std::numeric_limits<T>>
std::vector<Region> positives() {
  return {logarithmic(Limits::min(), Limits::max()),
          logarithmic(Limits::denorm_min(), Limits::min()), linear(0.5, 2), linear(0.99, 1.01),
          linear(1 - 0x1p-16, 1 + 0x1p-16)};
}

// Also where the result lies just below 2^-11, and the table's entry and the remainder nearly
// cancel.
template <class T, class Limits = std::numeric_limits<T>>
std::vector<Region> above_minus_one() {
  return {linear(-1, 2),
          linear(-0.01, 0.01),
          either_sign(logarithmic(0x1p-60, 1)),
          logarithmic(Limits::denorm_min(), Limits::max()),
          logarithmic(Limits::max() / 0x1p16, Limits::max()),
          linear(0x1.ffp-12, 0x1.001p-11)};
}

// Where the rows of the double logarithms' tables meet. Each takes c from the estimate of
// target / m: 513 rows (c = 512 ... 1,024) in every accuracy of Ln, low accuracy and enhanced
// performance of Log2 and Log10; 370 in Log2's high accuracy (target 369/256, m below 2^-8) and 223
// in Log10's (target 111/256). The distributions' Ln rounds the fraction's leading nine bits.
std::vector<double> ln_rows() {
  return joined_edges(
      {significands_where_estimates_change(0x1p-10, 1), significands_where_rounded_bits_change(9)});
}

std::vector<double> log2_rows() {
  return joined_edges({significands_where_estimates_change(0x1p-10, 1),
                       significands_where_estimates_change(0x1p-9, 369.0 / 256)});
}

std::vector<double> log10_rows() {
  return joined_edges({significands_where_estimates_change(0x1p-10, 1),
                       significands_where_estimates_change(0x1p-10, 111.0 / 256)});
}

// The special routines normalise a subnormal and read tables of their own: Ln's high and low
// accuracy round its fraction to six bits for one of 65 rows, as Log10 does in every accuracy, and
// Log2 takes one of 256 by the fraction's leading eight bits. Ln's enhanced performance lifts it by
// 2^52 into its vector path, whose nine rounded bits pick the row.
std::vector<double> subnormal_ln_rows() {
  return joined_edges(
      {significands_where_rounded_bits_change(6), significands_where_rounded_bits_change(9)});
}

std::vector<double> subnormal_log2_rows() { return significands_where_leading_bits_change(8); }
std::vector<double> subnormal_log10_rows() { return significands_where_rounded_bits_change(6); }

// Drawn from the subnormals whose significands have a bit more than the narrowest row, so that each
// row holds its middle.
const SweepCut kSubnormalLnRows = subnormal_significand_cut(11, subnormal_ln_rows);

// The correct bits of double Ln's EP that vm.h states, as an error in ulps: those of the unit form
// rounded down to a tenth, as the accuracy page counts them, and the strided form's.
const double kLnEP =
    std::exp2(52 - stated_in_header("vm.h", "_arqdLn_26 has only {} correct bits, its fewest")[0]);
const double kStridedLnEP =
    std::ldexp(1, 52 - stated_in_header("vm.h", "With other increments it has {} bits")[0]);
const SweepCut kSubnormalLog2Rows = subnormal_significand_cut(9, subnormal_log2_rows);
const SweepCut kSubnormalLog10Rows = subnormal_significand_cut(8, subnormal_log10_rows);

// The exponentials read tables of 2^(j/rows) at row n mod rows, for the integer n nearest
// x · rows · log2 b (ties to even), with the kernels' own constant: log2 b rounded to a double,
// times rows. Exp2 rounds x itself to a multiple of 1/64, which is the same. Each table repeats
// with every doubling of the result, one unit of x log2 b.
constexpr double kNatural = 0x1.71547652b82fep0, kBinary = 1, kDecimal = 0x1.a934f0979a371p+1;

PeriodicTable exp_table(double log2_base, int rows) {
  return {rows, [steps_per_unit = rows * log2_base](double x) {
            return std::llrint(x * steps_per_unit);
          }};
}

// The arguments from low to high that reach tables of one base, cut at the rows of each.
PeriodicRows exp_rows(double log2_base, std::initializer_list<int> rows, double low, double high) {
  std::vector<PeriodicTable> tables;
  for (const int n : rows) tables.push_back(exp_table(log2_base, n));
  return {.tables = tables, .periods_per_unit = log2_base, .least = low, .most = high};
}

// The vector paths take |x| below their thresholds, as the kernels name them. Exp reads 64 rows in
// high accuracy, 128 in enhanced performance and 1,024 in low accuracy; Expm1 128 in every
// accuracy, Exp2 64, Exp10 128.
constexpr double kExpVectorEnd = past_top_word(vm::kExpLastTopWord<f64x2>),
                 kExp10VectorEnd = past_top_word(vm::kDoubleExp10LastTopWord),
                 kExp2VectorEnd = vm::kDoubleExp2VectorBelow,
                 kExpm1VectorEnd = vm::kExpm1Largest<double>;
const PeriodicRows kExpRows = exp_rows(kNatural, {1024, 128, 64}, -kExpVectorEnd, kExpVectorEnd);
const PeriodicRows kExp2Rows = exp_rows(kBinary, {64}, -kExp2VectorEnd, kExp2VectorEnd);
const PeriodicRows kExp10Rows = exp_rows(kDecimal, {128}, -kExp10VectorEnd, kExp10VectorEnd);
const PeriodicRows kExpm1Rows = exp_rows(kNatural, {128}, -kExpm1VectorEnd, kExpm1VectorEnd);

// The special routines read 64 rows of their own: for the large results below overflow, and for
// the subnormal ones.
const PeriodicRows kLargeExpRows = exp_rows(kNatural, {64}, kExpVectorEnd, 709.782712893384);
const PeriodicRows kLargeExp2Rows = exp_rows(kBinary, {64}, kExp2VectorEnd, 1024);
const PeriodicRows kLargeExp10Rows = exp_rows(kDecimal, {64}, kExp10VectorEnd, 308.2547155599167);
const PeriodicRows kLargeExpm1Rows = exp_rows(kNatural, {64}, kExpm1VectorEnd, 709.782712893384);
const PeriodicRows kSubnormalExpRows = exp_rows(kNatural, {64}, -745.14, -708.39);
const PeriodicRows kSubnormalExp2Rows = exp_rows(kBinary, {64}, -1075, -1022);
const PeriodicRows kSubnormalExp10Rows = exp_rows(kDecimal, {64}, -323.61, -307.65);

// Log1p picks the row of its 513 from the estimate of 1/m for the significand m of 1 + x, in every
// accuracy, and its special routine, which takes x beyond 8.8e304, rounds the fraction of x's own
// significand to six bits for one of 65.
std::vector<double> log1p_rows() {
  return joined_edges(
      {significands_where_estimates_change(0x1p-10, 1), significands_where_rounded_bits_change(6)});
}

const MappedNumber kOnePlus = {.to = [](double x) { return 1 + x; },
                               .from = [](double z) { return z - 1; }};

// floor(log2 |x|), with the values and the pole of C's logb: -Inf at zero.
void binary_exponent(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  if (mpfr_regular_p(x)) {
    mpfr_set_si(result, mpfr_get_exp(x) - 1, rounding);
  } else if (mpfr_zero_p(x)) {
    mpfr_set_inf(result, -1);
    mpfr_set_divby0();
  } else {
    mpfr_abs(result, x, rounding);
  }
}

const bool registered = register_accuracy({
    {VM(sExp), mpfr_exp, exponents(-105, 89), {3.5, 0.6, 0x1p12}},
    {.function = VM(dExp),
     .reference = mpfr_exp,
     .regions = exponents(-746, 710),
     .bounds = {3.5, 0.55, 0x1p25},
     .sweep_cuts = {kExpRows.cut(), kLargeExpRows.cut(), kSubnormalExpRows.cut()},
     .path_switches = {kExpVectorEnd}},
    {VM(sExp2), mpfr_exp2, exponents(-151, 129), all_slots(0.65)},
    {.function = VM(dExp2),
     .reference = mpfr_exp2,
     .regions = exponents(-1076, 1025),
     .bounds = all_slots(0.8),
     .sweep_cuts = {kExp2Rows.cut(), kLargeExp2Rows.cut(), kSubnormalExp2Rows.cut()},
     .path_switches = {kExp2VectorEnd}},
    {VM(sExp10), mpfr_exp10, exponents(-46, 39), all_slots(0.6)},
    {.function = VM(dExp10),
     .reference = mpfr_exp10,
     .regions = exponents(-324, 309),
     .bounds = all_slots(0.55),
     .sweep_cuts = {kExp10Rows.cut(), kLargeExp10Rows.cut(), kSubnormalExp10Rows.cut()},
     .path_switches = {kExp10VectorEnd}},
    {VM(sExpm1), mpfr_expm1, exponents(-90, 89, FLT_TRUE_MIN), {3, 0.6, 0x1p9}},
    {.function = VM(dExpm1),
     .reference = mpfr_expm1,
     .regions = exponents(-720, 710, DBL_TRUE_MIN),
     .bounds = {3.5, 0.65, 0x1p23},
     .sweep_cuts = {kExpm1Rows.cut(), kLargeExpm1Rows.cut()},
     .path_switches = {kExpm1VectorEnd}},
    {VM(sLn), mpfr_log, positives<float>(), {4, 1, 0x1p11}},
    // The strided EP's cubic leaves out r^4/4 of ln(1 + r), which beside 1 comes to 2^21 ulp at
    // most, just inside 1 - 2^-10, where r = x - 1 and the result falls below 2^-10 (the sweep
    // finds 2.09e6 there). That holds where the estimate of 1/m takes c to 1024 up to 1 + 2^-11
    // and to 512 down to 1 - 1.1e-3, as on the processor that swept docs/accuracy.md. An estimate
    // off by the most that the processor's bound allows, 1.5·2^-12, could give 1023 from 1 + 1.2e-4
    // and 513 from 1 - 6.1e-4, where the table's entry and r cancel, and come to about 7.5e6.
    {.function = VM(dLn),
     .reference = mpfr_log,
     .regions = positives<double>(),
     .bounds = {2, 0.8, kLnEP},
     .strided_bounds = Bounds{2, 0.8, kStridedLnEP},
     .sweep_cuts = {significand_cut(0, ln_rows), kSubnormalLnRows}},
    {VM(sLog2), mpfr_log2, positives<float>(), {3, 0.7, 0x1p10}},
    {.function = VM(dLog2),
     .reference = mpfr_log2,
     .regions = positives<double>(),
     .bounds = {2.5, 0.55, 0x1p22},
     .sweep_cuts = {significand_cut(0, log2_rows), kSubnormalLog2Rows}},
    {VM(sLog10), mpfr_log10, positives<float>(), {3, 0.8, 0x1p11}},
    {.function = VM(dLog10),
     .reference = mpfr_log10,
     .regions = positives<double>(),
     .bounds = {2.5, 0.55, 2.5},
     .sweep_cuts = {significand_cut(0, log10_rows), kSubnormalLog10Rows}},
    {VM(sLog1p), mpfr_log1p, above_minus_one<float>(), {2.5, 0.65, 0x1p11}},
    {.function = VM(dLog1p),
     .reference = mpfr_log1p,
     .regions = above_minus_one<double>(),
     .bounds = {3, 0.8, 0x1p22},
     .sweep_cuts = {significand_cut(0, kOnePlus, log1p_rows)},
     .path_switches = {vm::kLog1pLargest<double>}},
    {VM(sLogb), binary_exponent, {any_finite_float()}, kExact},
    {VM(dLogb), binary_exponent, {any_finite_double(), logarithmic(DBL_TRUE_MIN, DBL_MIN)}, kExact},
});

// An element that the sweep gives a significand of 1 + x has it, in binades of 1 + x where x's
// neighbours lie close enough to reach it.
TEST(Sweep, ElementsMeetTheRowsOfLog1p) {
  const SweepCut cut = significand_cut(0, kOnePlus, log1p_rows);
  for (const double x : {-0.7, -0.3, 0.3, 5.0, 1e10, 1e100, 1e305}) {
    for (const double m : {1.1, 1.25, 1.7, 1.99}) {
      Numbers element = {x};
      cut.give(element, m);
      EXPECT_NEAR(cut.of(element), m, 1e-12) << x << " given " << m;
    }
  }
}

TEST(Sweep, ArgumentsMeetTheRowsOfTheExponentials) {
  for (const PeriodicRows& rows :
       {kExpRows, kExp2Rows, kExp10Rows, kExpm1Rows, kLargeExpRows, kLargeExp2Rows, kLargeExp10Rows,
        kLargeExpm1Rows, kSubnormalExpRows, kSubnormalExp2Rows, kSubnormalExp10Rows}) {
    SCOPED_TRACE(rows.least);
    expect_rows_met(rows);
  }
}

// A cut of the place within a period moves only the number that it names, here by its magnitude:
// into the next period inward where the place would leave the range, which holds no whole period
// at either end, and past a tie at a row's edge into the row above it.
TEST(Sweep, APeriodicCutMovesOnlyItsNumber) {
  const PeriodicRows rows = {.tables = {exp_table(kBinary, 16)},
                             .periods_per_unit = kBinary,
                             .least = 0.3,
                             .most = 2.6,
                             .k = 1,
                             .by_magnitude = true};
  expect_rows_met(rows);
  const SweepCut cut = rows.cut();
  const struct {
    double x, place, landed;
  } cases[] = {
      {-2.5, 1, -2},
      {-2.5, 1.5, -2.5},
      {-2.5, 1.96875, -1.96875},
      {-2.5, 1.03125, -std::nextafter(2.03125, 3.0)},
      {0.4, 1.1, 1.1},
      {0.4, 1.5, 0.5},
  };
  for (const auto& [x, place, landed] : cases) {
    Numbers element = {0.7, x};
    cut.give(element, place);
    EXPECT_EQ(element, (Numbers{0.7, landed})) << x << " given " << place;
  }
}

// A subnormal given the significand of a row's middle has it, in every binade that the cut draws.
TEST(Sweep, SubnormalsMeetTheRowsOfTheSpecialLogarithms) {
  for (const auto& [cut, edges] : {std::pair{kSubnormalLnRows, subnormal_ln_rows()},
                                   {kSubnormalLog2Rows, subnormal_log2_rows()},
                                   {kSubnormalLog10Rows, subnormal_log10_rows()}}) {
    ASSERT_EQ(cut.regions.size(), 1u);
    Random random(5);
    for (int i = 0; i < 2000; ++i) {
      Numbers element = {cut.regions[0][0](random)};
      ASSERT_LT(element[0], DBL_MIN);
      const size_t row = random() % (edges.size() - 1);
      const double middle = (edges[row] + edges[row + 1]) / 2;
      cut.give(element, middle);
      const double m = cut.of(element);
      EXPECT_TRUE(edges[row] <= m && m < edges[row + 1])
          << element[0] << " given " << middle << " has " << m;
    }
  }
}

}  // namespace
}  // namespace zeb::test
