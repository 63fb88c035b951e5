// The scalar two-argument arctangent. A quotient q below 1/8 goes straight into a series; otherwise
// atan q = atan c + atan((q - c) / (1 + q c)), where c is the middle of q's half of a binade.
#include "vm/invtrig/atan2_scalar.h"

#include <algorithm>
#include <iterator>

#include "simd/classify.h"
#include "simd/convert.h"
#include "simd/flags.h"
#include "simd/polynomial.h"
#include "vm/invtrig/angles.h"
#include "vm/tables/atan_half_binades.h"

namespace zeb::vm {
namespace {

using Sum = HiLo<double>;

constexpr Sum kPi = kPiParts<double>, kRightAngle = kHalfPiParts<double>;
constexpr Sum kQuarterPi{kPi.hi / 4, kPi.lo / 4};
constexpr Sum kThreeQuarterPi{0x1.2d97c7f3321d2p+1, 0x1.a79394c9e8a0ap-54};
constexpr double kTableStart = 0.125;

// Differences of the exponent fields, from which on a quotient is its own arctangent, and from
// which on it no longer shows beside a right angle.
constexpr int kLinearGap = 54, kNegligibleGap = 74;

// With the inexact flag.
double rounded(Sum constant) { return constant.hi + opaque(constant.lo); }

Sum split(double x) { return split_by_factor(x, 0x1p27 + 1); }

Sum with_short_head(double hi, double lo) {
  const Sum parts = split(hi);
  return {parts.hi, lo + parts.lo};
}

// a + b c, for a c of three bits.
Sum add_product(double a, double b, double c) {
  const Sum parts = split(b), product = fast_two_sum(parts.hi * c, parts.lo * c);
  const Sum sum = two_sum(a, product.hi);
  return with_short_head(sum.hi, sum.lo + product.lo);
}

// For short heads.
Sum quotient(Sum n, Sum d) {
  const double r = split(1 / d.hi).hi;
  const double e = (1 - d.hi * r) - d.lo * r;
  const double correction = ((e + 1) * e) * r;
  return fast_two_sum(r * n.hi, (n.hi * correction + correction * n.lo) + n.lo * r);
}

// atan t for |t| < 1/8, given t^2.
Sum small_atan(Sum quotient, double square) {
  const Sum t = with_short_head(quotient.hi, quotient.lo);
  const Sum v =
      split(square * horner(square, -0x1.029bd34239994p-4, 0x1.3ab7c1048afd1p-4,
                            -0x1.745be69cca475p-4, 0x1.c71c6f9b157d3p-4, -0x1.2492492382a27p-3,
                            0x1.99999999991bbp-3, -0x1.5555555555555p-2));
  const Sum leading = two_sum(t.hi, v.hi * t.hi);
  return {leading.hi, (t.lo + leading.lo) + ((v.hi * t.lo + v.lo * t.lo) + v.lo * t.hi)};
}

// atan(y / x) for positive arguments.
Sum first_quadrant_angle(double y, double x) {
  const double q = y / x;
  const double scale =
      power_of_two<double>(std::clamp(Ieee<double>::kBias - exponent_field(y), -1022, 1022));
  y *= scale, x *= scale;
  if (q < kTableStart) return small_atan(quotient(split(y), split(x)), q * q);

  // Only a subnormal x takes q beyond the last row. There c stays the last row's own, so that
  // the node's arctangent and the reduction share one c; the reduced quotient is then below
  // 2^-53 and the series takes it whole.
  constexpr int kHalfBinade = 19;
  constexpr u32 kFirstHalfBinade = high_word(kTableStart) >> kHalfBinade;
  const u32 row = std::min<u32>((high_word(q) >> kHalfBinade) - kFirstHalfBinade,
                                std::size(atan_half_binades) - 1);
  const double c = from_words((2 * (kFirstHalfBinade + row) + 1) << (kHalfBinade - 1));

  const Sum t = quotient(add_product(y, x, -c), add_product(x, y, c));
  const Sum rest = small_atan(t, t.hi * t.hi);
  const auto [node_hi, node_lo] = atan_half_binades[row];
  const Sum sum = two_sum(rest.hi, node_hi);
  return {sum.hi, (rest.lo + sum.lo) + node_lo};
}

// atan2(|y|, x) for finite arguments other than zero, whose gap is below the linear one.
Sum upper_angle_in_parts(double y, double x) {
  const Sum angle = first_quadrant_angle(abs(y), abs(x));
  if (!sign_bit(x)) return angle;
  const Sum difference = two_sum(kPi.hi, -angle.hi);
  return {difference.hi, (kPi.lo + difference.lo) - angle.lo};
}

// A quotient that is its own arctangent, with the flags of a result of type T.
template <class T>
double tiny_angle(double q) {
  const T narrowed = static_cast<T>(q);
  return is_normal(narrowed) ? q * (1 + q) : narrowed * narrowed + q;
}

// atan2(y, x) for y >= 0.
template <class T>
double upper_angle(double y, double x) {
  const bool left = sign_bit(x);
  if (is_infinite(y) && is_infinite(x)) return rounded(left ? kThreeQuarterPi : kQuarterPi);
  if (is_zero(y) || is_infinite(x)) return left ? rounded(kPi) : 0;
  if (is_zero(x) || is_infinite(y)) return rounded(kRightAngle);

  const int gap = exponent_field(y) - exponent_field(x);
  if (gap <= -kLinearGap) return left ? rounded(kPi) : tiny_angle<T>(y / x);
  if (gap >= kNegligibleGap) return rounded(kRightAngle);
  if (gap >= kLinearGap) return (kRightAngle.lo - x / y) + kRightAngle.hi;
  const Sum angle = upper_angle_in_parts(y, x);
  return angle.hi + angle.lo;
}

template <class T>
T angle(T y, T x) {
  y = times_one(y), x = times_one(x);  // in flush mode a subnormal is a zero
  if (is_nan(y) || is_nan(x)) return ordered_add(y, x);
  return or_sign(static_cast<T>(upper_angle<T>(abs(y), x)), y);
}

// ---- Half turns ----

// Keeps the partial products of a tiny result normal.
constexpr double kLift = 0x1p82;

// For a short head.
double over_pi(Sum angle, Sum inverse_pi = kInvPiParts) {
  return ((angle.hi * inverse_pi.lo + angle.lo * inverse_pi.lo) + angle.lo * inverse_pi.hi) +
         angle.hi * inverse_pi.hi;
}

// y / (π x), for a quotient that is its own arctangent.
double tiny_quotient_over_pi(double y, double x) {
  Sum inverse_pi = kInvPiParts;
  if (y < 0x1p-969) {
    y *= kLift;
    inverse_pi = {inverse_pi.hi / kLift, inverse_pi.lo / kLift};
  }
  Sum q = quotient(split(y), split(x));
  const bool lifted = q.hi * inverse_pi.hi < 0x1p-962;
  if (lifted) q = quotient(split(y * kLift), split(x));
  return over_pi(with_short_head(q.hi, q.lo), inverse_pi) * (lifted ? 1 / kLift : 1);
}

// atan2(y, x) / π for y >= 0.
double upper_half_turns(double y, double x) {
  const bool left = sign_bit(x);
  if (is_infinite(y) && is_infinite(x)) return left ? 0.75 : 0.25;
  if (is_zero(y) || is_infinite(x)) return left ? 1 : 0;
  if (is_zero(x) || is_infinite(y)) return 0.5;

  const double larger = std::max(y, abs(x));
  if (larger >= 0x1p897) y *= 0x1p-128, x *= 0x1p-128;
  if (larger < 0x1p-896) y *= 0x1p128, x *= 0x1p128;

  const int gap = exponent_field(y) - exponent_field(x);
  if (gap <= -kLinearGap) return left ? 1 : tiny_quotient_over_pi(y, x);
  if (gap >= kNegligibleGap) return 0.5;
  if (gap >= kLinearGap) return over_pi({kRightAngle.hi, kRightAngle.lo - x / y});
  const Sum angle = upper_angle_in_parts(y, x);
  return over_pi(with_short_head(angle.hi, angle.lo));
}

}  // namespace

double Atan2Dbl(double y, double x) { return angle(y, x); }
float Atan2Flt(float y, float x) { return angle(y, x); }

double scalar_atan2pi(double y, double x) {
  y = times_one(y), x = times_one(x);
  if (is_nan(y) || is_nan(x)) return ordered_add(y, x);
  return or_sign(upper_half_turns(abs(y), x), y);
}

float scalar_atan2pi(float y, float x) {
  if (is_nan(y) || is_nan(x)) return ordered_add(y, x);
  // Widening makes a subnormal zero in flush mode, but beside a true zero it marks an axis.
  const bool upright = is_zero(x) && !is_zero(y);
  const double radians = upright ? rounded(kRightAngle) : upper_angle<float>(abs(y), x);
  return or_sign(static_cast<float>(radians * kInvPi<double>), y);
}

double tiny_angle_over_pi(double x) {
  const double a = abs(x);
  return or_sign(over_pi(split(((1 + a) * a) * kLift)) * (1 / kLift), x);
}

}  // namespace zeb::vm
