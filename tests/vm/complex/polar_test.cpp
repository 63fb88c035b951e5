// Abs, Arg and CIS.
#include <bit>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "vm/invtrig/atan_windows.h"
#include "vm/root/hypot_switches.h"
#include "vm/trig/reduce.h"
#include "vm/trig/sincos_lanes.h"

namespace zeb::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr Scope kNotEP{.ep = false}, kFlushing{.mode = ARQ_FLUSH_ON};

const double kA = double_from_bits(0x7FF8A00000000000), kB = double_from_bits(0xFFF8B00000000000);

void exact_cis(mpc_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_sin_cos(mpc_imagref(r), mpc_realref(r), x, rounding);
}

// Double Arg's rough form, for the judge's first look, is Atan2's, with its margin: over 2·10^4
// elements in each region of the row the farthest is 2.9e-4 ulp of a double, a fiftieth of it.
void rough_arg(mpfr_ptr r, mpc_srcptr z, mpfr_rnd_t) {
  mpfr_set_ld(r, rough_angle(mpc_imagref(z), mpc_realref(z)), MPFR_RNDN);
}

const Reference kArg{mpc_arg, rough_arg, 0x1p-6};

// The dense sweep cuts the parts into binades, and the argument's ratio of the parts, which picks
// the interval or table row of the arctangent, also into sixteenths. There double Arg LA passes 4
// ulp for ratios of magnitude near 1, where its one polynomial over [-1, 1] and the rounded pi/2
// add up.
std::vector<Region> points(Range any) {
  return {linear(-4, 4), either_sign(logarithmic(0x1p-40, 0x1p40)), any};
}

std::vector<Region> angles(double limit, Range any) {
  return {linear(-10, 10), linear(-limit, limit), any};
}

// High accuracy reads row j of 512 sines and cosines of j·pi/256 for the integer j nearest to
// |x|·256/pi, modulo 512: below 65536.00349206588 after its own reduction, beyond it after the
// reduction of a full turn that low accuracy shares above 2^23, which rounds to the same nearest
// row. Enhanced performance reads above 2^23 a table of 64 rows of j·pi/32 by the nearest multiple
// of pi/32. The dense sweep cuts |x| at their rows by its place within their period, over each
// range where they are read, up to 2^40, where a row still holds some fifty doubles; beyond, the
// binades of x meet every row thousands of times. It aims at both ends of the main reduction, where
// the kernels change path, as it does for SinCos.
constexpr double kMainReductionLimit = vm::kNodeReductionLimit,
                 kPolynomialLimit = vm::kSinCosPolynomialLimit<f64x2>;

PeriodicRows cis_rows(std::vector<PeriodicTable> tables, double least, double most,
                      Range arguments) {
  return {.tables = std::move(tables),
          .periods_per_unit = 1 / (2 * std::numbers::pi_v<long double>),
          .least = least,
          .most = most,
          .by_magnitude = true,
          .regions = {arguments}};
}

const PeriodicTable kSineTable = multiples_of_pi(256, kMainReductionLimit),
                    kEnhancedSineTable = multiples_of_pi(32);
const PeriodicRows kMainReductionRows = cis_rows({kSineTable}, 0, kMainReductionLimit,
                                                 linear(-kMainReductionLimit, kMainReductionLimit));
const PeriodicRows kLargeReductionRows =
    cis_rows({kSineTable}, kMainReductionLimit, kPolynomialLimit,
             either_sign(logarithmic(kMainReductionLimit, kPolynomialLimit)));
const PeriodicRows kSpecialRoutineRows =
    cis_rows({kSineTable, kEnhancedSineTable}, kPolynomialLimit, 0x1p40,
             either_sign(logarithmic(kPolynomialLimit, 0x1p40)));

// A row of Abs or Arg over points of every size, with the cuts of its result, its switches and the
// starts of its climbs.
AccuracyRow point_row(Function f, Reference reference, Bounds bounds, std::vector<SweepCut> cuts,
                      std::vector<PathSwitch> switches = {}, std::vector<ClimbStart> climbs = {}) {
  return {.function = f,
          .reference = std::move(reference),
          .regions = points(f.is_float ? any_finite_float() : any_finite_double()),
          .bounds = bounds,
          .sweep_sixteenths = false,
          .sweep_cuts = std::move(cuts),
          .path_switches = std::move(switches),
          .climbs_from = std::move(climbs)};
}

