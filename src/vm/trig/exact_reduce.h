// Reduction of angles in degrees and in half turns. A turn is a whole number of either unit, so
// every remainder is exact; only its conversion to radians rounds.
#pragma once

#include "simd/integer.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

template <class T>
struct AngleUnit {
  T half_turn, inverse_half_turn;
  T radians;              // of one unit
  HiLo<T> split_radians;  // with a head short enough to multiply that of a remainder exactly
};

template <class V>
inline constexpr auto kDegrees = by_precision<V>(
    AngleUnit<float>{180, 1.0f / 180, 0x1.1df46ap-6f, {0x1.1ep-6f, -0x1.72bb5ap-19f}},
    AngleUnit<double>{
        180, 1.0 / 180, 0x1.1df46a2529d39p-6, {0x1.1df46ap-6, 0x1.294e9c8ae0ec6p-33}});

template <class V>
inline constexpr auto kHalfTurns = by_precision<V>(
    AngleUnit<float>{1, 1, 0x1.921fb6p+1f, {0x1.922p+1f, -0x1.2aeef4p-17f}},
    AngleUnit<double>{1, 1, 0x1.921fb54442d18p+1, {0x1.921fb58p+1, -0x1.dde973dcb3b3ap-26}});

// Below these the low part of an angle in radians would underflow.
template <class V>
inline constexpr Scalar<V> kTinyDegrees = by_precision<V>(0x1p-97f, 0x1p-964);
template <class V>
inline constexpr Scalar<V> kTinyHalfTurns = by_precision<V>(0x1p-103f, 0x1p-970);

// r in radians, to about twice its precision.
template <RealVector V>
HiLo<V> to_radians(V r, AngleUnit<Scalar<V>> unit) {
  const auto [head, tail] = split_by_mask(r, by_precision<V>(~u32{0xFFF}, ~u64{0x3FFFFFF}));
  return fast_two_sum(head * unit.split_radians.hi,
                      head * unit.split_radians.lo + tail * unit.radians);
}

// The nearest multiple of a power of two, for |x| up to 2^22 steps in float or 2^51 in double.
template <RealVector V>
V round_to_step(V x, Scalar<V> step) {
  const Scalar<V> shifter = kShifter<Scalar<V>> * step;
  return (x + shifter) - shifter;
}

// ---- Large arguments ----

// nearest_node_in_degrees is exact up to here.
template <class V>
inline constexpr Scalar<V> kDegreeLimit = by_precision<V>(0x1p38f, 0x1p67);

// A number below kDegreeLimit with the same remainder modulo 360, for an a >= kDegreeLimit / 2^12.
// Such numbers are multiples of 8, and 2^12 ≡ 1 (mod 45), so only the exponent modulo 12 counts.
template <RealVector V>
V fold_exponent(V a) {
  constexpr int kShift = Ieee<Scalar<V>>::kFractionBits;
  constexpr auto kBase = bits(kDegreeLimit<V> / 0x1p12f) >> kShift;
  const Bits<V> dozens = third_of_small(((bits(a) >> kShift) - kBase) >> 2);
  return from_bits(bits(a) - (12 * dozens << kShift));
}

// From here on every number is a whole number of full turns, and without_whole_turns gives 0.
template <class V>
inline constexpr Scalar<V> kOnlyWholeTurnsFrom = by_precision<V>(0x1p31f, 0x1p59);

// x half turns less a multiple of 512 (float) or 256 (double); the result may have either sign.
template <RealVector V>
V without_whole_turns(V x) {
  constexpr Scalar<V> kBound = kOnlyWholeTurnsFrom<V>;
  const V shifter = where(less(abs(x), kBound), splat<V>(3 * kBound));
  return x - ((x + shifter) - shifter);
}

// ---- To the nearest node of a table ----

// The angle node·(a turn)/kNodesPerTurn + rest. Only the low bits of `node` count.
template <class V>
struct NodeAndRest {
  Bits<V> node;
  V rest;
};

// For |x| <= kDegreeLimit. Whole turns go first, so many at a time that their product is exact.
template <RealVector V, class T = Scalar<V>>
NodeAndRest<V> nearest_node_in_degrees(V x) {
  constexpr T kTurn = 360, kNodes = kNodesPerTurn<V>;
  const V angle = x - round_to_step(x * (1 / kTurn), by_precision<V>(2048, 4096)) * kTurn;
  const V shifted = angle * (kNodes / kTurn) + kShifter<T>;
  const V n = shifted - kShifter<T>;
  return {bits(shifted), angle - n * (kTurn / kNodes)};
}

// nearest_node_in_half_turns is exact up to here, in double.
inline constexpr double kHalfTurnLimit = 0x1p43;

template <RealVector V, class T = Scalar<V>>
NodeAndRest<V> nearest_node_in_half_turns(V x) {
  constexpr T kStep = T{2} / kNodesPerTurn<V>;
  return {bits(x + kShifter<T> * kStep), x - round_to_step(x, kStep)};
}

template <RealVector V>
NodeAngle<V> to_radians(NodeAndRest<V> angle, AngleUnit<Scalar<V>> unit) {
  return {angle.node, to_radians(angle.rest, unit)};
}

}  // namespace zeb::vm
