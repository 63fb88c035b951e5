// What the vector paths of ErfcInv and CdfNormInv leave to scalar code: the ends of the domain, and
// the far tail, where both are smooth functions of s = √(-ln y).
#pragma once

#include "simd/classify.h"
#include "simd/flags.h"
#include "zeb/vm.h"

namespace zeb::vm {

// The special routine of a function on (0, end) that runs from `sign` · ∞ to the opposite infinity.
// It goes by the bits of x: pass times_one(x) to let the flush mode make a subnormal zero.
template <class T>
ArqStatus inverse_special(T x, T& result, T end, T sign, auto tail) {
  if (is_nan(x)) {
    result = x * x;
  } else if (is_zero(x) || bits(x) == bits(end)) {
    result = raise_divide_by_zero(is_zero(x) ? sign : -sign);
    return ARQ_SINGULARITY;
  } else if (bits(x) > bits(end)) {
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  } else {
    result = tail(x);
  }
  return ARQ_OK;
}

// The leading 16 or 17 bits of x.
inline double short_head(double x) {
  constexpr double kFactor = 0x1.8p36;
  return x * (kFactor + 1) - x * kFactor;
}

// From polynomials in 1/s, to half an ulp: erfcinv y for 0 < y < 2^-53, and the normal quantile for
// 0 < p < e^-16 / 2.
double dErfcInvTail(double y);
double CdfNormInvTail(double p);

// From a rational function of s in double-double, for 0 < y <= 1/8 and 0 < p <= 1/16. The first is
// within an ulp, the second nearly always correctly rounded.
double dErfcInvScalarDD(double y);
double dCdfNormInvScalarDD(double p);

// factor · erfcinv y from a shorter rational function, to 2e-12, for a float 0 < y <= 1/8.
double scaled_erfc_inv_for_float(double y, double factor);

inline constexpr double kRoot2 = 0x1.6a09e667f3bcdp+0;

}  // namespace zeb::vm
