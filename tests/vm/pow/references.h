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

// Powx, which takes the exponents 0.5, -0.5 and 1.5 in every accuracy as Sqrt, InvSqrt and Pow3o2:
// their values differ from Pow's at zeros and negative infinities, (-0)^-0.5 being -Inf and
// (-Inf)^0.5 a NaN.
inline void powx_exact(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rounding) {
  if (mpfr_nan_p(y)) return void(mpfr_pow(r, x, y, rounding));
  if (mpfr_cmp_d(y, 0.5) == 0) return void(mpfr_sqrt(r, x, rounding));
  if (mpfr_cmp_d(y, -0.5) == 0) {
    mpfr_rec_sqrt(r, x, rounding);
    if (mpfr_zero_p(x)) mpfr_copysign(r, r, x, rounding);
    return;
  }
  if (mpfr_cmp_d(y, 1.5) == 0 && mpfr_signbit(x) && !mpfr_zero_p(x)) return mpfr_set_nan(r);
  mpfr_pow(r, x, y, rounding);
}

// Powr, for which a NaN argument gives a NaN even where the other is 1 or 0, as in no power of Pow.
inline void powr_exact(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rounding) {
  if (mpfr_nan_p(x) || mpfr_nan_p(y)) return mpfr_set_nan(r);
  mpfr_powr(r, x, y, rounding);
}

inline const Reference kPowReference{mpfr_pow, rough_pow, kRoughPowMargin};
inline const Reference kPowxReference{powx_exact, rough_pow, kRoughPowMargin};
inline const Reference kPowrReference{powr_exact, rough_powr, kRoughPowMargin};

}  // namespace zeb::test
