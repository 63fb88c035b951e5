// The inverse circular and hyperbolic functions of a + ib.
//
// acos, acosh and asinh follow Hull, Fairgrieve and Tang: with A the mean distance of x + iy from
// the points ±1, one part of the result is an angle whose cosine or sine is x/A, the other is
// acosh A, and each switches to a formula without cancellation near its branch point.
#include "vm/complex/extended_functions.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"

namespace zeb::vm {
namespace {

using extended::kPi;

class Ellipse {
 public:
  // x, y > 0.
  Ellipse(Float80 x, Float80 y)
      : x_(x),
        y_(y),
        far_(SqrtExt((1 + x) * (1 + x) + y * y)),
        near_(SqrtExt(y * y + (x - 1) * (x - 1))),
        mean_((far_ + near_) * 0.5L) {}

  Float80 acos_angle() const {
    return x_ < kAcosCrossover * mean_ ? AcosExt(x_ / mean_) : Atan2Ext(other_leg(), x_);
  }

  Float80 asin_angle() const {
    return x_ <= kAsinCrossover * mean_ ? AsinExt(x_ / mean_) : Atan2Ext(x_, other_leg());
  }

  // acosh A.
  Float80 log_part() const {
    if (mean_ > 1.5L) return LnExt(mean_ + SqrtExt(mean_ * mean_ - 1));
    const Float80 near_excess = x_ < 1 ? y_ * y_ / (near_ - (x_ - 1)) : near_ + (x_ - 1);
    const Float80 above_one = (near_excess + far_excess()) * 0.5L;
    return Log1pExt(above_one + SqrtExt((1 + mean_) * above_one));
  }

 private:
  // The distance from -1, less 1 + x.
  Float80 far_excess() const { return y_ * y_ / (far_ + (1 + x_)); }

  // sqrt(A^2 - x^2).
  Float80 other_leg() const {
    const Float80 sum = x_ + mean_;
    if (x_ <= 1) return SqrtExt((sum * 0.5L) * (far_excess() + (near_ - (x_ - 1))));
    return y_ * SqrtExt((sum / ((x_ - 1) + near_) + sum / ((1 + x_) + far_)) * 0.5L);
  }

  Float80 x_, y_;
  Float80 far_, near_, mean_;  // the distances from -1 and 1, and A
};

// A multiple of pi, with the inexact flag.
double pi_times(Float80 multiple) {
  const double angle = static_cast<double>(kPi * multiple);
  discard(opaque(angle) + 0x1p-1022);
  return angle;
}

// atan2(y, x) for y >= 0, when x or y is infinite.
double angle_at_infinity(double y, double x) {
  discard(y + abs(x));  // a subnormal operand raises its flag
  if (is_finite(y)) return sign_bit(x) ? pi_times(1) : 0;
  return pi_times(is_finite(x) ? 0.5L : sign_bit(x) ? 0.75L : 0.25L);
}

// A result in the first quadrant or the upper half plane, before its signs are set.
struct AngleAndLog {
  double angle, log;

