// The exact reference of InvCbrt, which MPFR has no single call for, for its tests and the worst
// arguments'.
#pragma once

#include <mpfr.h>

namespace zeb::test {

inline void inverse_cube_root(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_cbrt(r, x, rounding);
  mpfr_ui_div(r, 1, r, rounding);
}

}  // namespace zeb::test
