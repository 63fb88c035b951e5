// Every inverse trigonometric function against MPFR, over its whole range.

#include <cfloat>

#include "support/vm_accuracy.h"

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

// The last three are for the scalar routine and the edges of the vector path.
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

// The dense sweep cuts the ratio of the arguments, which picks the interval or table row, into
// binades and sixteenths and out to the thresholds of its paths; the arguments themselves only
// into binades.
AccuracyRow two_argument_row(Function f, Reference reference) {
  return {.function = f,
          .reference = reference,
          .regions = points<double>(any_finite_double()),
          .bounds = {4, 1, 0x1p25},
          .sweep_sixteenths = false,
          .sweep_cuts = {arctangent_ratio(0, 1)}};
}

const bool registered = register_accuracy({
    {VM(sAcos), mpfr_acos, sines<float>(), {3, 1, 0x1p10}},
    {VM(dAcos), mpfr_acos, sines<double>(), {3, 1, 0x1p26}},
    {VM(sAsin), mpfr_asin, sines<float>(), {4, 1, 0x1p11}},
    {VM(dAsin), mpfr_asin, sines<double>(), {4, 1, 0x1p26}},
    {VM(sAtan), mpfr_atan, tangents(any_finite_float()), {4, 1, 0x1p12}},
    {VM(dAtan), mpfr_atan, tangents(any_finite_double()), {4, 1, 0x1p25}},
    {VM(sAtan2), mpfr_atan2, points<float>(any_finite_float()), {4, 1, 0x1p12}},
    two_argument_row(VM(dAtan2), mpfr_atan2),
    {VM(sAcospi), mpfr_acospi, sines<float>(), {4, 1, 0x1p11}},
    {VM(dAcospi), mpfr_acospi, sines<double>(), {4, 1, 0x1p26}},
    {VM(sAsinpi), mpfr_asinpi, sines<float>(), {4, 1, 0x1p11}},
    {VM(dAsinpi), mpfr_asinpi, sines<double>(), {4, 1, 0x1p26}},
    {VM(sAtanpi), mpfr_atanpi, tangents(any_finite_float()), {4, 1, 0x1p12}},
    {VM(dAtanpi), mpfr_atanpi, tangents(any_finite_double()), {4, 1, 0x1p25}},
    {VM(sAtan2pi), mpfr_atan2pi, points<float>(any_finite_float()), {4, 1, 0x1p12}},
    two_argument_row(VM(dAtan2pi), mpfr_atan2pi),
});

}  // namespace
}  // namespace zeb::test
