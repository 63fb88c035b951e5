// The continuous distributions that others are built on, for either precision.
#pragma once

#include <numbers>

#include "rng/dist/arrays.h"

namespace zeb::rng {

template <class T>
inline constexpr auto draw_gaussian = by_precision<T>(_qlxsRngGaussian, _qlxdRngGaussian);

template <class T>
inline constexpr auto draw_exponential = by_precision<T>(_qlxsRngExponential, _qlxdRngExponential);

template <class T>
inline constexpr auto draw_gamma = by_precision<T>(_qlxsRngGamma, _qlxdRngGamma);

// The Box-Muller transform: for uniform u1 and u2, the point with the radius √(-2 ln u1) and the
// angle 2π u2 has independent standard normal coordinates.

template <class T>
inline constexpr T kTwoPi = 2 * std::numbers::pi_v<T>;

// Not in place: a report would show the result for the argument, and the Gaussian's callback knows
// ln 0 by its argument.
template <class T>
void normal_radii(i32 n, const T* u1, T* radii) {
  kernel::ln(n, u1, radii);
  multiply(n, radii, T{-2});
  kernel::sqrt(n, radii, radii);
}

// Writes 2n numbers, of each point first the sine's. u1 and u2 are overwritten.
template <class T>
void to_normal_pairs(i32 n, T* u1, T* u2, T* r) {
  T* const radii = r + n;  // each is read before a result lands on it
  T *const sines = u2, *const cosines = u1;
  normal_radii(n, u1, radii);
  multiply(n, u2, kTwoPi<T>);
  kernel::sin_cos(n, u2, sines, cosines);
  for (i64 i = 0; i < n; ++i) {
    const T radius = radii[i];
    r[2 * i] = radius * sines[i];
    r[2 * i + 1] = radius * cosines[i];
  }
}

}  // namespace zeb::rng
