// The shapes in which the gamma functions store their approximations.
#pragma once

#include "simd/classify.h"
#include "simd/flags.h"
#include "simd/polynomial.h"
#include "simd/unrolled.h"
#include "vm/tables/gamma.h"

namespace zeb::vm {

inline constexpr Float80 kHalfLog2Pi = 0x1.d67f1c864beb4a6ap-1L;
// Where Γ is least, to 64 bits; the float fits are centred on the double nearest it.
inline constexpr Float80 kGammaMinimum = 0x1.762d86356be3f8p+0L;
inline constexpr double kGammaMinimumF64 = 0x1.762d86356be3fp+0;

// `start` times the quadratics.
template <class T, int kCount>
T times_quadratics(T start, const QuadraticProduct<T, kCount>& product, T t) {
  const T square = t * t;
  unrolled<kCount>(
      [&](int i) { start *= (square + product.quadratics[i].b * t) + product.quadratics[i].a; });
  return start;
}

template <class T, int kCount>
T evaluate(const QuadraticProduct<T, kCount>& product, T t) {
  return times_quadratics(product.factor, product, t);
}

// Whether a finite x != 0 is a negative integer. Subnormals are seen whatever the flush mode.
template <class T>
bool is_negative_integer(T x) {
  if (!sign_bit(x) || exponent_field(x) < Ieee<T>::kBias) return false;
  return x <= -T{Ieee<T>::kHiddenBit} || x == static_cast<T>(static_cast<i64>(x));
}

// Γ(x) = Γ(shifted) / product, with `shifted` brought up to [1, 2].
struct Recurrence {
  Float80 shifted, product;
};

inline Recurrence shift_up(Float80 x) {
  Float80 product = 1;
  for (; x < 1; x += 1) product *= x;
  return {x, product};
}

}  // namespace zeb::vm
