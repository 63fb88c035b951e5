// The vector path of the inverse error functions and the normal quantile. Each is a product
// w · F(y), where y = 1 - |w| and F(y) = erfcinv(y) / (1 - y), or √2 times that. F grows so slowly
// that polynomials on a few pieces of each binade of y need no logarithm or root.
//
// Row 0 of a table serves y = 1, and the others follow as y falls to 2^-24 (float) or 2^-53. A row
// holds c0, c1, ... of a polynomial in t, the offset of y from the middle of its piece in units of
// its binade. In the high-accuracy tables c0 and c1 are tails, and their heads end the row.
#pragma once

#include "simd/double_double.h"
#include "simd/gather.h"
#include "simd/polynomial.h"
#include "simd/unrolled.h"

namespace zeb::vm {

// kNegated stands for the table with every sign changed. Negating the result instead would turn a
// directed rounding around.
template <const auto& kTable, bool kNegated = false>
class InversePieces {
 public:
  using T = std::remove_cvref_t<decltype(kTable[0][0])>;
  using V = Vec<T>;

  // x · F(y), where y is 1 - |x| rounded. Lanes marked `special` read row 0 and give rubbish.
  static V times(V x, V y, Mask<V> special) {
    const auto [c, t] = find(y, special);
    if constexpr (kHasHeads) {
      const V rounding_error = (T{1} - y) - abs(x);
      const V inverse_binade = from_bits(2 * Ieee<T>::kOne - (bits(y) & Ieee<T>::kOne));
      return product(split_value(c, t, rounding_error * inverse_binade + t), x, split(x));
    } else {
      return horner_ascending<kColumns>(t, c) * x;
    }
  }

  // (x - 1) · F(min(x, 2 - x)), likewise. Here y is exact, and x - 1 is what may be rounded.
  static V around_one(V x, Mask<V> special) {
    const auto [c, t] = find(min(x, T{2} - x), special);
    const V w = x - T{1};
    if constexpr (kHasHeads) {
      const V w_hi = split(w).hi;
      return product(split_value(c, t, t), w, {w_hi, x - (w_hi + T{1})});
    } else {
      return horner_ascending<kColumns>(t, c) * w;
    }
  }

 private:
  static constexpr int kColumns = std::size(kTable[0]);
  static constexpr bool kHasHeads = kColumns == by_precision<T>(8, 17);
  static constexpr int kPerBinade = (std::size(kTable) - 1) / std::numeric_limits<T>::digits;

  using Row = std::array<V, kColumns>;
  struct Piece {
    Row c;
    V t;
  };

  [[gnu::always_inline]] static Piece find(V y, Mask<V> special) {
    constexpr Bits<T> kPieceWidth = Ieee<T>::kHiddenBit / kPerBinade;
    constexpr T kFirstMiddle = 1 + T{0.5} / kPerBinade;

    const Bits<V> row = Ieee<T>::kOne / kPieceWidth - bits(y) / kPieceWidth;
    Row c = gather(kTable, row & ~Bits<V>(special));
    if constexpr (kNegated) unrolled<kColumns>([&](int k) { c[k] = -c[k]; });
    return {c, from_bits((bits(y) & (kPieceWidth - 1)) | Ieee<T>::kOne) - kFirstMiddle};
  }

  // The product of two heads is exact.
  static HiLo<V> split(V x) {
    return split_by_mask(x, by_precision<T>(0xFFFFF000, 0xFFFFFFFFF8000000));
  }

  // F at s, which is t or a slight correction of it, as a head and the rest.
  [[gnu::always_inline]] static HiLo<V> split_value(const Row& c, V t, V s) {
    const V constant = c[kColumns - 2], slope = c[kColumns - 1];
    const V t_hi = split(t).hi;
    const V linear_hi = slope * t_hi, linear_lo = slope * (s - t_hi);
    const V rest = horner_ascending<kColumns - 2>(s, c);
    if constexpr (kIsFloat<T>) {
      // A float's head is too short to leave the higher terms out of it.
      const V small = linear_lo + rest;
      const V hi = split((small + linear_hi) + constant).hi;
      return {hi, small + (linear_hi + (constant - hi))};
    } else {
      const V hi = split(constant + linear_hi).hi;
      return {hi, (linear_lo + (linear_hi + (constant - hi))) + rest};
    }
  }

  static V product(HiLo<V> f, V w, HiLo<V> w_parts) {
    return f.hi * w_parts.hi + (f.hi * w_parts.lo + f.lo * w);
  }
};

}  // namespace zeb::vm
