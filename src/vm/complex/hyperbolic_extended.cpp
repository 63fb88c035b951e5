// cosh, sinh and tanh of x + iy from the real functions of x and y, and cos, sin and tan as their
// values at iz.
#include "vm/complex/extended_functions.h"
#include "vm/extended/extended.h"

namespace zeb::vm {
namespace {

// sin y or cos y of an infinity or a NaN.
double undefined(double y) { return y * opaque(0.0); }

double zero_like_product(double x, double y) { return xor_sign(sign_of(x), y); }

// Numbers with the signs of sin y and cos y, to multiply an infinite cosh x or sinh x.
SinCos80 direction(double x, double y) {
  if (is_finite(x)) discard(raise_overflow<double>());
  if (is_infinite(x) && abs(y) < 1) return {y, 1};
  return {SinExt(y), CosExt(y)};
}

ComplexDouble cosh(double x, double y) {
  if (is_nan(x)) return {times_one(x), is_zero(y) ? y : is_finite(y) ? times_one(x) : undefined(y)};
  if (is_zero(y)) return rounded(CoshExt(x), zero_like_product(x, y));
  if (!is_finite(y)) {
    if (is_zero(x)) return {undefined(y), is_nan(y) ? -x : zero_like_product(x, y)};
    return {is_finite(x) ? undefined(y) : kInfinity<double>, undefined(y)};
  }
  if (is_zero(x)) return rounded(CosExt(y), x * SinExt(y));
  if (abs(x) >= kCoshLimit) {
    const auto [sin, cos] = direction(x, y);
    return rounded(kInfinity<double> * cos, or_sign(kInfinity<double>, x) * sin);
  }
  const auto [sin, cos] = SinCosExt(y);
  const auto [sinh, cosh] = SinhCoshExt(x);
  return rounded(cosh * cos, sinh * sin);
}

ComplexDouble sinh(double x, double y) {
  if (is_zero(y)) return rounded(SinhExt(x), y);
  if (!is_finite(y)) return {is_finite_nonzero(x) ? undefined(y) : times_one(x), undefined(y)};
  if (is_nan(x)) return {times_one(x), times_one(x)};
  if (is_zero(x)) return rounded(x * CosExt(y), SinExt(y));
  if (abs(x) >= kCoshLimit) {
    const auto [sin, cos] = direction(x, y);
    return rounded(or_sign(kInfinity<double>, x) * cos, kInfinity<double> * sin);
  }
  const auto [sin, cos] = SinCosExt(y);
  const auto [sinh, cosh] = SinhCoshExt(x);
  return rounded(sinh * cos, cosh * sin);
}

// A zero with the sign of sin 2y.
double zero_like_double_angle(double y) {
  if (!is_finite(y) || abs(y) < 1) return is_nan(y) ? 0 : sign_of(y);
  const auto [sin, cos] = SinCosExt(y);
  return sin * cos < 0 ? -0.0 : 0.0;
}

// tanh(x + iy) = (sinh x cosh x + i sin y cos y) / (sinh^2 x + cos^2 y).
ComplexDouble tanh(double x, double y) {
  if (is_nan(x)) return {times_one(x), is_zero(y) ? y : times_one(is_nan(y) ? y : x)};
  if (is_infinite(x))
    return {or_sign(1.0, x), zero_like_double_angle(is_nan(y) ? times_one(y) : y)};
  if (!is_finite(y)) return {undefined(y), undefined(y)};
  if (is_zero(x)) return rounded(x, TanExt(y));
  if (abs(x) >= kTanhLimit) {
    if (!is_zero(y)) discard(raise_underflow<double>());
    return {or_sign(1.0, x) - opaque(0x1p-1022), zero_like_double_angle(y)};
  }
  const auto [sinh, cosh] = SinhCoshExt(x);
  const auto [sin, cos] = SinCosExt(y);
  const Float80 denominator = sinh * sinh + cos * cos;
  return rounded((sinh * cosh) / denominator, (sin * cos) / denominator);
}

// The rotations of cos and sin make every NaN that they negate positive.
double negated_or_positive_nan(double v) { return is_nan(v) ? abs(v) : -v; }

}  // namespace

ComplexDouble zCoshCore(ComplexDouble z) { return flag_subnormal(cosh(z.re, z.im)); }
ComplexDouble zSinhCore(ComplexDouble z) { return flag_subnormal(sinh(z.re, z.im)); }
ComplexDouble zTanhCore(ComplexDouble z) { return flag_subnormal(tanh(z.re, z.im)); }

ComplexDouble zCosCore(ComplexDouble z) { return zCoshCore({negated_or_positive_nan(z.im), z.re}); }

ComplexDouble zSinCore(ComplexDouble z) {
  const ComplexDouble w = zSinhCore({negated_or_positive_nan(z.im), z.re});
  return {w.im, negated_or_positive_nan(w.re)};
}

ComplexDouble zTanCore(ComplexDouble z) { return rotated(zTanhCore, z); }

}  // namespace zeb::vm
