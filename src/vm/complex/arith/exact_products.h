// Sums of two products of doubles, carried to about twice the precision, so that cancellation costs
// nothing. Without a fused multiply-add, a product's rounding error comes from the exact products
// of pieces of its factors.
#pragma once

#include "simd/classify.h"
#include "simd/double_double.h"
#include "vm/frame/elements.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

// From here on no product of two pieces underflows.
inline constexpr double kSmallestExactFactor = 0x1p-459;

// The vector paths of double Mul and Div in high accuracy take parts from kSmallestExactFactor to
// below these: products stay below 2^1021, and a quotient and all steps to it stay finite.
inline constexpr double kProductPartLimit = 0x1.6a09ep+510, kQuotientPartLimit = 0x1.306fep+471;

// Enhanced performance makes a product again from exact products of parts up to below this.
inline constexpr double kCarefulProductPartLimit = 0x1p510;

// MulByConj in high accuracy with unit increments takes a pair of elements in double precision
// where every part lies from the least to below the pair's limit, and else each element whose
// parts lie below the element's limit; the rest in 80 bits.
inline constexpr double kConjugateProductSmallest = 0x1p-484,
                        kConjugateProductPairLimit = 0x1.00001p511,
                        kConjugateProductLimit = 0x1p511;

// A double as the sum of pieces of 26, 26 and 1 bits.
template <Real V>
struct Pieces {
  V high, middle, low;

  explicit Pieces(V x) {
    const HiLo<V> first = split_by_mask(x, kHeadMask<V>);
    const HiLo<V> second = split_by_mask(first.lo, kHeadMask<V>);
    high = first.hi, middle = second.hi, low = second.lo;
  }
};

template <Real V>
HiLo<V> exact_product(V first, V second) {
  const auto [x1, x2, x3] = Pieces(first);
  const auto [y1, y2, y3] = Pieces(second);
  const V p = first * second;
  return {p, x1 * y1 - p + x1 * y2 + x2 * y1 + x1 * y3 + x2 * y2 + x3 * y1 + x2 * y3 + x3 * y2 +
                 x3 * y3};
}

template <Real V>
HiLo<V> negated(HiLo<V> x) {
  return {-x.hi, -x.lo};
}

template <Real V>
HiLo<V> sum_of_products(HiLo<V> p, HiLo<V> q) {
  const HiLo<V> heads = two_sum(p.hi, q.hi), errors = two_sum(p.lo, q.lo);
  const HiLo<V> sum = fast_two_sum(heads.hi, errors.hi);
  return {sum.hi, sum.lo + (heads.lo + errors.lo)};
}

// a·b, each part as an unrounded sum.
template <class Z, class V = decltype(Z::re)>
Complex<HiLo<V>> product_in_parts(Z a, Z b) {
  return {sum_of_products(exact_product(a.re, b.re), negated(exact_product(a.im, b.im))),
          sum_of_products(exact_product(a.im, b.re), exact_product(a.re, b.im))};
}

// x with its head rounded to 26 bits.
template <Real V>
HiLo<V> rounded_head(HiLo<V> x) {
  const HiLo<V> parts = split_in_halves(x.hi);
  return {parts.hi, parts.lo + x.lo};
}

// Lanes in which some part lies outside [smallest, limit). Both bounds have a low word of zero.
inline i64x2 any_part_outside(Complex<f64x2> a, Complex<f64x2> b, double smallest, double limit) {
  const auto outside = [&](f64x2 part) {
    return magnitude_outside(part, top_word(smallest), top_word(limit) - 1);
  };
  return outside(a.re) | outside(a.im) | outside(b.re) | outside(b.im);
}

}  // namespace zeb::vm
