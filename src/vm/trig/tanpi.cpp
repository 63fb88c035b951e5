// Tanpi. With |x| = n/2 + r and a fraction p/q ≈ tan πr, tan π|x| is p/q for an even n and -q/p for
// an odd one. HA reduces x, with its sign, to the nearest node of a table instead.
//
// Largest errors in ulp, and where the sweep found them:
//   sTanpi HA 0.97 at (0x1.45444ep-126)
//   sTanpi LA 3.48 at (0x1.fa6b02p-3)
//   sTanpi EP 13.6 bits at (0x1.68df9cp-2)
//   dTanpi HA 0.75 at (-0x0.31aeafc9e057cp-1022)
//   dTanpi LA 3.97 at (0x1.8ffffff0fd202p+2)
//   dTanpi EP 31.6 bits at (0x1.45f306dc16d46p-18)
#include "vm/trig/exact_tan.h"
#include "vm/trig/half_turn_kernel.h"
#include "vm/trig/tan_fraction.h"

namespace zeb::vm {
namespace {

// ---- Minimax fractions for tan πr, |r| <= 1/4 ----

// Degree 3 over 4.
Fraction<f32x4> float_la_fraction(f32x4 r) {
  return {r * horner(r * r, -0x1.7c37ep+1f, 0x1.921faep+1f),
          horner(r * r, 0x1.e49ce2p-1f, -0x1.0f10c8p+2f, 0x1.fffff8p-1f)};
}

// Degree 3 over 2.
Fraction<f32x4> float_ep_fraction(f32x4 r) {
  return {r * horner(r * r, -0x1.135334p+1f, 0x1.921facp+1f), horner(r * r, -0x1.fc543cp+1f, 1.0f)};
}

// Degree 7 over 8.
Fraction<f64x2> double_la_fraction(f64x2 r) {
  return {r * horner(r * r, -0x1.bb103d68ee571p-5, 0x1.0c8580fa6b9b9p+0, -0x1.08bb113b2d25ap+2,
                     0x1.921fb54442d18p+1),
          horner(r * r, 0x1.3727e6e36b82fp-8, -0x1.336a7eaff7f8ep-2, 0x1.401cce5f3a97bp+1,
                 -0x1.26d16675186p+2, 1)};
}

// Degree 5 over 4.
Fraction<f64x2> double_ep_fraction(f64x2 r) {
  return {r * horner(r * r, 0x1.53574825d38ep-2, -0x1.ba6a41a1305ecp+1, 0x1.921fb54546c23p+1),
          horner(r * r, 0x1.8f71db651327fp+0, -0x1.18f6cf4345389p+2, 1)};
}

// ---- The kernels ----

template <auto kFraction, class V, class T = Scalar<V>>
V tanpi_by_fraction(V a, V x) {
  constexpr int kToSignBit = 8 * sizeof(T) - 1;
  const Bits<V> n = bits(a + kShifter<T> / 2);
  const V odd = from_bits(n << kToSignBit), second_half = from_bits(n << (kToSignBit - 1));
  const V r = a - round_to_step(a, 0.5f);
  const V tan = quotient(kFraction(r), sign_mask(odd));
  // At a zero or a pole that is +0 or +∞, which is negated in the second half of a turn.
  return xor_sign(tan, flip(select(equal(r, 0), second_half, odd), x));
}

template <class T, class V = Vec<T>>
struct TanpiHA : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(8, 4);

  static Lanes<V> compute(V x) {
    const auto [node, r] =
        to_radians(nearest_node_in_half_turns(without_whole_turns(x)), kHalfTurns<T>);
    const V tan = tan_from_node<Refinement::kProduct>(tan_node(node), r);
    return {with_zeros_and_poles(tan, node, r.hi, x),
            less(abs(x), kTinyHalfTurns<T>) | not_finite(x)};
  }

  static constexpr auto& special = half_turn_special<T>;
};

// Four registers of double HA's short blocks at once would move them through the stack some 300
// times in the loop. The float ones would too, yet four is the faster count for them.
using DoubleHA = WithRegistersAtOnce<TanpiHA<double>, 2>;

template <auto kFraction, class V, int kBlock, class T = Scalar<V>>
using ByFraction =
    WithBlocks<HalfTurnKernel<tanpi_by_fraction<kFraction, V>, kTanpiFractionLimit<T>>, kBlock>;

using FloatLA = ByFraction<float_la_fraction, f32x4, 16>;
using FloatEP = ByFraction<float_ep_fraction, f32x4, 16>;

using DoubleLA = ByFraction<double_la_fraction, f64x2, 8>;
using DoubleEP = ByFraction<double_ep_fraction, f64x2, 8>;

}  // namespace

ZEB_VM_FUNCTION(s, Tanpi, FloatLA, TanpiHA<float>, FloatEP, 8.597f, 37.649f, 8.166f)
ZEB_VM_FUNCTION(d, Tanpi, DoubleLA, DoubleHA, DoubleEP, 23.137f, 69.756f, 19.623f)

}  // namespace zeb::vm
