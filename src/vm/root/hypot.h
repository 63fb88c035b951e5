// √(a² + b²) from the processor's estimate of the inverse root of the sum. HA keeps the sum in two
// parts, the first exact, so that its correction works against the unrounded value.
#pragma once

#include "vm/frame/kernel.h"
#include "vm/root/inverse_root.h"

namespace zeb::vm {

// For any two numbers, in double precision after scaling. An infinity outranks a NaN.
template <class T>
T hypot_scalar(T a, T b);

// The top words of the least and the largest sum of squares that the vector paths take, about
// 2^-67 and 2^66.
template <class V>
inline constexpr u32 kLeastSumWord = by_precision<V>(0x1E300000, 0x3BC00000);
template <class V>
inline constexpr u32 kLargestSumWord = by_precision<V>(0x60A00000, 0x44100000);

// Sums of squares outside that range, NaNs among them.
template <class V>
Mask<V> sum_out_of_range(V sum) {
  return top_word_outside(sum, kLeastSumWord<V>, kLargestSumWord<V>);
}

// The heads have 5 or 7 bits. That of a magnitude far below the other is dropped, to keep their sum
// exact.
template <class V>
HiLo<V> sum_of_squares(V a, V b) {
  constexpr auto kHeadBits = by_precision<V>(0xFFF80000, 0xFFFFC00000000000);
  constexpr i32 kFar = by_precision<V>(4 << 23, 6 << 20);
  const V big = max(abs(a), abs(b)), small = min(abs(b), abs(a));
  const Mask<V> far = Mask<V>(top_word(big) - top_word(small) > kFar);
  const V big_hi = keep_bits(big, kHeadBits), small_hi = where(~far, keep_bits(small, kHeadBits));
  const V small_lo = small - small_hi;
  return {big_hi * big_hi + small_hi * small_hi,
          ((big - big_hi) * (big + big_hi) + small * small_lo) + small_hi * small_lo};
}

// ---- Float ----

inline CoupledRoot<f32x4> improved_root(f32x4 sum) {
  return CoupledRoot<f32x4>::from_estimate(sum, inverse_root_estimate(sum)).improved();
}

// The top word of the least sum that EP computes. Flushing could take one of the two squares out of
// a tiny one.
inline u32 smallest_ep_sum(Mode mode) { return top_word(mode.flushes() ? 0x1p-100f : 0x1p-126f); }

inline Lanes<f32x4> hypot_ep(f32x4 a, f32x4 b, u32 smallest) {
  const f32x4 sum = a * a + b * b;
  // The infinite estimate of a zero would raise the invalid flag.
  const f32x4 y = where(~magnitude_below(sum, top_word(0x1p-126f)), inverse_root_estimate(sum));
  return {y * sum, top_word_outside(sum, smallest, top_word(kInfinity<float>) - 1)};
}

inline Lanes<f32x4> hypot_la(f32x4 a, f32x4 b) {
  const f32x4 sum = a * a + b * b;
  const auto [g, h] = improved_root(sum);
  return {g - h * (g * g - sum), sum_out_of_range(sum)};
}

inline Lanes<f32x4> hypot_ha(f32x4 a, f32x4 b) {
  const auto [head, tail] = sum_of_squares(a, b);
  const auto [g, h] = improved_root(head + tail);
  const auto [hi, lo] = split_by_mask(g, 0xFFFFE000);
  const f32x4 residual = (((hi * hi - head) + hi * lo) + lo * g) - tail;
  return {g - h * residual, sum_out_of_range(head + tail)};
}

// ---- Double: √S = S·y·(1 + t)^(-1/2) with t = S·y² - 1, by the binomial series ----

Lanes<f64x2> hypot_by_series(f64x2 a, f64x2 b, auto... coefficients) {
  const f64x2 sum = a * a + b * b;
  const f64x2 y = inverse_root_estimate(sum);
  const f64x2 t = (y * y) * sum - 1.0;
  return {((t * horner(t, coefficients...)) * y) * sum + y * sum, sum_out_of_range(sum)};
}

inline Lanes<f64x2> hypot_ep(f64x2 a, f64x2 b) { return hypot_by_series(a, b, 3 / 8., -1 / 2.); }

inline Lanes<f64x2> hypot_la(f64x2 a, f64x2 b) {
  return hypot_by_series(a, b, 35 / 128., -5 / 16., 3 / 8., -1 / 2.);
}

inline Lanes<f64x2> hypot_ha(f64x2 a, f64x2 b) {
  const auto [head, tail] = sum_of_squares(a, b);
  const f64x2 sum = head + tail;
  const f64x2 y = inverse_root_estimate(sum);
  const f64x2 t = (head * (y * y) - 1.0) + (y * y) * tail;
  const f64x2 p = horner(t, -63 / 256., 35 / 128., -5 / 16., 3 / 8., -1 / 2.);
  return {(sum * ((t * p) * y) + tail * y) + y * head, sum_out_of_range(sum)};
}

}  // namespace zeb::vm
