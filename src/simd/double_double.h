// Sums and products with their rounding errors, for scalars and vectors of any precision.
#pragma once

#include "simd/lanes.h"

namespace zeb {

// The unevaluated sum hi + lo.
template <class V>
struct HiLo {
  V hi, lo;
};

// a + b exactly, if |a| >= |b| or a is zero.
template <class V>
constexpr HiLo<V> fast_two_sum(V a, V b) {
  const V sum = a + b;
  return {sum, (a - sum) + b};
}

// a + b exactly.
template <class V>
constexpr HiLo<V> two_sum(V a, V b) {
  const V sum = a + b;
  const V b_part = sum - a;
  return {sum, (a - (sum - b_part)) + (b - b_part)};
}

// x, cut where the bit pattern ends.
template <Real V>
constexpr HiLo<V> split_by_mask(V x, Bits<Scalar<V>> pattern) {
  const V hi = keep_bits(x, pattern);
  return {hi, x - hi};
}

// x with a head cut to 12 or 26 significant bits, half the format's or less, so that the product
// of two heads is exact.
template <Real V>
constexpr HiLo<V> truncated_halves(V x) {
  return split_by_mask(x, by_precision<V>(0xFFFFF000, 0xFFFFFFFFF8000000));
}

// x with a head rounded to s fewer bits, for a factor of 2^s + 1 (Veltkamp).
template <class V>
constexpr HiLo<V> split_by_factor(V x, auto factor) {
  const V scaled = x * factor;
  const V hi = scaled - (scaled - x);
  return {hi, x - hi};
}

// x in two parts so short that their products are exact.
template <Real V>
constexpr HiLo<V> split_in_halves(V x) {
  return split_by_factor(x, by_precision<V>(0x1p12f + 1, 0x1p27 + 1));
}

// What a · b exceeds `product` by: exactly, if that is its rounded value (Dekker).
template <Real V>
constexpr V product_error(V a, V b, V product) {
  const auto [a_hi, a_lo] = split_in_halves(a);
  const auto [b_hi, b_lo] = split_in_halves(b);
  return (((a_hi * b_hi - product) + a_lo * b_hi) + a_hi * b_lo) + a_lo * b_lo;
}

template <Real V>
constexpr HiLo<V> two_product(V a, V b) {
  return {a * b, product_error(a, b, a * b)};
}

}  // namespace zeb
