// Tan. With |x| = n·π/2 + r and a fraction p/q ≈ tan r, tan |x| is p/q for an even n and -q/p for
// an odd one. Double HA, and every kernel for large arguments, takes the nearest node of a table.
//
// Largest errors in ulp, and where the sweep found them:
//   sTan HA 0.94 at (0x1.f044b6p+1)
//   sTan LA, EP 3.95 at (0x1.d8ec76p+12)
//   dTan HA 0.55 at (0x1.67e57cdd4dc54p+15)
//   dTan LA 3.93 at (0x1.81a1685cf76abp+9)
//   dTan EP 34.3 bits at (0x1.be796c8636202p+15)
#include "vm/trig/double_limits.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/sine_polynomial.h"
#include "vm/trig/tan_fraction.h"
#include "vm/trig/tan_table.h"
#include "vm/trig/trig_kernel.h"

namespace zeb::vm {
namespace {

// Just beyond the float limit the rounding of n leaves a remainder too far past π/4.
constexpr float kFloatLimitLA = 8256;

template <size_t kParts, class T>
constexpr std::array<T, kParts> halved(std::array<T, kParts> parts) {
  for (T& part : parts) part /= 2;
  return parts;
}

// ---- Minimax fractions for tan(x - n·π/2) ----

// Degree 3 over 4, in double precision for a float result.
Fraction<f64x2> float_ha_fraction(f64x2 x, f64x2 n) {
  constexpr auto kStep = halved(kDoublePiIn2);
  const f64x2 r = subtract_multiple(x, n, kStep), z = r * r;
  return {r + (-0x1.8867706ed6612p-4 * r) * z,
          horner(z, 0x1.3e66ea6aa37f2p-7, -0x1.b76f5e7f08c11p-2, 1)};
}

Fraction<f32x4> float_la_fraction(f32x4 x, f32x4 n) {
  constexpr auto kStep = halved(kFloatPiIn4);
  const f32x4 r = subtract_multiple(x, n, kStep), z = r * r;
  return {r * horner(z, -0x1.886768p-4f, 0x1.fffff8p-1f),
          horner(z, 0x1.3e66d6p-7f, -0x1.b76f56p-2f, 0x1.fffff8p-1f)};
}

// Degree 7 over 6.
Fraction<f64x2> double_la_fraction(f64x2 x, f64x2 n) {
  constexpr std::array kStep{0x1.921fb5444p+0, 0x1.68c234c4cp-39, 0x1.98a2e03707345p-77};
  const f64x2 r = subtract_multiple(x, n, kStep), z = r * r;
  return {
      r + r * (z * horner(z, -0x1.f637dce2a38p-18, 0x1.6fc6fdce5d301p-9, -0x1.06b97be36d389p-3)),
      horner(z, -0x1.b525b03bc92a6p-13, 0x1.7e7b68ac28a56p-6, -0x1.d8b213470beeep-2, 1)};
}

// Degree 5 over 4. The constant terms differ by 2.2e-11, which shows in tiny arguments.
Fraction<f64x2> double_ep_fraction(f64x2 x, f64x2 n) {
  constexpr auto kStep = halved(kDoublePiIn3);
  const f64x2 r = subtract_multiple(x, n, kStep), z = r * r;
  return {r * horner(z, 0x1.45c936ed9193ap-10, -0x1.079ff5bf6a4dfp-3, 0x1.27e949512aa02p+0),
          horner(z, 0x1.2e825cc67d22p-6, -0x1.072e2e400ec37p-1, 0x1.27e949510e8dep+0)};
}

// ---- Moderate arguments ----

template <auto kFraction, class V>
V tan_by_fraction(V x) {
  const auto [n, parity] = nearest_multiple(abs(x), 2 * kInvPi<V>);
  return xor_sign(flip(quotient(kFraction(abs(x), n), sign_mask(parity)), parity), x);
}

f32x4 tan_in_double(f32x4 x) {
  const auto [n, parity] = nearest_multiple(abs(x), 2 * kInvPi<float>);
  const Halves<f64x2> a = widen(abs(x)), multiple = widen(n);
  const i32x4 odd = sign_mask(parity);
  const f64x2 low = quotient(float_ha_fraction(a.low, multiple.low),
                             i64x2(__builtin_shufflevector(odd, odd, 0, 0, 1, 1)));
  const f64x2 high = quotient(float_ha_fraction(a.high, multiple.high),
                              i64x2(__builtin_shufflevector(odd, odd, 2, 2, 3, 3)));
  return xor_sign(flip(narrow(low, high), parity), x);
}

f64x2 tan_by_nodes(f64x2 x) {
  const auto [node, r] = reduce_to_node(abs(x));
  return xor_sign(tan_from_node<Refinement::kProduct>(tan_node(node), fast_two_sum(r.hi, r.lo)), x);
}

// ---- Large arguments ----

template <class V>
V large_ha(V x) {
  constexpr Refinement kRefinement = by_precision<V>(Refinement::kSum, Refinement::kProduct);
  const auto [node, r] = reduce_large(abs(x));
  return xor_sign(tan_from_node<kRefinement>(tan_node(node), r), x);
}

f32x4 large_float_la(f32x4 x) {
  const auto [node, r] = reduce_large(abs(x));
  return xor_sign(tan_from_node<Refinement::kProduct>(tan_node(node), {r.hi + r.lo, f32x4{}}), x);
}

// 1/d to double precision: y·(1 + e + e² + e³ + e⁴), for the processor's estimate y = (1 - e)/d.
f64x2 refined_reciprocal(f64x2 d) {
  const f64x2 y = short_reciprocal(d);
  const auto [head, tail] = split_by_mask(d, kHeadMask<double>);
  const f64x2 e = (1 - head * y) - tail * y;
  return y + (e + e * e) * (y + (e * e) * y);
}

// Without the low parts. It reduces the signed x, and the rows at ±π/4 are not mirror images, so
// there tan(-x) and -tan(x) may differ in their last bits.
f64x2 large_double_la(f64x2 x) {
  const NodeAngle<f64x2> angle = reduce_large(x);
  const TanNode<f64x2> node = tan_node(angle.node);
  const f64x2 r = angle.r.hi + angle.r.lo;
  return plain_tan_from_node(node, r, refined_reciprocal(node.pole_hi - r));
}

using FloatLA =
    WithBlocks<TrigKernel<tan_by_fraction<float_la_fraction, f32x4>, kFloatLimitLA, large_float_la>,
               16>;
using FloatHA = WithBlocks<TrigKernel<tan_in_double, kFloatReductionLimit, large_ha<f32x4>>, 16>;

using DoubleLA = WithBlocks<
    TrigKernel<tan_by_fraction<double_la_fraction, f64x2>, kDoubleTanLimit, large_double_la>, 8>;
// Four registers at once, two of its short blocks, would move 206 values through the stack in the
// loop.
using DoubleHA = WithRegistersAtOnce<
    WithBlocks<TrigKernel<tan_by_nodes, kNodeReductionLimit, large_ha<f64x2>>, 4>, 2>;
using DoubleEP = WithBlocks<
    TrigKernel<tan_by_fraction<double_ep_fraction, f64x2>, kDoubleTanLimit, large_double_la>, 8>;

}  // namespace

ZEB_VM_FUNCTION(s, Tan, FloatLA, FloatHA, FloatLA, 9.785f, 15.86f, 9.785f)
ZEB_VM_FUNCTION(d, Tan, DoubleLA, DoubleHA, DoubleEP, 22.644f, 57.448f, 20.258f)

}  // namespace zeb::vm