// Abs: the modulus beside each power of two and where Hypot's vector paths end (the first cut,
// past the two parts), and the ratio of the parts, which Hypot's routines split only where the
// smaller is near the larger. Arg: the ratio, at the slopes where high accuracy picks its sector
// too, and the angle beside each power of two, and the parts where the vector paths end.
const std::vector<SweepCut> kAbsCuts = {
    result_cut(0, [](const Numbers& z) { return std::hypot(z[0], z[1]); }), ratio_cut(1, 0)};

template <class T>
std::vector<SweepCut> arg_cuts(const T (&slopes)[4]) {
  return {arctangent_ratio(1, 0, {slopes, slopes + 4}),
          result_cut(1, [](const Numbers& z) { return std::atan2(z[1], z[0]); })};
}

const bool registered = register_accuracy({
    // Abs of x + iy is Hypot of (y, x), by the same kernels, and climbs from Hypot's worst.
    point_row(VM(cAbs), mpc_abs, {1.45, 0.66, 6200}, kAbsCuts, hypot_switches(true, 2),
              {{ARQ_SLOT_LA, {-0x1.010c36p-34, -0x1.6d2838p-34}},
               {ARQ_SLOT_HA, {-0x1.1f01bep+2, -0x1.2f2d16p-1}},
               {ARQ_SLOT_EP, {-0x1.28dd16p-70, 0x1.ef525ep-61}}}),
    point_row(VM(zAbs), mpc_abs, {2.2, 1, 0x1p20}, kAbsCuts, hypot_switches(false, 2),
              {{ARQ_SLOT_LA, {0x1.24230e786b5bbp-4, -0x1.8fffffe7ffc4fp-4}},
               {ARQ_SLOT_HA, {-0x1.134a0042fb643p+693, 0x1.fffb5fda0c688p+699}},
               {ARQ_SLOT_EP, {0x1.ef41eb4228389p+0, -0x1.0002799ef8be4p-5}}}),
    // Arg of x + iy is Atan2 of (y, x), by the same kernels: each climbs from where Atan2 errs the
    // most, which gives the same bits here (double high accuracy forms its numerator otherwise).
    // Without that start double LA's own aims find 4.30 ulp, by the scan beside the ratio 1 and the
    // climbs that keep the ratio, where Atan2's found 4.35.
    point_row(VM(cArg), mpc_arg, {4, 0.9, 0x1p12}, arg_cuts(vm::kFloatSectorSlopes),
              atan_window_switches<float>(),
              {{ARQ_SLOT_LA, {0x1.ffff9cp-1, 0x1.f0daf6p-1}},
               {ARQ_SLOT_HA, {0x1.90d798p+0, -0x1.381152p+1}},
               {ARQ_SLOT_EP, {0x1.c031d8p-34, 0x1.c02ab2p-71}}}),
    point_row(VM(zArg), kArg, {4.5, 0.75, 0x1p25}, arg_cuts(vm::kDoubleSectorSlopes),
              with_octant_switch(atan_window_switches<double>(), 2, 0),
              {{ARQ_SLOT_LA, {0x1.b9c0a755c0fccp-28, -0x1.ba2d34bb95eb5p-28}},
               {ARQ_SLOT_HA, {-0x1.31424c86dbeb1p+0, 0x1.dcf66daa172dap+0}},
               {ARQ_SLOT_EP, {0x1.1000000007b4ap-16, -0x1.0fffff96bc025p-37}}}),
    {VM(cCIS), exact_cis, angles(2e4, any_finite_float()), {3.2, 0.87, 2700}},
    {.function = VM(zCIS),
     .reference = exact_cis,
     .regions = angles(0x1p24, any_finite_double()),
     .bounds = {4, 0.72, 0x1p26},
     .sweep_cuts = {kMainReductionRows.cut(), kLargeReductionRows.cut(), kSpecialRoutineRows.cut()},
     .path_switches = {kPolynomialLimit, kMainReductionLimit}},
});

TEST(Abs, SpecialValues) {
  for (const Function& f : {VM(cAbs), VM(zAbs)}) {
    expect_cases(f, {{{-0.0, -0.0}, 0.0},
                     {{-kInf, 1}, kInf},
                     {{kInf, kNan}, kInf},
                     {{kNan, -kInf}, kInf},
                     {{kA, 1}, kA},
                     {{1, kB}, kB},
                     {{kA, kB}, kA}});
    expect_cases(f, {{{3, -4}, 5}}, kNotEP);
  }
}

