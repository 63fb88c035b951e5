// From reals to the counts that the discrete distributions deliver.
#pragma once

#include "rng/dist/arrays.h"
#include "rng/generators/scaling.h"

namespace zeb::rng {

inline constexpr i32 kLargestCount = std::numeric_limits<i32>::max();

// The largest float below 2^31, where counts of float candidates stop.
inline constexpr i32 kLargestFloatCount = 0x7fffff80;

// The integer part of x, brought into [0, 2^31 - 1].
inline i32 to_count(double x) {
  return x < kLargestCount ? static_cast<i32>(std::max(x, 0.0)) : kLargestCount;
}

inline i32x4 to_counts(f32x4 x) {
  return truncate_to_int(max(x, f32x4{})) ^ greater_equal(x, 0x1p31f);
}

// The integer part of x, still as a real. |x| < 2^63.
template <class T>
T integer_part(T x) {
  return static_cast<T>(static_cast<i64>(x));
}

// For parameters that leave nothing to chance.
inline QlxStatus fill_counts(i64 n, i32* r, i32 value) {
  std::fill_n(r, n, value);
  return QLX_OK;
}

// The array of results, to hold floats until they are converted. Only the generators, the kernels
// and the two functions below may touch it as such.
inline float* as_floats(i32* r) { return reinterpret_cast<float*>(r); }

inline float float_at(const i32* r, i64 i) { return from_bits(r[i]); }

// r[i] from x[i], by convert(four floats). x may be as_floats(r).
void convert_floats(i32 n, const float* x, i32* r, auto convert) {
  convert_words(reinterpret_cast<const u32*>(x), n, r, [=](u32x4 words, i32* results) {
    store_words(results, u32x4(convert(from_bits(words))));
  });
}

}  // namespace zeb::rng
