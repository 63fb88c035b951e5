// Reciprocals from the processor's single-precision estimate.
#pragma once

#include "simd/convert.h"

namespace zeb::vm {

// One Newton step: about 22 bits, for normal |d| below 2^126.
inline f32x4 quick_reciprocal(f32x4 d) {
  const f32x4 y = reciprocal_estimate(d);
  return (y + y) - y * (y * d);
}

// 1/d to 11 bits, for normal |d| below 2^1022. The estimate is taken of the top 20 fraction bits as
// a float in [1, 2), and the exponent is negated in integers.
inline f64x2 reciprocal_seed(f64x2 d) {
  constexpr u32 kRebias = (2 * Ieee<double>::kBias - Ieee<float>::kBias) << 20;
  constexpr u32 kSignAndExponent = 0xFFF00000;
  const u32x4 high = high_word(d);
  const f32x4 m = from_bits((high << 3 & Ieee<float>::kFractionMask) | Ieee<float>::kOne);
  return from_words((bits(reciprocal_estimate(m)) >> 3) + kRebias - (high & kSignAndExponent));
}

// y·(1 + e + e²) with e = 1 - d·y: about 34 bits.
inline f64x2 quick_reciprocal(f64x2 d) {
  const f64x2 y = reciprocal_seed(d);
  const f64x2 e = 1.0 - d * y;
  return (e * e + e) * y + y;
}

// y·(1 + e + e² + e³ + e⁴): within the roundings of full precision.
inline f64x2 refined_reciprocal(f64x2 d) {
  const f64x2 y = reciprocal_seed(d);
  const f64x2 e = 1.0 - d * y;
  return y + (e + ((e * e + e) * e + e) * e) * y;
}

}  // namespace zeb::vm