TEST(Abs, EndsOfTheRangeAreScaledAndOverflowIsSilent) {
  expect_cases(VM(cAbs), {{{2.4e38, 2.4e38}, 3.3941126e38},
                          {{3e38, 3e38}, kInf, ARQ_OK, kOverflowFlag},
                          {{1e-20, 0}, 1e-20},
                          {{0x1p-149, 0x1p-149}, 0x1p-149}});
  expect_cases(VM(zAbs), {{{1e308, 1e308}, 1.4142135623730951e308},
                          {{DBL_MAX, DBL_MAX}, kInf, ARQ_OK, kOverflowFlag},
                          {{0x1p-1074, 0}, 0x1p-1074}});
  expect_cases(VM(zAbs), {{{0x1p-1074, 0}, 0.0}}, kFlushing);
}

TEST(Abs, FlushingDropsNoSquareThatCounts) {
  expect_cases(VM(cAbs), {{{0x3p-65, 0x4p-65}, 0x5p-65}, {{0x1p-149, 0}, 0.0}}, kFlushing);
}

TEST(Arg, TheRoughReferenceIsWithinItsMargin) {
  expect_rough_within_margin(VM(zArg), kArg, "zArg", points(any_finite_double()));
}

TEST(Arg, AxesInfinitiesAndNans) {
  std::vector<Case> cases = {{{kA, 0}, kA}, {{kInf, kB}, kB}, {{kA, kB}, kB}};
  const struct {
    double re, im, angle;
  } upper_half[] = {
      {0, 0, 0},          {-0.0, 0, kPi},        {1, 0, 0},
      {-1, 0, kPi},       {-0.0, 2, kPi / 2},    {0, kInf, kPi / 2},
      {kInf, 7, 0},       {-kInf, 0, kPi},       {-kInf, 7, kPi},
      {5, kInf, kPi / 2}, {kInf, kInf, kPi / 4}, {-kInf, kInf, 3 * kPi / 4},
  };
  for (const auto [re, im, angle] : upper_half) {
    cases.push_back({{re, im}, angle});
    cases.push_back({{re, -im}, -angle});
  }
  expect_cases(VM(cArg), cases);
  expect_cases(VM(zArg), cases);
}

TEST(Arg, KnownAnglesAndExtremeParts) {
  expect_cases(VM(cArg), {{{1, 1}, kPi / 4}, {{-1, 1}, 3 * kPi / 4}}, kOnlyHA);
  expect_cases(VM(cArg), {{{0x1p-149, 0x1p-140}, 1.56884325}});
  expect_cases(VM(zArg), {{{1, 1}, kPi / 4}, {{-1, -1}, -3 * kPi / 4}, {{1, 0x1p-1020}, 0x1p-1020}},
               kNotEP);
  expect_cases(VM(zArg), {{{2, 3}, 0.982793723247329}, {{0x1p100, 0x1p-960}, 0x1p-1060}}, kOnlyHA);
  expect_cases(VM(zArg),
               {{{0x1p1023, 0x1.8p1023}, 0.982793723247329}, {{-1e-310, -1e-310}, -3 * kPi / 4}});
  // Quotients beyond the arctangent table, on either side of the imaginary axis.
  expect_cases(VM(zArg), {{{0x1p-1074, 0x1p-1000}, kPi / 2},
                          {{-0x1p-1074, 0x1p-1000}, kPi / 2},
                          {{-0x1p-1074, -1e-300}, -kPi / 2}});
}

TEST(Arg, FlushingMakesSubnormalsZerosAndSpoilsNoOtherAngle) {
  expect_cases(VM(cArg), {{{1e-40, 1e-40}, 0.0}, {{-1e-40, -1e-40}, -kPi}}, kFlushing);
  expect_cases(VM(zArg), {{{1, -1e-310}, -0.0}, {{-1e-310, -1e-310}, -kPi}}, kFlushing);

  const ScopedMode flushing(ARQ_FLUSH_ON);
  EXPECT_NEAR(evaluate(VM(cArg), {5e-38f, 6e-38f})[0], std::atan(1.2), 1e-7);
  EXPECT_NEAR(evaluate(VM(zArg), {1.6e-307, 1e-307})[0], std::atan(0.625), 2e-16);
}

// Each real part has a reciprocal just beside a number of 12 bits, which is often its very
// estimate. The correction is then tiny, and for parts beyond 2^961 it would be subnormal.
TEST(Arg, FlushingKeepsTheCorrectionToTheReciprocalOfALargePart) {
  for (const double scale : {0x1p960, 0x1p992}) {
    Numbers parts;
    for (int k = 2049; k < 4096; ++k)
      parts.insert(parts.end(), {scale * (4096.0 / k) * (1 + 0x1p-33), scale / 4});
    for (const Form form : {Form{ARQ_SLOT_LA}, Form{ARQ_SLOT_HA}, Form{ARQ_SLOT_HA, true, 2, 1}}) {
      const Numbers expected = evaluate(VM(zArg), parts, form);
      const Numbers flushed = observe(VM(zArg), parts, form, ARQ_FLUSH_ON).results;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(flushed[i], expected[i], DBL_EPSILON * expected[i]) << form.text() << i;
      }
    }
  }
}

