// Every inverse trigonometric function against MPFR, over its whole range.

#include <cfloat>
#include <cmath>
#include <numbers>

#include "support/vm_errors.h"
#include "vm/invtrig/arcsine.h"
#include "vm/invtrig/atan_reduction.h"
#include "vm/invtrig/atan_windows.h"

namespace zeb::test {
namespace {

// Of either sign, at distances from `point` that are even in the exponent.
Range beside(double point, Range distance) {
  return either_sign([=](Random& random) { return point + distance(random); });
}

template <class T>
std::vector<Region> sines() {
  using Limits = std::numeric_limits<T>;
  return {linear(-1, 1), beside(1, logarithmic(-Limits::epsilon() / 2, -0.5)),
          beside(0.5, either_sign(logarithmic(Limits::epsilon() / 4, 0.25))),
          either_sign(logarithmic(0x1p-60, 1)), either_sign(logarithmic(Limits::denorm_min(), 1))};
}

// On and around the slopes at which a reduction changes, or its numerator cancels.
Range beside_a_slope() {
  return either_sign([offset = either_sign(logarithmic(0x1p-56, 0x1p-6))](Random& random) {
    const double slopes[] = {0.375, 0.4375, 0.5, 0.6875, 0.72,   1,    1.1875,
                             1.5,   1.75,   2,   2.4375, 2.6875, 7.875};
    const double slope = slopes[random() % std::size(slopes)];
    return slope * (1 + offset(random));
  });
}

std::vector<Region> tangents(Range any_finite) {
  return {linear(-3, 3), linear(-10, 10), beside_a_slope(),
          either_sign(logarithmic(0x1p-60, 0x1p60)), any_finite};
}

// The last three are for the special routine and the edges of the vector path.
template <class T>
std::vector<Region> points(Range any_finite) {
  using Limits = std::numeric_limits<T>;
  return {linear(-10, 10),
          Region{beside_a_slope(), either_sign(linear(1, 1 + 0x1p-20))},
          either_sign(logarithmic(0x1p-40, 0x1p40)),
          any_finite,
          either_sign(logarithmic(Limits::denorm_min(), Limits::min() * 0x1p80)),
          either_sign(logarithmic(Limits::max() * 0x1p-100, Limits::max()))};
}

// Rough forms in long double, in radians or, divided by π, in half turns, for the judge's first
// look. Over 2·10^4 elements in each region of the double rows the farthest is 1.13e-3 ulp of a
// double (Acospi near 1), 7e-4 for the other functions in half turns and 6e-4 in radians; the
// margin is fourteen times the largest.
constexpr double kRoughMargin = 0x1p-6;

template <long double (*kInverse)(long double), bool kInHalfTurns>
void rough_inverse(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) {
  const long double angle = kInverse(mpfr_get_d(x, MPFR_RNDN));
  mpfr_set_ld(r, kInHalfTurns ? angle / std::numbers::pi_v<long double> : angle, MPFR_RNDN);
}

template <bool kInHalfTurns>
void rough_arctangent(mpfr_ptr r, mpfr_srcptr y, mpfr_srcptr x, mpfr_rnd_t) {
  mpfr_set_ld(r, rough_angle<kInHalfTurns>(y, x), MPFR_RNDN);
}

const Reference kAcos{mpfr_acos, rough_inverse<acosl, false>, kRoughMargin};
const Reference kAsin{mpfr_asin, rough_inverse<asinl, false>, kRoughMargin};
const Reference kAtan{mpfr_atan, rough_inverse<atanl, false>, kRoughMargin};
const Reference kAtan2{mpfr_atan2, rough_arctangent<false>, kRoughMargin};
const Reference kAcospi{mpfr_acospi, rough_inverse<acosl, true>, kRoughMargin};
const Reference kAsinpi{mpfr_asinpi, rough_inverse<asinl, true>, kRoughMargin};
const Reference kAtanpi{mpfr_atanpi, rough_inverse<atanl, true>, kRoughMargin};
const Reference kAtan2pi{mpfr_atan2pi, rough_arctangent<true>, kRoughMargin};

template <class T>
std::vector<double> sector_slopes(const T (&slopes)[4]) {
  return {slopes, slopes + 4};
}

// A double arctangent of one number, aimed at where its kernels change path: its sectors, its
// reciprocal and the end of double LA's table.
AccuracyRow arctangent_row(Function f, Reference reference) {
  const std::vector<double> slopes = sector_slopes(vm::kDoubleSectorSlopes);
  std::vector<PathSwitch> switches(slopes.begin(), slopes.end());
  switches.push_back(vm::kAtanByReciprocalAbove);
  switches.push_back(vm::kAtanQuartersEnd);
  return {.function = f,
          .reference = reference,
          .regions = tangents(any_finite_double()),
          .bounds = {4, 1, 0x1p25},
          .path_switches = switches};
}

// The dense sweep cuts the ratio of the arguments, which picks the interval or table row, into
// binades and sixteenths and out to the thresholds of its paths; the arguments themselves only
// into binades, and at the ends of the vector paths' windows. Double Atan2pi in LA comes to over
// 4.38 ulps where parts of about equal size give an angle just below a quarter turn, where the
// ulp halves; double Atan2 to over 4.3 where |a| is a little above |b|, where the polynomial's
// roundings at a quotient near -1 and the rounded pi/2 add up, at rare ratios that the scan beside
// the octant's switch meets. The climbs start from `climbs` too.
AccuracyRow two_argument_row(Function f, Reference reference, std::vector<ClimbStart> climbs = {}) {
  return {.function = f,
          .reference = reference,
          .regions = points<double>(any_finite_double()),
          .bounds = {4.5, 1, 0x1p25},
          .sweep_sixteenths = false,
          .sweep_cuts = {arctangent_ratio(0, 1, sector_slopes(vm::kDoubleSectorSlopes))},
          .path_switches = with_octant_switch(atan_window_switches<double>(), 2, 1),
          .climbs_from = std::move(climbs)};
}

// The float rows are cut so too, at the slopes where high accuracy picks its sector besides, and by
// the result, whose ulp halves beside each power of two, such as a quarter turn.
AccuracyRow float_two_argument_row(Function f, Reference reference, double half_turn) {
  const auto angle = [=](const Numbers& e) {
    return std::atan2(e[0], e[1]) * (half_turn / std::numbers::pi);
  };
  return {.function = f,
          .reference = reference,
          .regions = points<float>(any_finite_float()),
          .bounds = {4, 1, 0x1p12},
          .sweep_sixteenths = false,
          .sweep_cuts = {arctangent_ratio(0, 1, sector_slopes(vm::kFloatSectorSlopes)),
                         result_cut(0, angle)},
          .path_switches = atan_window_switches<float>()};
}

// A double arcsine or arccosine, aimed at where its kernels take the root, and at `more` switches,
// whose climbs start from `climbs` too.
AccuracyRow arcsine_row(Function f, Reference reference, Bounds bounds,
                        std::vector<PathSwitch> more = {}, std::vector<ClimbStart> climbs = {}) {
  more.push_back(vm::kArcsineRootFrom);
  return {.function = f,
          .reference = reference,
          .regions = sines<double>(),
          .bounds = bounds,
          .path_switches = more,
          .climbs_from = std::move(climbs)};
}

const bool registered = register_accuracy({
    {VM(sAcos), mpfr_acos, sines<float>(), {3, 1, 0x1p10}},
    arcsine_row(VM(dAcos), kAcos, {3, 1, 0x1p26}),
    {VM(sAsin), mpfr_asin, sines<float>(), {4, 1, 0x1p11}},
    arcsine_row(VM(dAsin), kAsin, {4, 1, 0x1p26}, {}, {{ARQ_SLOT_LA, {0x1.05c2e12ba0172p-1}}}),
    {VM(sAtan), mpfr_atan, tangents(any_finite_float()), {4, 1, 0x1p12}},
    arctangent_row(VM(dAtan), kAtan),
    float_two_argument_row(VM(sAtan2), mpfr_atan2, std::numbers::pi),
    two_argument_row(VM(dAtan2), kAtan2),
    {VM(sAcospi), mpfr_acospi, sines<float>(), {4, 1, 0x1p11}},
    arcsine_row(VM(dAcospi), kAcospi, {4, 1, 0x1p26}),
    {VM(sAsinpi), mpfr_asinpi, sines<float>(), {4, 1, 0x1p11}},
    // Just above 1/2, where the root path begins, LA comes to just over 4 ulps, and Intel's coarser
    // inverse-root estimate takes HA and LA to 1.01 and 4.39 ulp.
    arcsine_row(VM(dAsinpi), kAsinpi, {4.5, 1.05, 0x1p26}, {vm::kAsinpiTinyUpTo},
                {{ARQ_SLOT_LA, {-0x1.0337496c8b9b1p-1}}}),
    {VM(sAtanpi), mpfr_atanpi, tangents(any_finite_float()), {4, 1, 0x1p12}},
    arctangent_row(VM(dAtanpi), kAtanpi),
    float_two_argument_row(VM(sAtan2pi), mpfr_atan2pi, 1),
    two_argument_row(VM(dAtan2pi), kAtan2pi,
                     {{ARQ_SLOT_HA, {0x1.a5d27c1a0c77fp-18, 0x1.fd30d57bc32e2p-17}}}),
});

// Every region of the double rows; the last of each reaches every binade.
TEST(InverseTrigonometric, TheRoughReferencesAreWithinTheirMargin) {
  for (const auto& [f, reference] : {std::pair{VM(dAcos), kAcos},
                                     {VM(dAsin), kAsin},
                                     {VM(dAcospi), kAcospi},
                                     {VM(dAsinpi), kAsinpi}}) {
    expect_rough_within_margin(f, reference, f.name.c_str(), sines<double>());
  }
  for (const auto& [f, reference] : {std::pair{VM(dAtan), kAtan}, {VM(dAtanpi), kAtanpi}}) {
    expect_rough_within_margin(f, reference, f.name.c_str(), tangents(any_finite_double()));
  }
  for (const auto& [f, reference] : {std::pair{VM(dAtan2), kAtan2}, {VM(dAtan2pi), kAtan2pi}}) {
    expect_rough_within_margin(f, reference, f.name.c_str(), points<double>(any_finite_double()));
  }
}

}  // namespace
}  // namespace zeb::test
