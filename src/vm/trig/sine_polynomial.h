// Sine without a table: sin(nπ + r) = ±sin r, and one odd polynomial covers |r| <= π/2. The cosine
// uses the same polynomial after a reduction by a half-integer n.
#pragma once

#include "simd/convert.h"
#include "simd/polynomial.h"
#include "vm/trig/reduce.h"

namespace zeb::vm {

// Up to here the products with the leading parts of π are exact in float.
inline constexpr float kFloatReductionLimit = 10000;

// π in parts. In double the exact products hold for 2^23 multiples, or half as many half-integers.
inline constexpr std::array kFloatPiIn3{0x1.92p+1f, 0x1.fb4p-11f, 0x1.4442d2p-23f};
inline constexpr std::array kFloatPiIn4{0x1.92p+1f, 0x1.fb4p-11f, 0x1.444p-23f, 0x1.68c234p-38f};
inline constexpr std::array kDoublePiIn3{0x1.921fb4p+1, 0x1.4442dp-23, 0x1.8469898cc517p-47};
inline constexpr std::array kDoublePiIn4{0x1.921fb4p+1, 0x1.4442dp-23, 0x1.846988p-47,
                                         0x1.8cc51701b839ap-71};
// For a float argument that is reduced in double precision.
inline constexpr std::array kDoublePiIn2{0x1.921fb5444p+1, 0x1.68c234c4c6629p-38};

// A minimax fit sin r ≈ linear·r + r³·P(r²).
template <class T, size_t kTerms>
struct OddPolynomial {
  constexpr OddPolynomial(std::array<T, kTerms> higher, T linear = 1)
      : higher(higher), linear(linear) {}

  std::array<T, kTerms> higher;  // P, highest degree first
  T linear;
};

// The parts of π to reduce by, and the fit for what is left.
template <class T, size_t kParts, size_t kTerms>
struct SineFit : OddPolynomial<T, kTerms> {
  constexpr SineFit(std::array<T, kParts> pi, std::array<T, kTerms> higher, T linear = 1)
      : OddPolynomial<T, kTerms>(higher, linear), pi(pi) {}

  std::array<T, kParts> pi;
};

// The fits that several functions share. Others, a few last bits away, stand with their kernels.

// For float results from double arithmetic: degree 9.
inline constexpr SineFit kFloatSineHA{
    kDoublePiIn2, std::array{0x1.5dbdf0e4c7deep-19, -0x1.9f6ffeea73463p-13, 0x1.110ed3804ca96p-7,
                             -0x1.55554bc836587p-3}};
// Degree 9.
inline constexpr SineFit kFloatSineLA{
    kFloatPiIn4, std::array{0x1.5dbdfp-19f, -0x1.9f6ffep-13f, 0x1.110eccp-7f, -0x1.55554cp-3f}};
// Degree 5. The linear coefficient is 0.999885, which shows in tiny arguments.
inline constexpr SineFit kFloatSineEP{kFloatPiIn3, std::array{0x1.f08a48p-8f, -0x1.53ce5ep-3f},
                                      0x1.fff0f8p-1f};
// Degree 15.
inline constexpr SineFit kDoubleSineLA{
    kDoublePiIn4, std::array{-0x1.9f1517e9f65fp-41, 0x1.60e6bee01d83ep-33, -0x1.ae6355aaa4a53p-26,
                             0x1.71de3806add1ap-19, -0x1.a01a019a659ddp-13, 0x1.111111110a573p-7,
                             -0x1.55555555554a8p-3}};
// Degree 9, relative error 6.83e-9.
inline constexpr SineFit kDoubleSineEP{
    kDoublePiIn3, std::array{0x1.5d4567512bbd5p-19, -0x1.9f67d9395d587p-13, 0x1.110ea968a0185p-7,
                             -0x1.55554ad3eaf1fp-3}};

template <const auto& kFit, Real V>
V sine_polynomial(V r) {
  const V z = r * r;
  return kFit.linear * r + (z * horner(z, kFit.higher)) * r;
}

// sin(x - nπ), computed in double precision and rounded once.
inline f32x4 reduced_sine_in_double(f32x4 x, f32x4 n) {
  const auto half = [](f64x2 a, f64x2 multiple) {
    return sine_polynomial<kFloatSineHA>(subtract_multiple(a, multiple, kFloatSineHA.pi));
  };
  return narrow(half(widen(x).low, widen(n).low), half(widen(x).high, widen(n).high));
}

}  // namespace zeb::vm
