// The intervals of |x| in which the kernels of Tanh take one polynomial each.
#pragma once

#include <iterator>

#include "simd/classify.h"
#include "simd/lanes.h"
#include "vm/tables/tanh_table.h"

namespace zeb::vm {

// Intervals that are told apart by the exponent and kBits bits of the fraction. Row 1 begins at
// kFirst and the last row at kLast; row 0 takes all that lies below kFirst, and the last row all
// from kLast on. From kHugeFrom on (the last binade but for its first interval, the infinities and
// NaN) the special routine takes over.
template <auto& kTable, auto kFirstRow, int kBits>
struct Intervals {
  using T = decltype(kFirstRow);
  static constexpr int kShift = by_precision<T>(23, 20) - kBits;
  static constexpr i32 kRowZero = (top_word(kFirstRow) >> kShift) - 1;

  static constexpr T from_top_word(i32 word) {
    return from_bits(Bits<T>(u32(word)) << (8 * sizeof(T) - 32));
  }
  static constexpr T kFirst = kFirstRow;
  static constexpr T kLast = from_top_word(i32(kRowZero + std::size(kTable) - 1) << kShift);
  static constexpr T kHugeFrom =
      from_top_word(top_word(power_of_two<T>(Ieee<T>::kBias)) + (1 << kShift));

  // From the top words of x.
  static u32x4 row(u32x4 words) {
    return u32x4(
        clamp_short(i32x4(words << 1 >> (kShift + 1)) - kRowZero, 0, std::size(kTable) - 1));
  }

  static Mask<Vec<T>> is_huge(Vec<T> x) { return magnitude_above(x, top_word(kHugeFrom) - 1); }
};

using DoubleTanhIntervals = Intervals<ArqTanhPolyTable, 0.125, 3>;

// Below this double HA leaves |x| to the special routine.
inline constexpr double kDoubleTanhHATiny = 0x1p-512;

}  // namespace zeb::vm
