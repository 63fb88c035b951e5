// The logarithm of one complex value, ln|z| + i arg z. The difficulty is the real part near the
// unit circle, where it is log1p(|z|^2 - 1) / 2 and the difference must be formed without rounding.
#include <algorithm>

#include "simd/environment.h"
#include "simd/polynomial.h"
#include "vm/complex/extended_functions.h"
#include "vm/complex/ln_near_one.h"
#include "vm/explog/scalar_log.h"
#include "vm/extended/extended.h"
#include "vm/invtrig/atan2_scalar.h"

namespace zeb::vm {
namespace {

// x^2 and its rounding error.
HiLo<Float80> exact_square(Float80 x) {
  const Float80 square = x * x;
  const auto [hi, lo] = split_by_factor(x, 0x1p33L + 1);
  return {square, ((hi * hi - square) + (2 * lo) * hi) + lo * lo};
}

// |z|^2 - 1 near the unit circle, as an exact difference and three rounding errors.
struct Excess {
  Float80 difference, large_error, small_error, sum_error;
};

// ln|z| for a finite z, from a logarithm and from the half of a log1p of the Excess.
Float80 log_modulus(ComplexDouble z, Float80 (&ln)(Float80), auto near_one) {
  const Float80 a = dAbsBits(z.re), b = dAbsBits(z.im);
  const Float80 s = a * a + b * b;
  if (AbsExt(s - 1) > kNearOne) return 0.5L * ln(s);

  const HiLo<Float80> large = exact_square(std::max(a, b)), small = exact_square(std::min(a, b));
  return near_one(Excess{s - 1, large.lo, small.lo, two_sum(large.hi, small.hi).lo});
}

Float80 log_modulus(ComplexDouble z) {
  if (has_infinite_part(z)) return kInfinity<Float80>;
  return log_modulus(z, LnExt, [](const Excess& e) {
    return 0.5L * Log1pExt(e.difference + ((e.large_error + e.small_error) + e.sum_error));
  });
}

double log_modulus_by_polynomial(ComplexDouble z) {
  return static_cast<double>(log_modulus(z, LnExtI, [](const Excess& e) {
    const Float80 u = e.difference + ((e.sum_error + e.large_error) + e.small_error);
    return (0.5L *
            horner(u, 0x1.c7f1790822fbd308p-4L, -0x1.006a80c5dfbc52a2p-3L, 0x1.249233e5a9323aap-3L,
                   -0x1.555542e2bf003836p-3L, 0x1.9999999b52448e46p-3L, -0x1.00000000977443e8p-2L,
                   0x1.55555555554f2214p-2L, -0x1.fffffffffffd6098p-2L, 0x1.0000000000000002p+0L)) *
           u;
  }));
}

// An infinite part makes the modulus infinite, whatever the other is.
template <ComplexElement T>
T log_of_nan(T z) {
  const Part<T> angle = times_one(is_nan(z.re) ? z.re : z.im);
  return {has_infinite_part(z) ? kInfinity<Part<T>> : ordered_mul(z.im, z.re), angle};
}

}  // namespace

ComplexDouble zLnCore(ComplexDouble z) {
  if (has_nan_part(z)) return log_of_nan(z);
  return flag_subnormal(rounded(log_modulus(z), Atan2Ext(z.im, z.re)));
}

ComplexDouble zLog10Core(ComplexDouble z) {
  constexpr Float80 kLog10OfE = 0x1.bcb7b1526e50e32ap-2L;

  if (has_nan_part(z)) {
    const double nan = ordered_mul(z.re, z.im);
    return {has_infinite_part(z) ? kInfinity<double> : nan, nan};
  }
  const bool zero = is_zero(z.re) && is_zero(z.im);
  const Float80 modulus = zero ? raise_divide_by_zero(-1.0) : log_modulus(z);
  return flag_subnormal(rounded(modulus * kLog10OfE, Atan2Ext(z.im, z.re) * kLog10OfE));
}

ComplexDouble zLnCoreI(ComplexDouble z) {
  if (has_nan_part(z)) return log_of_nan(z);
  const double re = has_infinite_part(z) ? kInfinity<double>
                                         : with_guard<X87Precision>(kX87LongSignificand,
                                                                    log_modulus_by_polynomial, z);
  return flag_subnormal(ComplexDouble{re, Atan2Dbl(z.im, z.re)});
}

ComplexFloat cLnCore(ComplexFloat z) {
  if (has_nan_part(z)) return log_of_nan(z);
  const float angle = Atan2Flt(z.im, z.re);
  if (has_infinite_part(z)) return {kInfinity<float>, angle};

  const double x2 = double{z.re} * z.re, y2 = double{z.im} * z.im, s = x2 + y2;
  double re;
  if (abs(s - 1) > kNearOne) {
    re = 0.5 * (s == 0 ? raise_divide_by_zero(-1.0) : ln_of_positive(s));
  } else {
    const double u = (std::max(x2, y2) - 1) + std::min(x2, y2);
    re = (log1p_quotient(u) * 0.5) * u;
  }
  return flag_subnormal(ComplexFloat{static_cast<float>(re), angle});
}

}  // namespace zeb::vm
