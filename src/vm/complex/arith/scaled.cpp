/*
 * Splits the parts of two complex doubles into mantissas and integer exponents, so that products
 * of huge or tiny numbers neither overflow nor lose bits midway. scaled_product normalizes the
 * four parts and forms both sums of products, each with an exponent of its own. Its arguments must
 * be finite, and b without a zero part. unscaled then applies the exponent, and a result overflows
 * or underflows only there.
 */
#include "vm/complex/arith/scaled.h"

#include "simd/flags.h"
#include "vm/complex/arith/exact_products.h"

namespace zeb::vm {
namespace {

using Format = Ieee<double>;

// Scaling by 2^kLift makes every subnormal normal.
constexpr int kLift = 53;

// w·x + y·z, where only w and y may be zero.
ScaledSum scaled_sum(Scaled<double> w, Scaled<double> x, Scaled<double> y, Scaled<double> z) {
  const int first = w.exponent + x.exponent, second = y.exponent + z.exponent;
  const HiLo<double> wx = exact_product(w.mantissa, x.mantissa);
  // A zero has exponent 0, which says nothing of its size, so the mantissas are tested along with
  // the gap.
  if (y.mantissa == 0 || (w.mantissa != 0 && first > second + kNegligibleGap)) return {wx, first};
  if (w.mantissa == 0 || second > first + kNegligibleGap) {
    return {exact_product(y.mantissa, z.mantissa), second};
  }
  const double aligned = z.mantissa * power_of_two<double>(second - first);
  return {sum_of_products(wx, exact_product(y.mantissa, aligned)), first};
}

}  // namespace

Scaled<double> normalized(double x) {
  if (is_zero(x)) return {x, 0};
  // The least subnormal, 2^-1074, is lifted to 2^-1021, and its exponent comes out as 2 - 1023 -
  // 53 = -1074.
  const int lift = is_normal(x) ? 0 : kLift;
  x *= power_of_two<double>(lift);
  return {from_bits((bits(x) & ~Format::kExponentMask) | Format::kOne),
          exponent_field(x) - Format::kBias - lift};
}

Complex<ScaledSum> scaled_product(ComplexDouble a, ComplexDouble b) {
  const auto ar = normalized(a.re), ai = normalized(a.im);
  const auto br = normalized(b.re), bi = normalized(b.im);
  return {scaled_sum(ar, br, ai, {-bi.mantissa, bi.exponent}), scaled_sum(ai, br, ar, bi)};
}

double unscaled(ScaledSum x) {
  constexpr int kLowestNormal = 1 - Format::kBias;
  constexpr int kLowestWithExactHead = -1035;

  const auto [head, tail] = x.mantissa;
  if (head == 0) return head;
  const auto [mantissa, shift] = normalized(head + tail);
  const int exponent = x.exponent + shift;
  if (exponent > Format::kBias) return or_sign(raise_overflow<double>(), mantissa);
  if (exponent >= kLowestNormal) return mantissa * power_of_two<double>(exponent);
  if (exponent < kLowestNormal - kLift) return or_sign(raise_underflow<double>(), mantissa);

  const auto lowered = [&](double value) {
    return (value * power_of_two<double>(exponent + kLift)) * power_of_two<double>(-kLift);
  };
  // Where few bits are lost, rounding the sum a second time would show. So only the tail is
  // rounded.
  const double unit = power_of_two<double>(-shift);
  // At 2^-1035 a head of 26 bits ends near 2^-1060, well above the last subnormal bit, 2^-1074, so
  // lowering it is exact.
  return exponent >= kLowestWithExactHead ? lowered(head * unit) + lowered(tail * unit)
                                          : lowered(mantissa);
}

}  // namespace zeb::vm
