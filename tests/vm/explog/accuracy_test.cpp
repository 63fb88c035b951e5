// Every exponential and logarithm against MPFR, over its whole range.

#include <cfloat>
#include <cmath>
#include <numbers>

#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

// From where results vanish to where they overflow: evenly, more densely at both ends, and near 0.
std::vector<Region> exponents(double low, double high) {
  return {linear(low, high), linear(low, 0.8 * low), linear(0.96 * high, high), linear(-1, 1),
          either_sign(logarithmic(0x1p-60, 1))};
}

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
const SweepCut kSubnormalLog2Rows = subnormal_significand_cut(9, subnormal_log2_rows);
const SweepCut kSubnormalLog10Rows = subnormal_significand_cut(8, subnormal_log10_rows);

// The special routines of the exponentials give a subnormal result as 2^(n/64) for the integer n
// nearest x · 64 · log2 b, from row n mod 64 of a table, so rows meet where that product is half an
// odd integer. The sweep cuts its place within a period of 64 steps, t = x · 64 · log2 b + 1/2 less
// the multiple of 64 below it, at every row, over the arguments whose results are subnormal.
SweepCut subnormal_result_rows(double steps_per_unit, double lowest, double lowest_normal) {
  const auto period = [=](double x) { return std::floor((x * steps_per_unit + 0.5) / 64); };
  std::vector<double> edges;
  for (int j = 0; j <= 64; ++j) edges.push_back(j);
  return {
      .of = [=](const Numbers& e) { return e[0] * steps_per_unit + 0.5 - 64 * period(e[0]); },
      .give = [=](Numbers& e, double t) { e[0] = (64 * period(e[0]) + t - 0.5) / steps_per_unit; },
      .edges = [=] { return edges; },
      .regions = {linear(lowest, lowest_normal)}};
}

const double kExpSteps = 64 / std::numbers::ln2, kExp10Steps = 64 * std::log2(10.0);
const SweepCut kSubnormalExpRows = subnormal_result_rows(kExpSteps, -745.14, -708.39);
const SweepCut kSubnormalExp2Rows = subnormal_result_rows(64, -1075, -1022);
const SweepCut kSubnormalExp10Rows = subnormal_result_rows(kExp10Steps, -323.61, -307.65);

// Log1p picks the row of its 513 from the estimate of 1/m for the significand m of 1 + x, in every
// accuracy, and its special routine, which takes x beyond 8.8e304, rounds the fraction of x's own
// significand to six bits for one of 65.
std::vector<double> log1p_rows() {
  return joined_edges(
      {significands_where_estimates_change(0x1p-10, 1), significands_where_rounded_bits_change(6)});
}

const MappedNumber kOnePlus = {.to = [](double x) { return 1 + x; },
                               .from = [](double z) { return z - 1; }};

void binary_exponent(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_set_si(result, mpfr_get_exp(x) - 1, rounding);
}

const bool registered = register_accuracy({
    {VM(sExp), mpfr_exp, exponents(-105, 89), {3.5, 0.6, 0x1p12}},
    {.function = VM(dExp),
     .reference = mpfr_exp,
     .regions = exponents(-746, 710),
     .bounds = {3.5, 0.55, 0x1p25},
     .sweep_cuts = {kSubnormalExpRows}},
    {VM(sExp2), mpfr_exp2, exponents(-151, 129), all_slots(0.65)},
    {.function = VM(dExp2),
     .reference = mpfr_exp2,
     .regions = exponents(-1076, 1025),
     .bounds = all_slots(0.8),
     .sweep_cuts = {kSubnormalExp2Rows}},
    {VM(sExp10), mpfr_exp10, exponents(-46, 39), all_slots(0.6)},
    {.function = VM(dExp10),
     .reference = mpfr_exp10,
     .regions = exponents(-324, 309),
     .bounds = all_slots(0.55),
     .sweep_cuts = {kSubnormalExp10Rows}},
    {VM(sExpm1), mpfr_expm1, exponents(-90, 89), {3, 0.6, 0x1p9}},
    {VM(dExpm1), mpfr_expm1, exponents(-720, 710), {3.5, 0.65, 0x1p23}},
    {VM(sLn), mpfr_log, positives<float>(), {4, 1, 0x1p11}},
    {.function = VM(dLn),
     .reference = mpfr_log,
     .regions = positives<double>(),
     .bounds = {2, 0.8, 0x1p32},
     .strided_bounds = Bounds{2, 0.8, 0x1p22},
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
     .sweep_cuts = {significand_cut(0, kOnePlus, log1p_rows)}},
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

// An argument given a row's place within its period reaches that row of the exponentials' table,
// by the kernels' own rounding of x · 64 · log2 b.
TEST(Sweep, ArgumentsMeetTheRowsOfSubnormalExponentials) {
  for (const auto& [cut, steps_per_unit] : {std::pair{kSubnormalExpRows, kExpSteps},
                                            {kSubnormalExp2Rows, 64.0},
                                            {kSubnormalExp10Rows, kExp10Steps}}) {
    Random random(5);
    for (int i = 0; i < 2000; ++i) {
      Numbers element = {cut.regions[0][0](random)};
      const int row = random() % 64;
      cut.give(element, row + 0.5);
      EXPECT_EQ(std::llrint(element[0] * steps_per_unit) & 63, row) << element[0];
      EXPECT_NEAR(cut.of(element), row + 0.5, 1e-6);
    }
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
