// Reduction of moderate angles by a multiple of a step that is given in parts (Cody and Waite).
// The leading parts are short enough for their products with the multiple to be exact.
#pragma once

#include <array>

#include "simd/double_double.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"

namespace zeb::vm {

template <class V>
inline constexpr Scalar<V> kInvPi = by_precision<V>(0x1.45f306p-2f, 0x1.45f306dc9c883p-2);
template <class V>
inline constexpr Scalar<V> kHalfPi = by_precision<V>(0x1.921fb6p+0f, 0x1.921fb54442d18p+0);

// Keeps the leading half of a significand, 12 or 26 bits, so that two such heads multiply exactly.
template <class V>
inline constexpr Bits<Scalar<V>> kHeadMask = by_precision<V>(~u32{0xFFF}, ~u64{0x7FFFFFF});

// x, negated in the lanes where `sign`, a zero, is negative.
template <Real V>
V flip(V x, V sign) {
  return from_bits(bits(x) ^ bits(sign));
}

template <class V>
struct Multiple {
  V n;
  V parity;  // -0 for an odd n, else +0
};

template <Real V>
Multiple<V> nearest_multiple(V x, Scalar<V> inverse_step) {
  const V shifted = x * inverse_step + kShifter<Scalar<V>>;
  return {shifted - kShifter<Scalar<V>>, from_bits(bits(shifted) << (8 * sizeof(Scalar<V>) - 1))};
}

// x - n·step, the largest part first.
template <Real V, size_t kParts>
V subtract_multiple(V x, V n, const std::array<Scalar<V>, kParts>& step) {
  unrolled<kParts>([&](int part) { x -= n * step[part]; });
  return x;
}

// The tables of sines and of tangents have this many nodes in a full turn.
template <class V>
inline constexpr u32 kNodesPerTurn = by_precision<V>(256, 512);

// The angle node·2π/kNodesPerTurn + r. Only the low bits of `node` count; readers mask it.
template <class V>
struct NodeAngle {
  Bits<V> node;
  HiLo<V> r;
};

// The last node at which the first product of reduce_to_node is exact, about 65536.0035.
inline constexpr double kNodeReductionLimit = 0x1.000000e4db24cp+16;

// x less n·step, the step in three parts, where the low bits of `shifted` hold the integer n as
// x · inverse_step + kShifter rounds it. r.lo is small, but may exceed half an ulp of r.hi.
template <Real V>
NodeAngle<V> reduce_shifted(V x, V shifted, const double (&step)[3]) {
  const V n = shifted - kShifter<double>;
  const V rough = x - n * step[0];
  const V hi = rough - n * step[1];
  return {bits(shifted), {hi, ((rough - hi) - n * step[1]) - n * step[2]}};
}

// x less the nearest multiple n of a step in three parts, with n in the low bits of the node.
template <Real V>
NodeAngle<V> reduce_by_step(V x, double inverse_step, const double (&step)[3]) {
  return reduce_shifted(x, x * inverse_step + kShifter<double>, step);
}

// For |x| <= kNodeReductionLimit.
inline NodeAngle<f64x2> reduce_to_node(f64x2 x) {
  constexpr double kInvStep = 0x1.45f306dc9c883p+6;  // 256/π
  constexpr double kStep[] = {0x1.921fb544p-7, 0x1.0b4611a6p-41, 0x1.3198a2e037073p-76};
  return reduce_by_step(x, kInvStep, kStep);
}

}  // namespace zeb::vm
