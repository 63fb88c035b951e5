// Cosd. With |x| = 180 (n - 1/2) + r, cos x = (-1)^n·sin r, which one odd polynomial gives; a
// special routine takes the large arguments. Double HA takes the nearest node of a table instead.
//
// Largest errors in ulp, and where the sweep found them:
//   sCosd HA 0.51 at (0x1.6edcb8p+1)
//   sCosd LA 2.25 at (0x1.c5c4bp+2)
//   sCosd EP 11.6 bits at (0x1.3cde46p+5)
//   dCosd HA 0.51 at (0x1.6697ffff8057p+6)
//   dCosd LA 2.99 at (-0x1.1479b96ad6fd8p+2)
//   dCosd EP 26.1 bits at (0x1.921572e56b8fp+1)
#include "vm/trig/degrees_scalar.h"
#include "vm/trig/exact_kernel.h"
#include "vm/trig/exact_sine.h"

namespace zeb::vm {
namespace {

// Float EP divides by 180 with the float just below its reciprocal.
constexpr AngleUnit<float> kDegreesEP = [] {
  AngleUnit<float> unit = kDegrees<float>;
  unit.inverse_half_turn = 0x1.6c16cp-8f;
  return unit;
}();

// The polynomial exceeds 1 just past π/2, where the rounding of a large quotient can leave r.
f32x4 clamped_cosd(f32x4 a, f32x4 x) {
  const f32x4 cos = exact_cos<kDegreesEP, kFloatExactSineEP>(a, x);
  return max(min(cos, splat<f32x4>(1)), splat<f32x4>(-1));
}

// Float HA reduces x with its sign.
f32x4 cosd_in_double(f32x4, f32x4 x) {
  return exact_cos_in_double<kDegrees<float>, kDegrees<double>>(x, x);
}

// With a = 180 n + r, cos a = (-1)^n·sin(90 - |r|).
f64x2 cosd_by_polynomial(f64x2 a, f64x2) {
  const auto [n, parity] = nearest_multiple(a, kDegrees<double>.inverse_half_turn);
  const f64x2 distance = abs(a - n * 180);
  return sine_of_degrees(flip(90 - distance, parity), less_equal(distance, kCosdPeakWidth));
}

f64x2 cosd_by_nodes(f64x2 a, f64x2) {
  return cos_from_table(to_radians(nearest_node_in_degrees(a), kDegrees<double>));
}

template <auto kMethod>
using FloatCosd = BoundedKernel<kMethod, kFloatDegreeLimit, zeb_arq_kernel_sCosd_HA_Special>;
using FloatLA = WithBlocks<FloatCosd<exact_cos<kDegrees<float>, kFloatExactSineLA>>, 32>;
using FloatHA = WithBlocks<FloatCosd<cosd_in_double>, 16>;
using FloatEP = WithBlocks<FloatCosd<clamped_cosd>, 32>;

template <auto kMethod>
using DoubleCosd = BoundedKernel<kMethod, kDoubleCosdLimit, zeb_arq_kernel_dCosd_HA_Special>;
using DoubleLA = WithBlocks<DoubleCosd<cosd_by_polynomial>, 16>;
using DoubleHA = WithBlocks<ShrinkingKernel<cosd_by_nodes, kDegreeLimit<double>,
                                            fold_exponent<f64x2>, zeb_arq_kernel_dCosd_HA_Special>,
                            8>;
using DoubleEP = WithBlocks<DoubleCosd<exact_cos<kDegrees<double>, kDoubleExactSineEP>>, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Cosd, FloatLA, FloatHA, FloatEP, 5.754f, 14.834f, 4.707f)
ZEB_VM_FUNCTION(d, Cosd, DoubleLA, DoubleHA, DoubleEP, 19.126f, 33.515f, 12.631f)

}  // namespace zeb::vm
