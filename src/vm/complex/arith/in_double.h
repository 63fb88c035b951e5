// Arithmetic on single-precision complex numbers in double precision, where the product of two
// parts is exact and nothing overflows before the result is rounded.
#pragma once

#include "simd/classify.h"
#include "simd/convert.h"
#include "vm/frame/kernel.h"

namespace zeb::vm {

// f(a, b) in double precision, each part rounded once.
ComplexFloat parts_in_double(ComplexFloat a, ComplexFloat b, auto f) {
  const ComplexDouble result = f(ComplexDouble{a.re, a.im}, ComplexDouble{b.re, b.im});
  return {static_cast<float>(result.re), static_cast<float>(result.im)};
}

Complex<f32x4> parts_in_double(Complex<f32x4> a, Complex<f32x4> b, auto f) {
  using Doubles = Complex<f64x2>;
  const auto ar = widen(a.re), ai = widen(a.im), br = widen(b.re), bi = widen(b.im);
  const Doubles low = f(Doubles{ar.low, ai.low}, Doubles{br.low, bi.low});
  const Doubles high = f(Doubles{ar.high, ai.high}, Doubles{br.high, bi.high});
  return {narrow(low.re, high.re), narrow(low.im, high.im)};
}

// Overflows and special arguments alike show in the result.
inline Lanes<Complex<f32x4>> special_unless_finite(Complex<f32x4> result) {
  return {result, not_finite(result.re) | not_finite(result.im)};
}

}  // namespace zeb::vm
