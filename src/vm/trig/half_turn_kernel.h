// What Sinpi, Cospi and Tanpi have in common: the reduction of large arguments, and the special
// routine.
#pragma once

#include "vm/trig/exact_kernel.h"

namespace zeb::vm {

inline float times_pi(float x) { return x * kHalfTurns<float>.radians; }

// For |x| < 2^-53. The scale keeps the low parts of the product from underflowing.
inline double times_pi(double x) {
  constexpr HiLo<double> kSplitPi{0x1.921fb5p+1, 0x1.110b4611a6263p-25};
  const double a = (1 + abs(x)) * abs(x);  // |x|, with the inexact flag
  const auto [head, tail] = split_in_halves(a * 0x1p82);
  const double low = (kSplitPi.lo * tail + kSplitPi.lo * head) + kSplitPi.hi * tail;
  return or_sign((low + kSplitPi.hi * head) * 0x1p-82, x);
}

// For an x that is not finite, or so tiny that its sine and tangent are πx.
template <class T>
ArqStatus half_turn_special(T x, T& result) {
  if (!is_finite(x)) return trig_of_non_finite(x, result);
  result = times_pi(x);
  return ARQ_OK;
}

// The polynomials of Sinpi, and of float Cospi, take |x| up to here, where nearest_multiple still
// rounds it to a whole number of half turns; Tanpi's fractions take it up to the second.
template <class T>
inline constexpr T kHalfTurnPolynomialLimit = by_precision<T>(0x1p22f, 0x1p51);
template <class T>
inline constexpr T kTanpiFractionLimit = by_precision<T>(0x1p20f, 0x1p49);

template <auto kMethod, auto kLimit, auto kTiny = 0, class T = Scalar<decltype(kLimit)>>
using HalfTurnKernel =
    ShrinkingKernel<kMethod, kLimit, without_whole_turns<Vec<T>>, half_turn_special<T>, kTiny>;

}  // namespace zeb::vm