  AngleAndLog(Float80 wide_angle, Float80 wide_log)
      : angle(static_cast<double>(wide_angle)), log(static_cast<double>(wide_log)) {}
};

// acos(a + iy) = angle - i log, for y >= 0.
AngleAndLog acos_parts(double a, double y) {
  const double x = dAbsBits(a);
  if (is_infinite(x) || is_infinite(y)) return {angle_at_infinity(y, a), kInfinity<double>};
  if (is_zero(x)) return {pi_times(0.5L), AsinhExt(y)};
  if (is_zero(y)) {
    if (x < 1) return {AcosExt(a), 0};
    return {sign_bit(a) ? pi_times(1) : 0, AcoshExt(x)};
  }
  const Ellipse ellipse(x, y);
  const Float80 angle = ellipse.acos_angle();
  return {sign_bit(a) ? kPi - angle : angle, ellipse.log_part()};
}

// asin(x + iy) = angle + i log, for x, y >= 0.
AngleAndLog asin_parts(double x, double y) {
  if (is_infinite(x) || is_infinite(y)) return {angle_at_infinity(x, y), kInfinity<double>};
  if (is_zero(x)) return {0, AsinhExt(y)};
  if (is_zero(y)) {
    if (x < 1) return {AsinExt(x), 0};
    return {pi_times(0.5L), AcoshExt(x)};
  }
  const Ellipse ellipse(x, y);
  return {ellipse.asin_angle(), ellipse.log_part()};
}

// For an argument with a NaN part: each part its own NaN if it is one, else the other's.
ComplexDouble both_nan(double a, double b) {
  return {times_one(is_nan(a) ? a : b), times_one(is_nan(b) ? b : a)};
}

// ln(|1 + z|^2 / |1 - z|^2) / 4.
Float80 atanh_real_part(Float80 a, Float80 b) {
  const Float80 p = (1 + a) * (1 + a) + b * b;
  const Float80 q = b * b + (a - 1) * (a - 1);
  if (kAtanhThreshold * q < AbsExt(p - q)) return LnExt(p / q) * 0.25L;
  return AtanhExt(2 * a / ((1 + a * a) + b * b)) * 0.5L;
}

Float80 atanh_imaginary_part(Float80 a, Float80 b) {
  const Float80 d = (1 - a * a) - b * b;
  if (AbsExt(d) < kAtanhThreshold) return 0.5L * (Atan2Ext(b, 1 + a) - Atan2Ext(-b, 1 - a));
  return Atan2Ext(2 * b, d) * 0.5L;
}

ComplexDouble atanh(double a, double b) {
  if (is_zero(a)) return rounded(a, AtanExt(b));
  if (is_infinite(a) || is_infinite(b)) {
    const double re = is_nan(a) ? 0 : sign_of(a);
    if (is_nan(b)) return {re, times_one(b)};
    discard(abs(a) + abs(b));  // a subnormal operand raises its flag
    // Beside an infinite imaginary part the right angle is the limit itself, so it is exact.
    constexpr double kRightAngle = static_cast<double>(kPi * 0.5L);
    const bool exact = is_infinite(b) && !is_nan(a);
    return {re, or_sign(exact ? kRightAngle : pi_times(0.5L), b)};
  }
  if (is_nan(a) || is_nan(b)) return both_nan(a, b);
  if (!is_zero(b)) return rounded(atanh_real_part(a, b), atanh_imaginary_part(a, b));
  if (abs(a) <= 1) return rounded(AtanhExt(a), b);
  return rounded(atanh_real_part(a, 0), or_sign(pi_times(0.5L), b));
}

}  // namespace

ComplexDouble zAcosCore(ComplexDouble z) {
  const auto [a, b] = z;
  if (has_nan_part(z)) {
    const ComplexDouble nan = both_nan(a, b);
    if (is_infinite(b)) return {nan.re, -b};
    return {is_zero(a) ? pi_times(0.5L) : nan.re, is_infinite(a) ? abs(a) : nan.im};
  }
  const auto [angle, log] = acos_parts(a, dAbsBits(b));
  return flag_subnormal(ComplexDouble{angle, or_sign(log, -b)});
}

ComplexDouble zAcoshCore(ComplexDouble z) {
  const auto [a, b] = z;
  if (has_nan_part(z)) {
    const ComplexDouble nan = both_nan(a, b);
    return {has_infinite_part(z) ? kInfinity<double> : nan.re, nan.im};
  }
  const auto [angle, log] = acos_parts(a, dAbsBits(b));
  return flag_subnormal(ComplexDouble{log, or_sign(angle, b)});
}

ComplexDouble zAsinhCore(ComplexDouble z) {
  const auto [a, b] = z;
  if (has_nan_part(z)) {
    const ComplexDouble nan = both_nan(a, b);
    return {is_infinite(a) ? a : is_infinite(b) ? abs(b) : nan.re, is_zero(b) ? b : nan.im};
  }
  const auto [angle, log] = asin_parts(dAbsBits(b), dAbsBits(a));
  return flag_subnormal(ComplexDouble{or_sign(log, a), or_sign(angle, b)});
}

ComplexDouble zAtanhCore(ComplexDouble z) { return flag_subnormal(atanh(z.re, z.im)); }
ComplexDouble zAsinCore(ComplexDouble z) { return rotated(zAsinhCore, z); }
ComplexDouble zAtanCore(ComplexDouble z) { return rotated(zAtanhCore, z); }

}  // namespace zeb::vm
