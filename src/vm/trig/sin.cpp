// Sin. With |x| = nπ + r, sin |x| = (-1)^n·sin r, which one odd polynomial gives; double HA takes
// the nearest node of a table instead. Large arguments are reduced with the bits of 1/2π, and get
// HA's result in every kernel but double EP.
//
// Largest errors in ulp, and where the sweep found them:
//   sSin HA 0.61 at (0x1.d044bep+12)
//   sSin LA 2.59 at (0x1.22851p+8)
//   sSin EP 11.6 bits at (0x1.fbd944p+12)
//   dSin HA 0.51 at (0x1.e43f4225731ddp+15)
//   dSin LA 3.81 at (-0x1.042b35714ea09p+17)
//   dSin EP 26.1 bits at (-0x1.2a1589ad82ca1p+2)
#include "vm/trig/double_limits.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/sincos_scalar.h"
#include "vm/trig/sine_polynomial.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

template <const auto& kFit, class V>
V sin_by_polynomial(V x) {
  const auto [n, parity] = nearest_multiple(abs(x), kInvPi<V>);
  const V r = subtract_multiple(abs(x), n, kFit.pi);
  return xor_sign(sine_polynomial<kFit>(flip(r, parity)), x);
}

f32x4 sin_in_double(f32x4 x) {
  const auto [n, parity] = nearest_multiple(abs(x), kInvPi<float>);
  return xor_sign(flip(reduced_sine_in_double(abs(x), n), parity), x);
}

f64x2 sin_by_nodes(f64x2 x) { return xor_sign(sin_from_table(reduce_to_node(abs(x))), x); }

f32x4 large_float(f32x4 x) { return sin_from_table(reduce_large(x)); }
f64x2 large_double(f64x2 x) { return xor_sign(sin_from_table(reduce_large(abs(x))), x); }

using FloatLA = WithBlocks<
    TrigKernel<sin_by_polynomial<kFloatSineLA, f32x4>, kFloatReductionLimit, large_float>, 32>;
using FloatHA = WithBlocks<TrigKernel<sin_in_double, kFloatReductionLimit, large_float>, 16>;
using FloatEP = WithBlocks<
    TrigKernel<sin_by_polynomial<kFloatSineEP, f32x4>, kFloatReductionLimit, large_float>, 16, 32>;

using DoubleLA =
    WithBlocks<TrigKernel<sin_by_polynomial<kDoubleSineLA, f64x2>, kDoubleSinLimit, large_double>,
               16>;
// Four registers at once would spill.
using DoubleHA =
    WithRegistersAtOnce<WithBlocks<TrigKernel<sin_by_nodes, kNodeReductionLimit, large_double>, 4>,
                        2>;
using DoubleEP = WithBlocks<
    TrigKernelWithScalar<sin_by_polynomial<kDoubleSineEP, f64x2>, kDoubleSinLimit, scalar_sin>, 16,
    8>;

}  // namespace

ZEB_VM_FUNCTION(s, Sin, FloatLA, FloatHA, FloatEP, 7.028f, 13.18f, 5.917f)
ZEB_VM_FUNCTION(d, Sin, DoubleLA, DoubleHA, DoubleEP, 18.525f, 28.925f, 13.854f)

}  // namespace zeb::vm
