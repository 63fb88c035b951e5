// From 32-bit words to reals on the caller's interval. The generators differ in how they read a
// word and in the precision in which they work, and every such difference shows in the last bits.
#pragma once

#include "rng/generators/generator.h"
#include "simd/words.h"

namespace zeb::rng {

inline constexpr float kWordUnit = 0x1p-32f;

// word · scale + offset in the precision of Work, with the words read as u32x4 or as i32x4.
template <class Work, class Reading>
struct Scaling {
  Work scale, offset;

  template <class T>
  void operator()(u32x4 words, T* r) const {
    if constexpr (kIsFloat<Work>) {
      store(r, to_float(Reading(words)) * scale + offset);
    } else if constexpr (const auto [low, high] = to_doubles(Reading(words)); kIsFloat<T>) {
      store(r, narrow(low * scale + offset, high * scale + offset));
    } else {
      store(r, low * scale + offset);
      store(r + 2, high * scale + offset);
    }
  }
};

// The word 0 gives a, and each further one adds `unit` of the interval.
template <class Work, class Reading = u32x4>
Scaling<Work, Reading> from_lower_end(Work a, Work b, Work unit = kWordUnit) {
  return {(b - a) * unit, a};
}

// The words are signed, and 0 gives the middle of the interval.
template <class Work>
Scaling<Work, i32x4> about_midpoint(Work a, Work b) {
  return {(b - a) * kWordUnit, (a + b) * Work(0.5)};
}

// r[i] from words[i] in ascending order, by convert(four words, their four results).
template <class T>
void convert_words(const u32* words, i32 n, T* r, auto convert) {
  i64 i = 0;
#pragma GCC unroll 2
  for (; i + 4 <= n; i += 4) convert(load_words(words + i), r + i);
  if (i >= n) return;
  u32 last_words[4] = {};
  T last[4];
  std::memcpy(last_words, words + i, (n - i) * sizeof(u32));
  convert(load_words(last_words), last);
  std::memcpy(r + i, last, (n - i) * sizeof(T));
}

// Where n words can wait in the array of their results: at its end, so that no result lands on a
// word that is yet to be read.
template <class T>
u32* staging_area(T* r, i32 n) {
  return reinterpret_cast<u32*>(r) + (sizeof(T) > sizeof(u32) ? std::max(n, 0) : 0);
}

// The generator's next n integers, scaled.
template <class T>
QlxStatus scale_integers(auto& generator, i32 n, T* r, auto scaling) {
  u32* words = staging_area(r, n);
  const QlxStatus status = status_of([&] { return generator.integers(n, words); });
  if (status == QLX_OK) convert_words(words, n, r, scaling);
  return status;
}

}  // namespace zeb::rng
