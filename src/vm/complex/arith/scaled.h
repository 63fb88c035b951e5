// Products of doubles of any size. The arithmetic is done on mantissas, with the exponents kept
// apart as integers and applied in the last rounding.
#pragma once

#include "simd/double_double.h"
#include "vm/frame/elements.h"

namespace zeb::vm {

// mantissa · 2^exponent.
template <class Mantissa>
struct Scaled {
  Mantissa mantissa;
  int exponent;
};

using ScaledSum = Scaled<HiLo<double>>;

// Of two terms whose exponents differ by more than this, the smaller is left out.
inline constexpr int kNegligibleGap = 79;

// A finite x with a mantissa of magnitude in [1, 2), unless it is zero.
Scaled<double> normalized(double x);

// a·b for finite numbers, where b has no zero part.
Complex<ScaledSum> scaled_product(ComplexDouble a, ComplexDouble b);

// The nearest double, which may be subnormal or infinite. The mantissa has a head of 26 bits.
double unscaled(ScaledSum x);

}  // namespace zeb::vm
