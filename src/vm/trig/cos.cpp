// Cos. With y = ±|x| = (n - 1/2)π + r, cos x = (-1)^n·sin r, which one odd polynomial gives; double
// HA takes the nearest node of a table instead. Large arguments are reduced with the bits of 1/2π,
// and get HA's result in every kernel but double EP.
//
// Largest errors in ulp, and where the sweep found them:
//   sCos HA 0.61 at (0x1.14438ap+13)
//   sCos LA 2.52 at (0x1.d1476ep+6)
//   sCos EP 11.6 bits at (0x1.e24f64p+9)
//   dCos HA 0.51 at (0x1.da7db135931bcp+15)
//   dCos LA 3.83 at (0x1.23fc95df41a21p+20)
//   dCos EP 26.1 bits at (-0x1.c122206f76511p-5)
#include "vm/trig/double_limits.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/sincos_scalar.h"
#include "vm/trig/sine_polynomial.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

// Degree 5 and degree 15.
constexpr SineFit kFloatCosineEP{kFloatPiIn3, std::array{0x1.f08a48p-8f, -0x1.53ce7ep-3f},
                                 kFloatSineEP.linear};
constexpr SineFit kDoubleCosineLA{
    kDoublePiIn4, std::array{-0x1.9f0d60811aac8p-41, 0x1.60e6857a2f22p-33, -0x1.ae63546002231p-26,
                             0x1.71de38030feap-19, -0x1.a01a019a5b87bp-13, 0x1.111111110a4a8p-7,
                             -0x1.55555555554a7p-3}};

template <const auto& kFit, class V>
V cos_by_polynomial(V x) {
  // The sign decides which n an argument next to a multiple of π gets, and so its last bit.
  const V y = kIsFloat<V> ? abs(x) : -abs(x);
  const V shifted = y + kHalfPi<V>;
  const auto [n, parity] = nearest_multiple(shifted, kInvPi<V>);
  const V r = flip(subtract_multiple(y, n - 0.5f, kFit.pi), parity);
  const V z = r * r;
  const V cos = kFit.linear * r + horner(z, kFit.higher) * (z * r);  // not grouped as in Sin
  // The polynomial misses 1 at π/2, so arguments that vanish beside π/2 are set apart.
  return select(equal(shifted, kHalfPi<V>), splat<V>(1), cos);
}

f32x4 cos_in_double(f32x4 x) {
  const auto [n, parity] = nearest_multiple(abs(x) + kHalfPi<float>, kInvPi<float>);
  return flip(reduced_sine_in_double(abs(x), n - 0.5f), parity);
}

f64x2 cos_by_nodes(f64x2 x) { return cos_from_table(reduce_to_node(x)); }

template <class V>
V cos_of_large(V x) {
  return cos_from_table(reduce_large(x));
}

using FloatLA = WithBlocks<
    TrigKernel<cos_by_polynomial<kFloatSineLA, f32x4>, kFloatReductionLimit, cos_of_large<f32x4>>,
    32>;
using FloatHA =
    WithBlocks<TrigKernel<cos_in_double, kFloatReductionLimit, cos_of_large<f32x4>>, 16>;
using FloatEP = WithBlocks<
    TrigKernel<cos_by_polynomial<kFloatCosineEP, f32x4>, kFloatReductionLimit, cos_of_large<f32x4>>,
    32>;

using DoubleLA = WithBlocks<
    TrigKernel<cos_by_polynomial<kDoubleCosineLA, f64x2>, kDoubleCosLimit, cos_of_large<f64x2>>,
    16>;
using DoubleHA = WithBlocks<TrigKernel<cos_by_nodes, kNodeReductionLimit, cos_of_large<f64x2>>, 4>;
using DoubleEP = WithBlocks<
    TrigKernelWithScalar<cos_by_polynomial<kDoubleSineEP, f64x2>, kDoubleCosLimit, scalar_cos>, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Cos, FloatLA, FloatHA, FloatEP, 8.132f, 13.022f, 7.13f)
ZEB_VM_FUNCTION(d, Cos, DoubleLA, DoubleHA, DoubleEP, 20.902f, 27.698f, 15.729f)

}  // namespace zeb::vm
