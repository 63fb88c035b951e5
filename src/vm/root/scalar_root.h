// The square root of one number without the hardware's: an 11-bit seed from a table, three coupled
// Newton steps, and a last correction by the residual.
#pragma once

#include "vm/root/inverse_root.h"

namespace zeb::vm {

// For a positive finite x. The residual is formed from exact products.
template <class T>
double root_of_positive(T x) {
  const int lift = is_normal(x) ? 0 : 100;
  const ReducedSquare m(x * power_of_two<double>(2 * lift));
  const auto [g, h] = m.root();
  const auto [hi, lo] = split_in_halves(g);
  const double residual = kIsFloat<T> ? (-hi - 2 * lo) * hi + (m.value - lo * lo)
                                      : ((m.value - hi * hi) - 2 * (lo * hi)) - lo * lo;
  return (g + residual * h) * power_of_two<double>(m.half_exponent - lift);
}

// For any x that is not negative.
inline double dSqrtScalar(double x) {
  return x == 0 || !is_finite(x) ? x + x : root_of_positive(x);
}

}  // namespace zeb::vm
