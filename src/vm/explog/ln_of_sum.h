// ln(1 + y) without losing the low bits of a small y, for Log1p and the inverse hyperbolics.
//
// 1 + y is kept as hi + lo. hi is reduced like the argument of any logarithm, and lo, scaled by the
// same factor, joins the remainder.
#pragma once

#include "vm/explog/ln_series.h"

namespace zeb::vm {

// 1 + y for y > -1, where hi has only the bits of the rounded sum that are set in `pattern`.
template <RealVector V>
HiLo<V> one_plus(V y, Bits<V> pattern = ~Bits<V>{}) {
  const V larger = max(splat<V>(1), y), smaller = min(splat<V>(1), y);
  const V hi = from_bits(bits(larger + smaller) & pattern);
  return {hi, smaller + (larger - hi)};
}

// The bits of a number whose product with the c of a reduction is exact.
template <class V>
inline constexpr Bits<Scalar<V>> kShortEnough = by_precision<V>(0xFFFFFF00u, 0xFFFFFFFFFFFFFC00);

// 1 + y with a short hi.
template <RealVector V>
HiLo<V> short_one_plus(V y) {
  return one_plus(y, splat<Bits<V>>(kShortEnough<V>));
}

// The same, except that a tiny y leaves hi whole: c is then a power of two.
template <RealVector V>
HiLo<V> short_one_plus_unless_tiny(V y) {
  constexpr Scalar<V> kTiny = by_precision<V>(0x1p-12f, 0x1p-31);
  return one_plus(y, Bits<V>(less(abs(y), kTiny)) | kShortEnough<V>);
}

// The reduction of hi + lo, whose remainder comes in two parts.
template <RealVector V>
struct SumReduction : ReciprocalReduction<V> {
  V factor;  // near 1 / hi
  HiLo<V> r;

  explicit SumReduction(HiLo<V> sum) : ReciprocalReduction<V>(sum.hi) {
    // Less the exponent field of hi, this is the power of two that takes hi to m.
    constexpr auto kScaleBase = by_precision<V>(0x7B000000u, 0x7F40000000000000u);

    factor = from_bits(kScaleBase - (bits(sum.hi) & Ieee<Scalar<V>>::kExponentMask)) * this->c;
    r = fast_two_sum(this->rough_remainder(), sum.lo * factor);
  }

  // ln(hi + lo) in two parts, for a function that multiplies it by a constant in two parts.
  HiLo<V> ln_ha_in_parts() const {
    return compensated_parts(coarse_ln(*this), r.hi, r.lo + ln_tail(r.hi));
  }

  V ln_ha() const {
    const auto [hi, lo] = ln_ha_in_parts();
    return hi + lo;
  }

  // These two are for doubles.
  V ln_la() const { return folded_ln(*this, r.hi + ln_tail(r.hi)); }

  V ln_ep() const {
    return (this->folded_exponent() * kLn2<double> + (this->look_up(ArqDLogTable) + r.hi)) +
           rough_ln_tail(r.hi);
  }
};

// In single precision LA and EP need no table. The series runs from the highest degree down to f².
inline constexpr float kCentredSumLA[] = {
    0x1.1b09dap-3f, -0x1.35b3c6p-3f, 0x1.1f9624p-3f, -0x1.515a6ep-3f,
    0x1.99c32p-3f,  -0x1.000b1cp-2f, 0x1.555528p-2f, -0.5f};

inline CentredReduction reduce_centred(HiLo<f32x4> sum) {
  CentredReduction reduced(sum.hi);
  const u32x4 scale = Ieee<float>::kOne - (u32x4(reduced.exponent) << Ieee<float>::kFractionBits);
  reduced.f += sum.lo * from_bits(scale);
  return reduced;
}

}  // namespace zeb::vm
