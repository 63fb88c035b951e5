// The vector path of the inverse error functions and the normal quantile. Each is a product
// w · F(y), where y = 1 - |w| and F(y) = erfcinv(y) / (1 - y), or √2 times that. F grows so slowly
// that polynomials on a few pieces of each binade of y need no logarithm or root.
//
// Row 0 of a table serves y = 1, and the others follow as y falls to 2^-24 (float) or 2^-53. A row
// holds c0, c1, ... of a polynomial in t, the offset of y from the middle of its piece in units of
// its binade. In the high-accuracy tables c0 and c1 are tails, and their heads end the row.
#pragma once

#include "simd/double_double.h"
#include "simd/flags.h"
#include "simd/gather.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

// Two ways to get -F. Only the first keeps the direction of a directed rounding; it makes the
// product -0 at w = 0, and the second +0.
enum class Negated { kNothing, kTable, kResult };

// One register's product, as a chain of Horner steps for the frame to run. The `special_lanes` read
// row 0 and give rubbish.
template <const auto& kTable, Negated kNegated = Negated::kNothing>
class InversePieces {
  static constexpr int kColumns = std::size(kTable[0]);

 public:
  using T = std::remove_cvref_t<decltype(kTable[0][0])>;
  using V = Vec<T>;

  static constexpr bool kHasHeads = kColumns == by_precision<T>(8, 17);
  static constexpr int kSteps = kColumns - (kHasHeads ? 3 : 1);

  // x · F(y), where y is 1 - |x| rounded.
  static InversePieces times(V x, V y, Mask<V> special_lanes) {
    InversePieces chain(y, x, special_lanes);
    if constexpr (kHasHeads) {
      const V inverse_binade = from_bits(2 * Ieee<T>::kOne - (bits(y) & Ieee<T>::kOne));
      chain.s_ = ((T{1} - y) - abs(x)) * inverse_binade + chain.t_;
      chain.w_lo_ = truncated_halves(x).lo;
    }
    return chain;
  }

  // (x - 1) · F(min(x, 2 - x)). Here y is exact, and x - 1 is what may be rounded.
  static InversePieces around_one(V x, Mask<V> special_lanes) {
    InversePieces chain(min(x, T{2} - x), x - T{1}, special_lanes);
    if constexpr (kHasHeads) chain.w_lo_ = x - (truncated_halves(chain.w_).hi + T{1});
    return chain;
  }

  void step(int i) { sum_ = opaque(sum_ * s_ + coefficient(kSteps - 1 - i)); }

  Lanes<V> finish() const {
    const V value = product();
    return {kNegated == Negated::kResult ? T{0} - value : value, special_lanes};
  }

  Mask<V> special_lanes;

 private:
  static constexpr int kPerBinade = (std::size(kTable) - 1) / std::numeric_limits<T>::digits;
  static constexpr Bits<T> kPieceWidth = Ieee<T>::kHiddenBit / kPerBinade;

  InversePieces(V y, V w, Mask<V> outside)
      : special_lanes(outside),
        row_(find_row(y, outside)),
        t_(offset_from_middle(y)),
        s_(t_),
        sum_(coefficient(kSteps)),
        w_(w) {}

  static auto find_row(V y, Mask<V> outside) {
    const Bits<V> row = (Ieee<T>::kOne / kPieceWidth - bits(y) / kPieceWidth) & ~Bits<V>(outside);
    if constexpr (kIsFloat<T>) {
      return gather(kTable, row);
    } else {
      return gather_lazily(kTable, row);
    }
  }

  static V offset_from_middle(V y) {
    constexpr T kFirstMiddle = 1 + T{0.5} / kPerBinade;
    return from_bits((bits(y) & (kPieceWidth - 1)) | Ieee<T>::kOne) - kFirstMiddle;
  }

  V coefficient(int k) const { return kNegated == Negated::kTable ? -row_[k] : row_[k]; }

  // F as a head and the rest: the sum with the heads of c0 and c1 added.
  HiLo<V> split_value() const {
    const V constant = coefficient(kColumns - 2), slope = coefficient(kColumns - 1);
    const V t_hi = truncated_halves(t_).hi;
    const V linear_hi = slope * t_hi, linear_lo = slope * (s_ - t_hi);
    if constexpr (kIsFloat<T>) {
      // Here the head takes in the higher terms too.
      const V small = linear_lo + sum_;
      const V hi = truncated_halves((small + linear_hi) + constant).hi;
      return {hi, small + (linear_hi + (constant - hi))};
    } else {
      const V hi = truncated_halves(constant + linear_hi).hi;
      return {hi, (linear_lo + (linear_hi + (constant - hi))) + sum_};
    }
  }

  V product() const {
    if constexpr (!kHasHeads) return sum_ * w_;
    const auto [hi, lo] = split_value();
    return hi * truncated_halves(w_).hi + (hi * w_lo_ + lo * w_);
  }

  decltype(find_row(V{}, Mask<V>{})) row_;
  V t_, s_;  // s is t, corrected for the rounding of y
  V sum_;
  V w_, w_lo_{};  // w_lo is what the exact w has beyond the head of w
};

}  // namespace zeb::vm
