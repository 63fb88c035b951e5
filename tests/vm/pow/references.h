// The references of Pow, Powr and Powx, with rough forms in long double for the judge's first look.
#pragma once

#include <cmath>

#include "support/vm_accuracy.h"

namespace zeb::test {

inline void rough_pow(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t) {
  const long double base = mpfr_get_d(x, MPFR_RNDN), exponent = mpfr_get_d(y, MPFR_RNDN);
  mpfr_set_ld(r, std::pow(base, exponent), MPFR_RNDN);
}

// Powr has no power of a negative base, and leaves it to the exact reference.
inline void rough_powr(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rounding) {
  if (mpfr_signbit(x)) {
    mpfr_set_nan(r);
  } else {
    rough_pow(r, x, y, rounding);
  }
}

// Over 2·10^4 elements in each region that the double rows draw from, and over every binade of the
// base with exponents of every size and with those that Powx takes by a shortcut, both come to
// 1.3e-3 ulp of a double (with the shortcuts' exponents; 6e-4 elsewhere), a unit or three of long
// double whatever the size of y log2 x; the margin is twelve times that.
inline constexpr double kRoughPowMargin = 0x1p-6;

inline const Reference kPowReference{mpfr_pow, rough_pow, kRoughPowMargin};
inline const Reference kPowrReference{mpfr_powr, rough_powr, kRoughPowMargin};

}  // namespace zeb::test
