// Sine and cosine in degrees or half turns without a table. With a = n half turns + r, for a whole
// n in the sine and a half-integer n in the cosine, the result is ±sin r.
#pragma once

#include "vm/trig/exact_reduce.h"
#include "vm/trig/sine_polynomial.h"

namespace zeb::vm {

// Fits in radians, of degree 11 (for float results), 9, 5 and 9. All are 1 at their π/2.
inline constexpr OddPolynomial kFloatExactSineHA{
    std::array{-0x1.9a6887e356dfp-26, 0x1.717080264d47cp-19, -0x1.a017d9a0553b1p-13,
               0x1.11110c4a013b4p-7, -0x1.555555476967cp-3}};
inline constexpr OddPolynomial kFloatExactSineLA{
    std::array{0x1.5dbd2cp-19f, -0x1.9f6fd6p-13f, 0x1.110ed2p-7f, -0x1.55554cp-3f}};
inline constexpr OddPolynomial kFloatExactSineEP{std::array{0x1.f0634ap-8f, -0x1.53e37cp-3f}};
inline constexpr OddPolynomial kDoubleExactSineEP{std::array{
    0x1.5d4567513da77p-19, -0x1.9f67d9395d587p-13, 0x1.110ea968a0185p-7, -0x1.55554ad3eaf1fp-3}};

// The r with sin r = sin a that lies within a quarter turn, give or take the rounding of n. The
// sign goes on r, and not on the result, so that a zero comes out of the polynomial as +0.
template <RealVector V>
V remainder_for_sine(V a, AngleUnit<Scalar<V>> unit) {
  const auto [n, parity] = nearest_multiple(a, unit.inverse_half_turn);
  return flip(a - n * unit.half_turn, parity);
}

// The half-integer n nearest to a, with the parity of n + 1/2.
template <RealVector V>
Multiple<V> nearest_zero_of_cosine(V a, AngleUnit<Scalar<V>> unit) {
  const auto [n, parity] = nearest_multiple(a + unit.half_turn / 2, unit.inverse_half_turn);
  return {n - 0.5f, parity};
}

// The r with sin r = cos a.
template <RealVector V>
V remainder_for_cosine(V a, AngleUnit<Scalar<V>> unit) {
  const auto [n, parity] = nearest_zero_of_cosine(a, unit);
  return flip(a - n * unit.half_turn, parity);
}

// ---- Methods for the kernels ----

template <const auto& kUnit, const auto& kFit, class V = Vec<decltype(kFit.linear)>>
V exact_sin(V a, V x) {
  return xor_sign(sine_polynomial<kFit>(remainder_for_sine(a, kUnit) * kUnit.radians), x);
}

template <const auto& kUnit, const auto& kFit, class V = Vec<decltype(kFit.linear)>>
V exact_cos(V a, V) {
  return sine_polynomial<kFit>(remainder_for_cosine(a, kUnit) * kUnit.radians);
}

// Float HA, given the unit in both precisions. The polynomial is taken in double.
template <const auto& kUnit, const auto& kWideUnit>
f32x4 exact_sin_in_double(f32x4 a, f32x4 x) {
  const auto sine = [](f64x2 r) {
    return sine_polynomial<kFloatExactSineHA>(r * kWideUnit.radians);
  };
  return xor_sign(in_double(remainder_for_sine(a, kUnit), sine), x);
}

// The same for the cosine, where the remainder of a small argument does not fit a float either.
template <const auto& kUnit, const auto& kWideUnit>
f32x4 exact_cos_in_double(f32x4 a, f32x4) {
  const auto sine = [](f64x2 angle, f64x2 n) {
    const f64x2 r = angle - n * kWideUnit.half_turn;
    return sine_polynomial<kFloatExactSineHA>(r * kWideUnit.radians);
  };
  const auto [n, parity] = nearest_zero_of_cosine(a, kUnit);
  const Halves<f64x2> angle = widen(flip(a, parity)), multiple = widen(flip(n, parity));
  return narrow(sine(angle.low, multiple.low), sine(angle.high, multiple.high));
}

// The sine of |r| <= 90 degrees by a fit of degree 17 in r itself, for double LA. It misses 1 at
// 90, so the lanes `at_peak` take the leading bit of r·π/180 and nothing else.
//
// Sind's lanes are at the peak where |r| is above kSindPeakFrom, and Cosd's where the argument lies
// within kCosdPeakWidth of a multiple of 180 degrees.
inline constexpr double kSindPeakFrom = 0x1.67ffffc6b447cp+6;    // 90 - 8.5e-7
inline constexpr double kCosdPeakWidth = 0x1.ca5dc1a63c1f7p-21;  // 8.5e-7
inline f64x2 sine_of_degrees(f64x2 r, i64x2 at_peak) {
  const f64x2 z = where(~at_peak, r * r);
  const f64x2 p = horner(z, 0x1.418b2e061313fp-148, -0x1.1ad015de54da1p-128, 0x1.74138adfb4176p-109,
                         -0x1.6b7119b6266bcp-90, 0x1.f4a604c74a65cp-72, -0x1.c368d9fa8e64p-54,
                         0x1.dad94eae10cc8p-37, -0x1.dbb820d942f78p-21);
  const u64x2 dropped = u64x2(at_peak) & Ieee<double>::kFractionMask;
  return from_bits(bits(r * kDegrees<double>.radians) & ~dropped) + r * (z * p);
}

}  // namespace zeb::vm
