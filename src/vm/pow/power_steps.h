// What the vector paths and the special routines of the powers have in common.
#pragma once

#include <bit>

#include "simd/classify.h"
#include "simd/double_double.h"

namespace zeb::vm {

// log2 e cut to 23 or 9 bits. The tables' reciprocals carry this factor c, so that the remainder
// v = m · reciprocal - c is itself the leading term of log2(1 + v/c).
template <class T>
inline constexpr T kShortLog2E = by_precision<T>(0x1.71p+0f, 0x1.715474p+0);

// The bits of `word` from kShift up, rounded to a row of a table that has 2^n + 1 of them.
template <int kShift, class Row, size_t kRows>
auto nearest_row(const Row (&)[kRows], auto word) {
  static_assert(std::has_single_bit(kRows - 1));
  constexpr u32 kHalf = 1 << (kShift - 1), kMask = ((kRows - 1) << kShift) - kHalf;
  return ((word & kMask) + kHalf) >> kShift;
}

// y · log, where `halves` splits a number. The first part is exact.
template <Real V>
HiLo<V> times_exponent(HiLo<V> log, V y, auto halves) {
  const auto [log_hi, log_lo] = halves(log.hi);
  const auto [y_hi, y_lo] = halves(y);
  return {log_hi * y_hi, ((log_lo * y_lo + y_hi * log_lo) + log_hi * y_lo) + log.lo * y};
}

}  // namespace zeb::vm
