// What the square roots, inverse square roots and hypotenuses share.
//
// From y ≈ 1/√x there are two ways on. With e = 1 - x·y², 1/√x = y·(1 - e)^(-1/2), a short series
// in e. Or g = x·y and h = y/2 are improved together, each step doubling their correct bits.
#pragma once

#include "simd/classify.h"
#include "simd/convert.h"
#include "simd/double_double.h"
#include "simd/polynomial.h"
#include "vm/tables/rsqrt513.h"

namespace zeb::vm {

// g ≈ √x and h ≈ 1/(2√x).
template <class V>
struct CoupledRoot {
  V g, h;

  static CoupledRoot from_estimate(V x, V y) { return {x * y, Scalar<V>{0.5} * y}; }

  CoupledRoot improved() const {
    const V t = Scalar<V>{0.5} - g * h;
    return {g + g * t, h + h * t};
  }
};

// (1 + t)^(-1/2) - 1 by seven terms of the binomial series: 70 bits for |t| < 2^-9.
template <class V>
V inverse_root_binomial(V t) {
  return t * horner(t, -429 / 2048., 231 / 1024., -63 / 256., 35 / 128., -5 / 16., 3 / 8., -1 / 2.);
}

// ---- Vectors of doubles ----

// 1/√x to 11 bits, for positive normal x. The estimate is taken of a float in [1, 4) with the top
// 23 fraction bits of x, and scaled by half the even part of its exponent, negated.
inline f64x2 inverse_root_seed(f64x2 x) {
  using Double = Ieee<double>;
  constexpr int kToFloat = Double::kFractionBits - Ieee<float>::kFractionBits;
  constexpr u64 kFloatOne = u64{Ieee<float>::kOne} << kToFloat;
  constexpr u64 kThreeBiases = 3 * Double::kOne;

  const u64x2 exponent = bits(x) & Double::kExponentMask;
  const u64x2 even_field = ~exponent & Double::kHiddenBit;
  const u64x2 reduced = ((bits(x) & Double::kFractionMask) | (even_field + kFloatOne)) >> kToFloat;
  const f64x2 estimate = widen(inverse_root_estimate(from_bits(low_word(from_bits(reduced))))).low;
  return estimate * from_bits((kThreeBiases + even_field - exponent) >> 1);
}

// (1 - e)^(-1/2) - 1 for |e| < 2^-10.
inline f64x2 inverse_root_series(f64x2 e) {
  return e * horner(e, 0x1.1800032338cbbp-2, 0x1.40000b13001d9p-2, 0x1.80000000000f6p-2,
                    0x1.ffffffffffe71p-2);
}

// 1 - x·y², without the rounding of the product.
inline f64x2 seed_error(HiLo<f64x2> x, f64x2 y) { return (1.0 - x.hi * (y * y)) - (y * y) * x.lo; }

// ---- One double ----

// A positive normal number as value · 4^half_exponent, with the value in [1, 4).
struct ReducedSquare {
  double significand, value;
  int parity, half_exponent;

  explicit ReducedSquare(double x) {
    const int exponent = exponent_field(x) - Ieee<double>::kBias;
    parity = exponent & 1;
    half_exponent = exponent >> 1;
    significand = from_bits((bits(x) & Ieee<double>::kFractionMask) | Ieee<double>::kOne);
    value = parity ? significand + significand : significand;
  }

  // The root of the value within the roundings: three steps from a table's 8 bits.
  CoupledRoot<double> root() const {
    const int row = 256 * parity + (bits(significand) >> 44 & 0xFF);
    const auto seed = CoupledRoot<double>::from_estimate(value, SqrtExt_RsqrtTable[row]);
    return seed.improved().improved().improved();
  }
};

}  // namespace zeb::vm
