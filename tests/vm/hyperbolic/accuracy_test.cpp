// Every hyperbolic function and inverse against MPFR, over its whole range.

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "support/vm_accuracy.h"
#include "vm/hyperbolic/addition.h"
#include "vm/hyperbolic/inverse.h"
#include "vm/hyperbolic/tanh_intervals.h"

namespace zeb::test {
namespace {

// Up to a little beyond where the function overflows or becomes constant.
std::vector<Region> up_to(double limit) {
  return {linear(-limit, limit), either_sign(linear(0.9 * limit, limit)), linear(-2, 2),
          either_sign(logarithmic(0x1p-10, limit)), either_sign(logarithmic(0x1p-60, 1))};
}

// The same, and down to the least subnormal number of T, for a function that is about x near 0.
template <class T>
std::vector<Region> from_subnormals_up_to(double limit) {
  std::vector<Region> regions = up_to(limit);
  regions.push_back(either_sign(logarithmic(std::numeric_limits<T>::denorm_min(), 0x1p-60)));
  return regions;
}

// All finite numbers, and those whose Asinh lies just below 2^-11, where the table entry of its
// logarithm and the remainder nearly cancel.
std::vector<Region> everywhere(Range any_finite) {
  std::vector<Region> regions = up_to(21);
  regions.insert(regions.end(), {any_finite, either_sign(logarithmic(1, 0x1p34)),
                                 either_sign(linear(0x1.ffp-12, 0x1.001p-11))});
  return regions;
}

// At distances from 1 that are even in the exponent.
Range beside_one(double nearest, double farthest) {
  return
      [distance = logarithmic(nearest, farthest)](Random& random) { return 1 + distance(random); };
}

// Also where Acosh lies just below 2^-8.
std::vector<Region> from_one(double epsilon, double largest) {
  return {linear(1, 4), beside_one(epsilon, 1), logarithmic(1, 0x1p34), logarithmic(1, largest),
          beside_one(0x1.f8p-18, 0x1p-17)};
}

// Also where Atanh lies just below 2^-12, and so its logarithm just below 2^-11.
std::vector<Region> within_one(double epsilon, double smallest) {
  return {linear(-1, 1), either_sign(beside_one(-epsilon, -1)),
          either_sign(logarithmic(0x1p-40, 1)), either_sign(logarithmic(smallest, 1)),
          either_sign(linear(0x1.ffp-13, 0x1.001p-12))};
}

// Acosh, Asinh and Atanh take the logarithm of an intermediate z, whose significand picks one of
// 513 rows by the estimate of its reciprocal, in every accuracy: z = x + sqrt(x² - 1) and
// |x| + sqrt(1 + x²), each 2|x| beyond 2^30 (the logarithm of 2^-30 |x| taken there has the same
// significand), and (1 + |x|) / (1 - |x|). The first two are halved, which keeps the significand
// and a finite z up to the largest double.
std::vector<double> logarithm_rows() { return significands_where_estimates_change(0x1p-10, 1); }

const MappedNumber kAcoshArgument = {
    .to = [](double x) { return x / 2 + std::sqrt(x / 2 - 0.5) * std::sqrt(x / 2 + 0.5); },
    .from = [](double half_z) { return half_z + 0.25 / half_z; }};

const MappedNumber kAsinhArgument = {.to = [](double x) { return x / 2 + std::hypot(0.5, x / 2); },
                                     .from = [](double half_z) { return half_z - 0.25 / half_z; },
                                     .odd = true};

const MappedNumber kAtanhArgument = {.to = [](double x) { return (1 + x) / (1 - x); },
                                     .from = [](double z) { return (z - 1) / (z + 1); },
                                     .odd = true};

AccuracyRow cut_at_logarithm_rows(Function f, Reference reference, std::vector<Region> regions,
                                  Bounds bounds, MappedNumber argument,
                                  std::vector<PathSwitch> path_switches = {}) {
  return {.function = f,
          .reference = reference,
          .regions = std::move(regions),
          .bounds = bounds,
          .sweep_cuts = {significand_cut(0, argument, logarithm_rows)},
          .path_switches = std::move(path_switches)};
}

// Cosh and Sinh take the integer n nearest to N |x| / ln 2, as the kernels round |x| log2 e to a
// multiple of 1/N, and read row n mod N of a table of 2^(j/N), so that the rows repeat every ln 2
// of |x|. The sweep cuts the place of |x| within its period, over the magnitudes from `least` up to
// `most` at which the kernels read them. A range that starts near zero is also drawn evenly in the
// exponent from 1/2, so that the first few dozen periods, where e^-|x| still counts, are met often.
PeriodicTable half_exponential_table(int rows) {
  return {rows,
          [rows](double magnitude) { return std::llrint(magnitude * std::numbers::log2e * rows); }};
}

PeriodicRows half_exponential_rows(std::initializer_list<int> rows, double least, double most) {
  std::vector<PeriodicTable> tables;
  for (const int n : rows) tables.push_back(half_exponential_table(n));
  return {.tables = tables,
          .periods_per_unit = std::numbers::log2e,
          .least = least,
          .most = most,
          .by_magnitude = true,
          .exponent_from = least < 0.5 ? 0.5 : 0};
}

// The vector paths read their tables below their lane thresholds: Cosh's 128 rows in HA and 256
// in LA and EP, and Sinh's 128 in LA and EP, up to 707.7; Sinh's 16 in HA up to 669.78, from 0.1,
// since it takes a first step (n = 1) as none. From there to the first overflow the special
// routines of both take the half exponential, whose 64 rows are cut over what only Sinh's HA sends
// there and over what every accuracy does.
constexpr double kLaneThreshold = past_top_word(vm::kLargestDouble),
                 kSinhHALaneThreshold = past_top_word(vm::kLargestSinhHA);
constexpr double kFirstOverflow = 0x1.633ce8fb9f87ep+9;
// Where Sinh's HA takes the first step, about 0.065.
constexpr double kSinhHAFirstStep = vm::kSinhHAFirstStepFrom / std::numbers::log2e;

const PeriodicRows kCoshRows = half_exponential_rows({128, 256}, 0, kLaneThreshold);
const PeriodicRows kSinhHARows = half_exponential_rows({16}, 0.1, kSinhHALaneThreshold);
const PeriodicRows kSinhLARows = half_exponential_rows({128}, 0, kLaneThreshold);
const PeriodicRows kHalfExponentialRows =
    half_exponential_rows({64}, kLaneThreshold, kFirstOverflow);
const PeriodicRows kSinhHAHalfExponentialRows =
    half_exponential_rows({64}, kSinhHALaneThreshold, kLaneThreshold);

AccuracyRow cut_at_periodic_rows(Function f, Reference reference, Bounds bounds,
                                 std::initializer_list<PeriodicRows> tables,
                                 std::vector<PathSwitch> path_switches,
                                 std::vector<Region> regions = up_to(711)) {
  AccuracyRow row = {.function = f,
                     .reference = reference,
                     .regions = std::move(regions),
                     .bounds = bounds,
                     .path_switches = std::move(path_switches)};
  for (const PeriodicRows& table : tables) row.sweep_cuts.push_back(table.cut());
  return row;
}

const bool registered = register_accuracy({
    {VM(sCosh), mpfr_cosh, up_to(90), {2, 0.6, 0x1p9}},
    cut_at_periodic_rows(VM(dCosh), mpfr_cosh, {2, 0.8, 2}, {kCoshRows, kHalfExponentialRows},
                         {kLaneThreshold}),
    {VM(sSinh), mpfr_sinh, from_subnormals_up_to<float>(90), {2.5, 0.75, 0x1p11}},
    cut_at_periodic_rows(
        VM(dSinh), mpfr_sinh, {2.5, 0.9, 2.5},
        {kSinhHARows, kSinhLARows, kSinhHAHalfExponentialRows, kHalfExponentialRows},
        {kSinhHAFirstStep, kSinhHALaneThreshold, kLaneThreshold},
        from_subnormals_up_to<double>(711)),
    {VM(sTanh), mpfr_tanh, everywhere(any_finite_float()), {1.5, 0.55, 1.5}},
    {.function = VM(dTanh),
     .reference = mpfr_tanh,
     .regions = everywhere(any_finite_double()),
     .bounds = {2.5, 0.8, 2.5},
     .path_switches = {vm::DoubleTanhIntervals::kFirst, vm::DoubleTanhIntervals::kLast,
                       vm::DoubleTanhIntervals::kHugeFrom, vm::kDoubleTanhHATiny}},
    {VM(sAcosh), mpfr_acosh, from_one(FLT_EPSILON, FLT_MAX), {3.5, 0.95, 0x1p12}},
    cut_at_logarithm_rows(VM(dAcosh), mpfr_acosh, from_one(DBL_EPSILON, DBL_MAX), {4, 0.95, 4},
                          kAcoshArgument, {vm::kTwiceFrom}),
    {VM(sAsinh), mpfr_asinh, everywhere(any_finite_float()), {2.5, 0.75, 0x1p11}},
    // Just above 2^-9 the result lies just below it, with an ulp half the argument's, and HA's
    // carried errors win back most but not all of what the sum |x| + (sqrt(1 + x²) - 1) loses:
    // 0.757 ulp at 0x1.00000191f390ap-9.
    cut_at_logarithm_rows(VM(dAsinh), mpfr_asinh, everywhere(any_finite_double()), {4, 0.9, 4},
                          kAsinhArgument, {vm::kAsinhSeriesUpTo<f64x2>, vm::kTwiceFrom}),
    {VM(sAtanh), mpfr_atanh, within_one(FLT_EPSILON, FLT_TRUE_MIN), {2.5, 0.6, 0x1p11}},
    cut_at_logarithm_rows(VM(dAtanh), mpfr_atanh, within_one(DBL_EPSILON, DBL_TRUE_MIN),
                          {4, 0.75, 0x1p19}, kAtanhArgument),
});

// An element that the sweep gives a significand of the logarithm's argument has it, in binades
// where the element's neighbours lie close enough to reach it, and keeps its sign.
TEST(Sweep, ElementsMeetTheRowsOfTheLogarithm) {
  const struct {
    const char* name;
    MappedNumber argument;
    std::vector<double> elements;
  } cases[] = {
      {"Acosh", kAcoshArgument, {1.5, 3, 1e3, 0x1p30, 1e20, 1e300, DBL_MAX}},
      {"Asinh", kAsinhArgument, {0.75, -3, 1e3, -0x1p30, 1e20, -1e300, DBL_MAX}},
      {"Atanh", kAtanhArgument, {0.2, -0.6, 0.9, -0.999}},
  };
  for (const auto& [name, argument, elements] : cases) {
    const SweepCut cut = significand_cut(0, argument, logarithm_rows);
    for (const double x : elements) {
      for (const double m : {1.1, 1.25, 1.7, 1.99}) {
        Numbers element = {x};
        cut.give(element, m);
        EXPECT_NEAR(cut.of(element), m, 1e-12) << name << " of " << x << " given " << m;
        EXPECT_EQ(std::signbit(element[0]), std::signbit(x)) << name << " of " << x;
      }
    }
  }
}

// Each table is met row by row within the range where it is read (for Sinh's HA from 0.1, as it
// takes a first step as none).
TEST(Sweep, ArgumentsMeetThePeriodicRowsOfCoshAndSinh) {
  for (const PeriodicRows& rows :
       {kCoshRows, kSinhHARows, kSinhLARows, kHalfExponentialRows, kSinhHAHalfExponentialRows}) {
    SCOPED_TRACE(rows.least);
    expect_rows_met(rows);
  }
}

}  // namespace
}  // namespace zeb::test
