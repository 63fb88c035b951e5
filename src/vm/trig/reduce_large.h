// Reduction of an angle of any size to a table node and a remainder (Payne and Hanek).
//
// The significand of x times a window of the bits of 1/2π, chosen by the exponent, is the fraction
// of a turn in fixed point: the whole turns lie above the window's top and are never formed. Float
// and double run the same steps, on digits of half a lane.
#pragma once

#include "simd/gather.h"
#include "vm/tables/trig_reduction.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

namespace trig_detail {

// The fraction of a turn in |x|, in two words. It may be a few units short in its last place.
template <RealVector V>
HiLo<Bits<V>> turn_fraction(V x, const auto& windows) {
  using Word = Bits<V>;
  using Format = Ieee<Scalar<V>>;
  constexpr int kDigitBits = 4 * sizeof(Scalar<V>);
  const auto high = [](Word word) { return word >> kDigitBits; };
  const auto low = [](Word word) { return word & ((Bits<Scalar<V>>{1} << kDigitBits) - 1); };

  const Word m = (bits(x) & Format::kFractionMask) | Format::kHiddenBit;
  const auto [w0, w1, w2] = gather(windows, bits(abs(x)) >> Format::kFractionBits);
  const Word digit[] = {high(bits(w0)), bits(w0),       high(bits(w1)),
                        bits(w1),       high(bits(w2)), bits(w2)};

  // The high digit of m is short, so a column sum holds its whole product without overflow.
  const auto column = [&](int i, Word below) {
    return high(below) + low(multiply_low_halves(m, digit[i])) +
           multiply_low_halves(high(m), digit[i + 1]) + high(multiply_low_halves(m, digit[i + 1]));
  };
  const Word c3 = column(3, multiply_low_halves(high(m), digit[5]));
  const Word c2 = column(2, c3), c1 = column(1, c2), c0 = column(0, c1);
  return {(c0 << kDigitBits) + low(c1), (c2 << kDigitBits) + low(c3)};
}

// The fraction, given the sign of x, as the nearest node and a remainder in turns.
template <RealVector V>
NodeAngle<V> nearest_node(HiLo<Bits<V>> fraction, V x) {
  using T = Scalar<V>;
  constexpr int kField = Ieee<T>::kFractionBits, kSpare = 8 * sizeof(T) - kField;
  constexpr T kUlp = std::numeric_limits<T>::epsilon(),
              kNodeShifter = kShifter<T> / kNodesPerTurn<V>;

  // The two words are dealt out to three fraction fields, under exponents that scale them.
  const auto with_field = [&](T unit, Bits<V> field) {
    return or_sign(from_bits((field & Ieee<T>::kFractionMask) | bits(unit)), x);
  };
  const auto piece = [&](T unit, Bits<V> field) {
    return with_field(unit, field) - with_field(unit, Bits<V>{});
  };
  const V top = with_field(1, fraction.hi >> kSpare);  // with one whole turn too many
  const V middle = piece(kUlp, fraction.hi << (kField - kSpare) | fraction.lo >> 2 * kSpare);
  const V bottom = piece(kUlp * kUlp, fraction.lo << (kField - 2 * kSpare));

  const V shifted = top + kNodeShifter;
  const auto [hi, error] = fast_two_sum(top - (shifted - kNodeShifter), middle);
  return {bits(shifted) & (kNodesPerTurn<V> - 1), {hi, bottom + error}};
}

template <RealVector V>
HiLo<V> turns_to_radians(HiLo<V> turns) {
  constexpr auto kTwoPi = by_precision<V>(0x1.921fb6p+2f, 0x1.921fb54442d18p+2);
  constexpr auto kTwoPiHi = by_precision<V>(0x1.922p+2f, 0x1.921fb54p+2);
  constexpr auto kTwoPiLo = by_precision<V>(-0x1.2aeef4p-16f, 0x1.10b4611a62633p-28);

  const auto [head, tail] = split_by_mask(turns.hi, kHeadMask<V>);
  return fast_two_sum(head * kTwoPiHi,
                      (tail * kTwoPiHi + head * kTwoPiLo) + (turns.lo * kTwoPi + tail * kTwoPiLo));
}

template <RealVector V>
NodeAngle<V> reduce_by_windows(V x, const auto& windows) {
  const auto [node, turns] = nearest_node(turn_fraction(x, windows), x);
  return {node, turns_to_radians(turns)};
}

}  // namespace trig_detail

// Both take a signed x; -x gives the opposite node and remainder. An infinity or a NaN gives a
// valid node and a meaningless remainder.

// |r| <= π/256. The fraction of a turn has 64 bits, too few for tiny arguments.
inline NodeAngle<f32x4> zeb_arq_kernel_sSinCosReduceLarge(f32x4 x) {
  return trig_detail::reduce_by_windows(x, zeb_arq_kernel_sTwoOverPiBits);
}

// |r| <= π/512. Tiny arguments come back as they are.
inline NodeAngle<f64x2> zeb_arq_kernel_dTrigReduceVector(f64x2 x) {
  const auto [node, r] = trig_detail::reduce_by_windows(x, zeb_arq_kernel_dTrig_InvTwoPiBits);
  const i64x2 tiny = less_equal(abs(x), 0x1p-20);
  return {node, {select(tiny, x, r.hi), where(~tiny, r.lo)}};
}

template <RealVector V>
NodeAngle<V> reduce_large(V x) {
  if constexpr (kIsFloat<V>) {
    return zeb_arq_kernel_sSinCosReduceLarge(x);
  } else {
    return zeb_arq_kernel_dTrigReduceVector(x);
  }
}

}  // namespace zeb::vm
