// Between precisions, between reals and integers, and between doubles and their 32-bit words.
//
// Integers that belong to a pair of doubles sit in lanes 0 and 1 of a four-lane register, where
// SSSE3 can compare, shift and convert them.
#pragma once

#include "simd/lanes.h"

namespace zeb {

// Four lanes in two registers.
template <class V>
struct Halves {
  V low, high;
};

inline Halves<f64x2> widen(f32x4 x) { return {_mm_cvtps_pd(x), _mm_cvtps_pd(_mm_movehl_ps(x, x))}; }

inline Halves<u64x2> widen(u32x4 x) {
  return {u64x2(_mm_unpacklo_epi32(__m128i(x), __m128i{})),
          u64x2(_mm_unpackhi_epi32(__m128i(x), __m128i{}))};
}

// Rounds to float; lanes 2 and 3 are zero.
inline f32x4 narrow(f64x2 x) { return _mm_cvtpd_ps(x); }
inline f32x4 narrow(f64x2 low, f64x2 high) { return low_pairs(narrow(low), narrow(high)); }

inline i32x4 narrow_mask(i64x2 low, i64x2 high) {
  return __builtin_shufflevector(i32x4(low), i32x4(high), 1, 3, 5, 7);
}

// f applied to four floats in double precision, each result rounded once.
f32x4 in_double(f32x4 x, auto f) {
  const auto [low, high] = widen(x);
  return narrow(f(low), f(high));
}

// The single-precision estimates, of doubles that are first rounded to float.
inline f64x2 reciprocal_estimate(f64x2 x) { return _mm_cvtps_pd(reciprocal_estimate(narrow(x))); }
inline f64x2 inverse_root_estimate(f64x2 x) {
  return _mm_cvtps_pd(inverse_root_estimate(narrow(x)));
}

inline f32x4 to_float(i32x4 n) { return _mm_cvtepi32_ps(__m128i(n)); }
inline f64x2 to_double(i32x4 n) { return _mm_cvtepi32_pd(__m128i(n)); }

// Toward zero. What does not fit becomes 0x80000000.
inline i32x4 truncate_to_int(f32x4 x) { return i32x4(_mm_cvttps_epi32(x)); }
inline i32x4 truncate_to_int(f64x2 x) { return i32x4(_mm_cvttpd_epi32(x)); }

constexpr u32 high_word(double x) { return bits(x) >> 32; }
constexpr u32 low_word(double x) { return static_cast<u32>(bits(x)); }
constexpr double from_words(u32 high, u32 low = 0) { return from_bits(u64{high} << 32 | low); }

// Lanes 2 and 3 repeat lanes 0 and 1.
inline u32x4 high_word(f64x2 x) { return u32x4(_mm_shuffle_epi32(__m128i(x), 0xDD)); }
inline u32x4 low_word(f64x2 x) { return u32x4(_mm_shuffle_epi32(__m128i(x), 0x88)); }
inline f64x2 from_words(u32x4 high, u32x4 low = u32x4{}) {
  return f64x2(_mm_unpacklo_epi32(__m128i(low), __m128i(high)));
}

}  // namespace zeb
