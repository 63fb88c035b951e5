// Sine and cosine in 80 bits. Small arguments take a short series. Others are reduced to
// |r| <= pi/4, carried as an 11-bit head and a tail, so that the leading terms of the polynomials
// are exact and the result suffers little more than its final rounding.
#include "simd/polynomial.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"
#include "vm/extended/trig_reduce.h"

namespace zeb::vm {
namespace {

using namespace extended;

// The joint routines sum their polynomials by Horner's rule, the single ones as two chains in z^2.
enum class Grouping { kHorner, kEvenOdd };

constexpr int kSeriesExponent = -5;

// c[0] z + c[1] z^2 + c[2] z^3 + c[3] z^4.
template <Grouping kGrouping>
Float80 quartic(Float80 z, const Float80 (&c)[4]) {
  if (kGrouping == Grouping::kHorner) return horner(z, c[3], c[2], c[1], c[0]) * z;
  const Float80 z2 = z * z;
  return (c[3] * z2 + c[1]) * z2 + (c[2] * z2 + c[0]) * z;
}

template <Grouping kGrouping>
Float80 small_sin(Float80 x, int e) {
  constexpr Float80 kSeries[] = {-0x1.5555555555555554p-3L, 0x1.11111111111061ccp-7L,
                                 -0x1.a01a019e39c950ap-13L, 0x1.71dc1c257bd5b426p-19L};
  const auto z = [x] { return x * x; };
  if (e < kNegligibleExponent) return nearly_identity(x, -1);
  if (e < -19) return ((-0x1.5555555555108888p-3L * x) * x) * x + x;
  if (e < -11)
    return (horner(z(), 0x1.111110e9c09c0c66p-7L, -0x1.5555555555555194p-3L) * z()) * x + x;
  return x + quartic<kGrouping>(z(), kSeries) * x;
}

template <Grouping kGrouping>
Float80 small_cos(Float80 x, int e) {
  constexpr Float80 kSeries[] = {-0x1.fffffffffffffffep-2L, 0x1.555555555553735ap-5L,
                                 -0x1.6c16c16982746e66p-10L, 0x1.a017181e8cbb222cp-16L};
  const auto z = [x] { return x * x; };
  if (e < kNegligibleExponent) return significand(x) == 0 ? 1 : inexact(1);
  if (e < -19) return (-0x1.ffffffffff54p-2L * x) * x + 1;
  if (e < -11) return horner(z(), 0x1.5555551088888e7cp-5L, -0x1.fffffffffffff2dep-2L) * z() + 1;
  return quartic<kGrouping>(z(), kSeries) + 1;
}

// The reduced argument r = u + v, where u has 11 bits.
struct Angle {
  u32 quadrant;
  Float80 u, v;
};

template <Reduced kReduceLarge(Float80)>
Angle reduce(Float80 a, int e) {
  if (e >= kLargeExponent) {
    const auto [quadrant, r] = kReduceLarge(a);
    const double scaled = static_cast<double>(r.hi) * 0x1.8p52;
    const Float80 u = (scaled + r.hi) - scaled;
    return {quadrant, u, (r.hi - u) + r.lo};
  }
  const u32 octant = integer_part(a * kFourOverPi);
  const auto first_split = [](Float80 t) { return split<31>(t); };
  const auto [quadrant, r] =
      octant == 0 ? Reduced{0, {a, 0}} : reduce_medium(a, octant, first_split);
  const Float80 u = head<11>(r.hi);
  return {quadrant, u, (r.hi - u) + r.lo};
}

// A series in r^2 whose first two coefficients are short heads plus c[0] and c[1].
struct Series {
  Float80 head2, head4, c[9];
};

constexpr Series kSinSeries = {
    -0x1.554p-3L,
    0x1.1p-7L,
    {-0x1.5555555555555556p-15L, 0x1.1111111111111108p-15L, -0x1.a01a01a01a019ff6p-13L,
     0x1.71de3a556c72eee2p-19L, -0x1.ae64567f53905bep-26L, 0x1.6124613951c16f3p-33L,
     -0x1.ae7f3bf16f439deep-41L, 0x1.95293fda749f14d2p-49L,
     -0x1.2cf78c767fd20a78p-57L}};  // sin(r)/r - 1
constexpr Series kCosSeries = {
    -0x1p-1L,
    0x1.5p-5L,
    {0x1.57d880e280a1935ep-77L, 0x1.555555555555554ap-11L, -0x1.6c16c16c16c16bbap-10L,
     0x1.a01a01a01a00ddb8p-16L, -0x1.27e4fb7788fcba1p-22L, 0x1.1eed8efdf81f8594p-29L,
     -0x1.939747421c6dfc4p-37L, 0x1.ae7b068e586a6c14p-45L,
     -0x1.651bf7374b0d3e0ap-53L}};  // cos(r) - 1

// The value of a series as a 10-bit head and a tail.
template <Grouping kGrouping>
[[gnu::always_inline]] inline Sum evaluate(const Series& series, const Angle& angle) {
  const auto& c = series.c;
  const Float80 u = angle.u, v = angle.v;
  const Float80 u2 = u * u, u4 = u2 * u2;
  const Float80 rest2 = u * v + (u + v) * v;  // r^2 - u^2
  const Float80 z = rest2 + u2;
  const Float80 rest4 = rest2 * u2 + rest2 * z;  // r^4 - u^4

  Float80 tail;
  if constexpr (kGrouping == Grouping::kHorner) {
    tail = z * horner(z, c[8], c[7], c[6], c[5], c[4], c[3], c[2], c[1], c[0]);
  } else {
    const Float80 z2 = rest4 + u4;
    tail = z * horner(z2, c[8], c[6], c[4], c[2], c[0]) + z2 * horner(z2, c[7], c[5], c[3], c[1]);
  }
  tail = (tail + series.head4 * rest4) + series.head2 * rest2;

  const Float80 exact = series.head4 * u4 + series.head2 * u2;
  const Float80 hi = head<10>(exact + tail);
  return {hi, tail + (exact - hi)};
}

template <Grouping kGrouping>
Sum reduced_sin(const Angle& angle) {
  const Float80 u = angle.u, v = angle.v;
  const Sum p = evaluate<kGrouping>(kSinSeries, angle);
  const Float80 product = u * p.hi;
  const Float80 hi = u + product;
  return {hi, ((p.hi * v + p.lo * (u + v)) + v) + ((u - hi) + product)};
}

template <Grouping kGrouping>
Sum reduced_cos(const Angle& angle) {
  const Sum p = evaluate<kGrouping>(kCosSeries, angle);
  const Float80 hi = 1 + p.hi;
  return {hi, p.lo + (p.hi + (1 - hi))};
}

// A value of the reduced angle, with the sign that the sine has in `quadrant`.
Float80 in_quadrant(const Sum& value, u32 quadrant) {
  static constexpr double kSigns[] = {1, 1, -1, -1};
  const Float80 sign = kSigns[quadrant % 4];
  return value.hi * sign + value.lo * sign;
}

// sin(-x) = sin(x + pi) and cos x = sin(x + pi/2).
u32 sin_quadrant(const Angle& angle, Float80 x) { return angle.quadrant + 2 * sign_bit(x); }
u32 cos_quadrant(const Angle& angle) { return angle.quadrant + 1; }

template <Reduced kReduceLarge(Float80)>
SinCos80 sin_and_cos(Float80 x) {
  using enum Grouping;
  const int e = exponent(x);
  if (e < kSeriesExponent) return {small_sin<kHorner>(x, e), small_cos<kHorner>(x, e)};
  if (e == kNonFiniteExponent) return {not_a_number(x), not_a_number(x)};

  const Angle angle = reduce<kReduceLarge>(AbsExt(x), e);
  const Sum values[] = {reduced_sin<kHorner>(angle), reduced_cos<kHorner>(angle)};
  const auto place = [&](u32 quadrant) { return in_quadrant(values[quadrant % 2], quadrant); };
  return {place(sin_quadrant(angle, x)), place(cos_quadrant(angle))};
}

Float80 single_value(const Angle& angle, u32 quadrant) {
  using enum Grouping;
  return in_quadrant(quadrant % 2 ? reduced_cos<kEvenOdd>(angle) : reduced_sin<kEvenOdd>(angle),
                     quadrant);
}

}  // namespace

SinCos80 SinCosExt(Float80 x) { return sin_and_cos<TrigReduceExt>(x); }
SinCos80 SinCosExt2(Float80 x) { return sin_and_cos<TrigReduceExt2>(x); }

Float80 SinExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSeriesExponent) return small_sin<Grouping::kEvenOdd>(x, e);
  if (e == kNonFiniteExponent) return not_a_number(x);
  const Angle angle = reduce<TrigReduceExt>(AbsExt(x), e);
  return single_value(angle, sin_quadrant(angle, x));
}

Float80 CosExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSeriesExponent) return small_cos<Grouping::kEvenOdd>(x, e);
  if (e == kNonFiniteExponent) return not_a_number(x);
  const Angle angle = reduce<TrigReduceExt>(AbsExt(x), e);
  return single_value(angle, cos_quadrant(angle));
}

}  // namespace zeb::vm
