// Tests on encodings. They raise no flag, and see subnormals whatever the flush mode.
//
// The top word of a float is all of it; that of a double is its upper 32 bits.
#pragma once

#include "simd/lanes.h"

namespace zeb {

// The top word, in every 32 bits of its lane, so that comparing it gives a whole lane mask.
inline i32x4 top_word(f32x4 x) { return i32x4(x); }
inline i32x4 top_word(f64x2 x) { return i32x4(_mm_shuffle_epi32(__m128i(x), 0xF5)); }

template <RealVector V>
i32x4 top_magnitude(V x) {
  return top_word(x) & 0x7FFFFFFF;
}

// The top word of a constant.
template <std::floating_point T>
constexpr i32 top_word(T x) {
  return static_cast<i32>(bits(x) >> (8 * sizeof(T) - 32));
}

// Lanes in which the top word of |x| is above, or below, `word`.
template <RealVector V>
Mask<V> magnitude_above(V x, i32 word) {
  return Mask<V>(top_magnitude(x) > word);
}

template <RealVector V>
Mask<V> magnitude_below(V x, i32 word) {
  return Mask<V>(top_magnitude(x) < word);
}

// Lanes whose top word, taken as unsigned, lies outside [low, high]. One addition moves the range
// to the bottom of the signed integers, so that one comparison tests both ends.
template <RealVector V>
Mask<V> top_word_outside(V x, u32 low, u32 high) {
  const u32 offset = 0x80000000 - low;
  return Mask<V>(i32x4(u32x4(top_word(x)) + offset) > static_cast<i32>(high + offset));
}

template <RealVector V>
Mask<V> magnitude_outside(V x, u32 low, u32 high) {
  return top_word_outside(abs(x), low, high);
}

template <RealVector V>
Mask<V> sign_mask(V x) {
  return Mask<V>(top_word(x) >> 31);
}

template <RealVector V>
Mask<V> not_finite(V x) {
  return magnitude_above(x, top_word(kInfinity<Scalar<V>>) - 1);
}

// Zeros, subnormals, infinities and NaNs.
template <RealVector V>
Mask<V> not_normal(V x) {
  using T = Scalar<V>;
  return magnitude_outside(x, top_word(std::numeric_limits<T>::min()), top_word(kInfinity<T>) - 1);
}

// The lanes of not_normal(x) in their top bits only, which is all that a kernel's lane test reads,
// in fewer instructions; the other bits of a double lane are left as they fall. Shifted left by
// one, the sign drops out and the exponent field e reaches the top. Adding one to the field maps
// e = 0 to 1 and the all-ones field to 0, past the top, and every normal field to 2 or more, so
// that the lane is special just where the field is now below 2. Adding the sign bit too turns that
// unsigned comparison into the signed one that the top words allow.
template <RealVector V>
Mask<V> not_normal_in_top_bits(V x) {
  using Format = Ieee<Scalar<V>>;
  constexpr Bits<Scalar<V>> kFieldOne = Format::kHiddenBit << 1;
  const Bits<V> raised = (bits(x) << 1) + (kFieldOne + Format::kSignBit);
  constexpr i32 kLimit = top_word(from_bits((2 * kFieldOne) ^ Format::kSignBit));
  return Mask<V>(i32x4(raised) < kLimit);
}

inline i32x4 same_bits(f32x4 x, f32x4 y) { return bits(x) == bits(y); }
inline i64x2 same_bits(f64x2 x, f64x2 y) {
  const i32x4 words = i32x4(x) == i32x4(y);
  return i64x2(words & i32x4(_mm_shuffle_epi32(__m128i(words), 0xB1)));
}

// ---- One element ----

template <std::floating_point T>
constexpr int exponent_field(T x) {
  return bits(abs(x)) >> Ieee<T>::kFractionBits;
}

template <std::floating_point T>
constexpr bool sign_bit(T x) {
  return signed_bits(x) < 0;
}

template <std::floating_point T>
constexpr bool is_zero(T x) {
  return bits(abs(x)) == 0;
}

template <std::floating_point T>
constexpr bool is_finite(T x) {
  return bits(abs(x)) < Ieee<T>::kExponentMask;
}

template <std::floating_point T>
constexpr bool is_normal(T x) {
  return is_finite(x) && exponent_field(x) != 0;
}

template <std::floating_point T>
constexpr bool is_infinite(T x) {
  return bits(abs(x)) == Ieee<T>::kExponentMask;
}

template <std::floating_point T>
constexpr bool is_nan(T x) {
  return bits(abs(x)) > Ieee<T>::kExponentMask;
}

// 2^e, for e in the normal range.
template <std::floating_point T>
constexpr T power_of_two(int e) {
  return from_bits(static_cast<Bits<T>>(e + Ieee<T>::kBias) << Ieee<T>::kFractionBits);
}

}  // namespace zeb
