// The range reductions of the vector logarithms, and the sums that put a logarithm together again.
#pragma once

#include "simd/classify.h"
#include "simd/convert.h"
#include "simd/double_double.h"
#include "simd/gather.h"
#include "simd/polynomial.h"
#include "vm/explog/constants.h"

namespace zeb::vm {

// The lanes that are not in [low, high]. The comparisons signal on a NaN.
template <RealVector V>
Mask<V> not_between(V x, Scalar<V> low, Scalar<V> high) {
  return less(x, low) | ~less_equal(x, high);
}

template <RealVector V>
Mask<V> not_positive_normal(V x) {
  using Limits = std::numeric_limits<Scalar<V>>;
  return not_between(x, Limits::min(), Limits::max());
}

// The exponent field of a positive x, less `bias`.
inline f32x4 exponent_of(f32x4 x, int bias = 0) { return to_float(i32x4(bits(x) >> 23) - bias); }
inline f64x2 exponent_of(f64x2 x, int bias = 0) {
  return to_double(i32x4(high_word(x) >> 20) - bias);
}

// x = 2^k · (1 + f) with |f| <= 1/3, for a polynomial in f that needs no table.
struct CentredReduction {
  i32x4 exponent;
  f32x4 k, f;

  explicit CentredReduction(f32x4 x) {
    constexpr u32 kTwoThirds = 0x3F2AAAAB;

    const u32x4 offset = bits(x) - kTwoThirds;
    exponent = i32x4(offset) >> Ieee<float>::kFractionBits;
    k = to_float(exponent);
    f = from_bits((offset & Ieee<float>::kFractionMask) + kTwoThirds) - 1;
  }

  // The series runs from the highest degree down to f².
  f32x4 ln_of_significand(const auto& series) const { return f + horner(f, series) * f * f; }
  f32x4 ln(const auto& series) const { return ln_of_significand(series) + k * kLn2<float>; }

  // The same with ln 2 in two parts.
  f32x4 careful_ln(const auto& series) const {
    return (ln_of_significand(series) + k * kLn2Parts<float>.lo) + k * kLn2Parts<float>.hi;
  }
};

// x = 2^k · m, where m is scaled down so far that an integer c is close to target / m. Then
// m · c = target + r with a small r, and a table holds the logarithm of every c.
//
// c comes from the processor's estimate of 1 / m. Whatever x is, it is one of the table's integers,
// from target / (2 binade) to target / binade.
template <RealVector V>
class ReciprocalReduction {
  using T = Scalar<V>;

 public:
  V exponent;  // of x, with its bias
  V m;         // in [binade, 2 binade)
  V c;

  explicit ReciprocalReduction(V x, T binade = by_precision<T>(0x1p-8f, 0x1p-10), T target = 1)
      : exponent(exponent_of(x)),
        m(from_bits((bits(x) & Ieee<T>::kFractionMask) | bits(binade))),
        target_(target) {
    const V shifted = reciprocal_estimate(m) * target + kShifter<T>;
    c = shifted - kShifter<T>;
    row_ = bits(shifted) - bits(kShifter<T> + target / (2 * binade));
  }

  Bits<V> row() const { return row_; }
  auto look_up(const auto& table) const { return gather(table, row_); }

  // r with the error of one product.
  V rough_remainder() const { return m * c - target_; }

  // r from exact products, rounded once.
  V remainder() const {
    const auto [hi, lo] = split_by_mask(m, by_precision<T>(0xFFFFFF00u, 0xFFFFFFFFFC000000));
    return lo * c + (hi * c - target_);
  }

  // The k that goes with a table of single doubles. These count significands above √2 as halves of
  // the next power of two, so that k log 2 and the entry do not cancel just below x = 1.
  V folded_exponent() const {
    constexpr T kRootTwoFactor = 724;  // 1024 / √2
    return (exponent - (Ieee<T>::kBias - 1)) - where(greater(c, kRootTwoFactor), splat<V>(1));
  }

  // k log 2 - log c from a table of pairs, which hold the bias. The first part is exact.
  HiLo<V> coarse_log(const auto& table, HiLo<T> log_of_two) const {
    const auto [hi, lo] = look_up(table);
    return {exponent * log_of_two.hi + hi, exponent * log_of_two.lo + lo};
  }

 private:
  T target_;
  Bits<V> row_;
};

// coarse + r + tail in two parts, where the error of the leading sum joins the small terms.
template <RealVector V>
HiLo<V> compensated_parts(HiLo<V> coarse, V r, V tail) {
  const auto [sum, error] = fast_two_sum(coarse.hi, r);
  return {sum, tail + (coarse.lo + error)};
}

// The same, added.
template <RealVector V>
V compensated_sum(HiLo<V> coarse, V r, V tail) {
  const auto [hi, lo] = compensated_parts(coarse, r, tail);
  return hi + lo;
}

}  // namespace zeb::vm
