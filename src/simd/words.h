// Operations on registers of 32-bit words, for integer recurrences.
#pragma once

#include "simd/convert.h"

namespace zeb {

// These need no alignment, and the memory may also be used as another type.
inline u32x4 load_words(const void* source) {
  return u32x4(_mm_loadu_si128(static_cast<const __m128i_u*>(source)));
}

inline void store_words(void* destination, u32x4 words) {
  _mm_storeu_si128(static_cast<__m128i_u*>(destination), __m128i(words));
}

// Keeps the compiler from merging the terms of x into a longer chain of the same operation.
inline u32x4 computed_apart(u32x4 x) {
  asm("" : "+x"(x));
  return x;
}

// r[i] = x[i] xor y[i] in ascending order; in one array, r may be four or more ahead of x and y.
inline void xor_words(u32* r, const u32* x, const u32* y, i32 n) {
  i64 i = 0;
#pragma GCC unroll 4
  for (; i + 4 <= n; i += 4) store_words(r + i, load_words(x + i) ^ load_words(y + i));
  for (; i < n; ++i) r[i] = x[i] ^ y[i];
}

inline u64x2 multiply_low_halves(u64x2 x, u32 factor) {
  return multiply_low_halves(x, splat<u64x2>(factor));
}

inline u32x4 low_halves(u64x2 first, u64x2 second) {
  return u32x4(even_lanes(f32x4(first), f32x4(second)));
}

inline u32x4 high_halves(u64x2 first, u64x2 second) {
  return u32x4(odd_lanes(f32x4(first), f32x4(second)));
}

// Words kFirst to kFirst + 3 of the eight.
template <int kFirst>
u32x4 words_from(u32x4 low, u32x4 high) {
  return u32x4(_mm_alignr_epi8(__m128i(high), __m128i(low), 4 * kFirst));
}

// Shifts of the register as one 128-bit number.
inline u32x4 shift_up_one_byte(u32x4 x) { return u32x4(_mm_slli_si128(__m128i(x), 1)); }
inline u32x4 shift_down_one_byte(u32x4 x) { return u32x4(_mm_srli_si128(__m128i(x), 1)); }

// Exact: each word becomes the end of the significand of 2^52, which is then taken away.
inline Halves<f64x2> to_doubles(u32x4 x) {
  const __m128i top = __m128i(splat<u32x4>(high_word(0x1p52)));
  return {f64x2(_mm_unpacklo_epi32(__m128i(x), top)) - 0x1p52,
          f64x2(_mm_unpackhi_epi32(__m128i(x), top)) - 0x1p52};
}

inline Halves<f64x2> to_doubles(i32x4 x) {
  return {to_double(x), to_double(__builtin_shufflevector(x, x, 2, 3, 2, 3))};
}

// Both parts convert exactly, so only their sum rounds.
inline f32x4 to_float(u32x4 x) { return to_float(i32x4(x >> 8)) * 256 + to_float(i32x4(x & 0xFF)); }

}  // namespace zeb