TEST(Cis, SpecialValuesAreNotReported) {
  const double default_nan = double_from_bits(0xFFF8000000000000);
  for (const Function& f : {VM(cCIS), VM(zCIS)}) {
    expect_cases(f, {{0.0, {1, 0}},
                     {-0.0, {1, -0.0}},
                     {-kInf, {default_nan, default_nan}, ARQ_OK, kInvalidFlag},
                     {kB, {kB, kB}, ARQ_OK, kInvalidFlag}});
  }
  expect_cases(VM(cCIS), {{-1e-40, {1, -0.0}}}, kFlushing);
  expect_cases(VM(zCIS), {{-1e-310, {1, -0.0}}}, kFlushing);
}

TEST(Cis, KnownFloats) {
  expect_cases(VM(cCIS),
               {{1e-30, {1, 1e-30}},
                {1, {0.540302336, 0.841470957}},
                {1.57079637, {-4.37113883e-8, 1}},
                {10000, {-0.952155352, -0.305614382}}},
               kOnlyHA);
  expect_cases(VM(cCIS),
               {{1e-30, {0.99999994, 1e-30}},
                {1, {0.540302277, 0.841470957}},
                {1.57079637, {-4.37113883e-8, 0.99999994}}},
               kOnlyLA);
  expect_cases(VM(cCIS),
               {{1e-30, {0.999998212, 9.99885369e-31}},
                {-1, {0.540333569, -0.841540933}},
                {3.14159274, {-0.999998212, -8.74127508e-8}},
                {10000, {-0.952077866, -0.305598974}}},
               kOnlyEP);
  expect_cases(VM(cCIS), {{10000.001, {-0.951856434, -0.306544095}},
                          {-0x1p64, {-0.999721527, -0.0235985108}},
                          {FLT_MAX, {0.853021026, -0.521876514}}});
}

TEST(Cis, KnownDoubles) {
  expect_cases(VM(zCIS),
               {{1, {0.5403023058681398, 0.8414709848078965}},
                {kPi / 2, {6.123233995736766e-17, 1}},
                {0x1.000000e4db24cp16, {-0.724247082947683, 0.6895405447410413}},
                {0x1.000000e4db24dp16, {-0.7242470829577171, 0.6895405447305021}}},
               kOnlyHA);
  expect_cases(VM(zCIS),
               {{1e-300, {0.9999999999999999, 1e-300}},
                {1, {0.5403023058681397, 0.8414709848078965}},
                {0x1p23, {-0.9017546737587592, 0.4322482022567978}}},
               kOnlyLA);
  expect_cases(VM(zCIS),
               {{5e-324, {0.9999999999999982, 5e-324}},
                {1, {0.5403023086701383, 0.8414709796697977}},
                {3, {-0.9899924961361636, 0.14112000826611928}}},
               kOnlyEP);
  expect_cases(VM(zCIS),
               {{-1e22, {0.523214785395139, 0.8522008497671888}},
                {DBL_MAX, {-0.9999876894265599, 0.004961954789184062}}},
               kNotEP);
}

// A bound relative to the modulus says nothing about a small part; those of SinCos do.
TEST(Cis, HasTheBitsOfSinCos) {
  Random random;
  Numbers arguments(500);
  for (double& x : arguments) x = either_sign(logarithmic(0x1p-30, 0x1p40))(random);
  for (const auto& [cis, sincos] : {std::pair{VM(cCIS), VM(sSinCos)}, {VM(zCIS), VM(dSinCos)}}) {
    for (const Form form : kAllForms) {
      Numbers expected = evaluate(sincos, arguments, form);
      for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
      EXPECT_EQ(evaluate(cis, arguments, form), expected) << cis.name << form.text();
    }
  }
}

// An argument given any place reaches its row of every table: high accuracy's by its own reduction
// below its limit, and each by the nearest multiple of pi/256, or of pi/32 where enhanced
// performance reads its rows.
TEST(Sweep, ArgumentsMeetTheRowsOfCis) {
  for (const PeriodicRows& rows : {kMainReductionRows, kLargeReductionRows, kSpecialRoutineRows}) {
    SCOPED_TRACE(rows.least);
    expect_rows_met(rows);
  }
}

}  // namespace
}  // namespace zeb::test
