// The tangent in 80 bits: tan r or -cot r of the reduced argument r = c + s, where c = j pi/64 has
// tabulated values and |s| < pi/64 takes a polynomial.
#include "simd/polynomial.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"
#include "vm/extended/trig_reduce.h"
#include "vm/tables/extended_tan.h"

namespace zeb::vm {
namespace {

using namespace extended;

// The table row of c = 0. With |r| at most about pi/4, which is 16 steps of pi/64, j runs from -16
// to 16 and the rows from 1 to 33. Row 17 is not read: 1 / (sin c cos c) has no value there, so
// TanExt sends j = 0 to the near-zero forms.
constexpr int kMiddleRow = 17;

Float80 small_tan(Float80 x, int e) {
  if (e < kNegligibleExponent) return nearly_identity(x, 1);
  // The three returns from here on cut x + x^3/3 + 2x^5/15 + 17x^7/315 + 62x^9/2835 where the next
  // term no longer reaches the 64-bit significand. For e < -19, |x| < 2^-19 and the x^5 term is
  // under 2^-78 of x.
  if (e < -19) return ((0x1.5555555556666888p-2L * x) * x) * x + x;
  if (e < -12)
    return (((0x1.5555555555554e6cp-2L + (0x1.1111117f98d6ba34p-3L * x) * x) * x) * x) * x + x;
  const Float80 z = x * x, z2 = z * z;
  return (z * horner(z2, 0x1.ba1ba1ba1b46f5aap-5L, 0x1.5555555555555556p-2L) +
          horner(z2, 0x1.664f5aa9c95c82bap-6L, 0x1.1111111111111112p-3L) * z2) *
             x +
         x;
}

// The reduction of |x|, with the sign of x put back on r.
Reduced reduce(Float80 x, int e) {
  const Float80 a = AbsExt(x);
  Reduced reduced;
  if (e >= kLargeExponent) {
    reduced = TrigReduceExt(a);
    const Sum hi = split<15>(reduced.r.hi);
    reduced.r = {hi.hi, hi.lo + reduced.r.lo};
  } else if (const u32 octant = integer_part(a * kFourOverPi)) {
    reduced = reduce_medium(a, octant, [](Float80 t) { return Sum{t, 0}; });
  } else {
    reduced = {0, split<15>(a)};
  }
  // Negating r is enough for a negative x: tan r and -cot r are both odd, and the quadrant keeps
  // its parity.
  return {reduced.quadrant, {reduced.r.hi * unit_sign(x), reduced.r.lo * unit_sign(x)}};
}

// tan(s)/s - 1 for z = s^2.
Float80 tan_series(Float80 z) {
  const Float80 z2 = z * z;
  return horner(z2, 0x1.226df7f28a070186p-7L, 0x1.ba1ba1ba1aebd04ep-5L, 0x1.5555555555555556p-2L) *
             z +
         z2 * horner(z2, 0x1.d8359bf46ef903eep-9L, 0x1.664f488c94b7db0ap-6L,
                     0x1.1111111111111378p-3L);
}

Float80 square(const Sum& s) { return (s.hi + (s.hi + s.lo)) * s.lo + s.hi * s.hi; }

Float80 tan_near_zero(const Sum& r) {
  const Float80 whole = r.hi + r.lo;
  const Float80 p = tan_series(whole * whole);
  const Float80 product = r.hi * p;
  const Float80 hi = r.hi + product;
  return ((r.lo + p * r.lo) + (product + (r.hi - hi))) + hi;
}

// -cot r = -1/r + r/3 + r^3/45 + ..., with the reciprocal corrected by its residual.
Float80 neg_cot_near_zero(const Sum& r) {
  const Float80 whole = r.hi + r.lo;
  const Float80 v = -1 / whole;
  const Float80 z = square(r), z2 = z * z;
  const Float80 series =
      horner(z2, 0x1.66a8ee053de8e126p-16L, 0x1.1566abc01155fac6p-9L, 0x1.5555555555555556p-2L) *
          whole +
      (horner(z2, 0x1.22b6d9d5bd83c6eap-19L, 0x1.bbd779337f552468p-13L, 0x1.6c16c16c16c16c18p-6L) *
       z) *
          whole;
  // v * r + 1 is zero when v is exactly -1/r, so adding v times that residual is a Newton step
  // that removes most of the division's error.
  return (series + v * (v * r.hi + (r.lo * v + 1))) + v;
}

// tan(c + s) = tan c - (1 / (sin c cos c)) · tan s / (tan s - cot c).
Float80 tan_at_node(int row, const Sum& s) {
  const auto [factor_hi, factor_lo] = TanExt_InvSinCos[row];
  const auto [tan_hi, tan_lo] = TanExt_Tan[row];
  const auto [neg_cot_hi, neg_cot_lo] = TanExt_NegCot[row];

  const Float80 whole = s.hi + s.lo;
  const Float80 p = tan_series(whole * whole);
  const Sum rough = {p * s.hi + s.hi, s.lo + s.lo * p};
  const Float80 t_hi = head<15>(rough.lo + rough.hi);
  const Float80 t_lo = rough.lo + (rough.hi - t_hi);

  const Sum n = {factor_hi * t_hi, factor_hi * t_lo + (t_lo + t_hi) * factor_lo};
  const Sum d = {t_hi + neg_cot_hi, t_lo + neg_cot_lo};
  const Float80 v = -1 / (d.lo + d.hi);
  const Float80 v_lo = (d.hi * v + (d.lo * v + 1)) * v;
  return (tan_hi + n.hi * v) + ((n.lo * v + v_lo * (n.lo + n.hi)) + tan_lo);
}

// -cot(c + s) = -cot c + (1 / (sin c cos c)) · tan s / (tan s + tan c).
Float80 neg_cot_at_node(int row, const Sum& s) {
  const auto [factor_hi, factor_lo] = TanExt_InvSinCos[row];
  const auto [tan_hi, tan_lo] = TanExt_Tan[row];
  const auto [neg_cot_hi, neg_cot_lo] = TanExt_NegCot[row];

  const Float80 t_lo = s.lo + tan_series(square(s)) * (s.hi + s.lo);
  const Float80 n_lo = factor_hi * t_lo + (s.hi + t_lo) * factor_lo;
  const Float80 rough = n_lo + factor_hi * s.hi;
  const Float80 n = (n_lo + (factor_hi * s.hi - rough)) + rough;

  // s has the sign of c, because j is cut toward zero, so the two tangents add up and the divisor
  // cannot vanish.
  const Sum d = {s.hi + tan_hi, t_lo + tan_lo};
  const Float80 v = 1 / (d.lo + d.hi);
  const Float80 reciprocal = v - (d.hi * v + (d.lo * v - 1)) * v;
  return (Float80{neg_cot_lo} + neg_cot_hi) + reciprocal * n;
}

}  // namespace

Float80 TanExt(Float80 x) {
  constexpr Float80 kInvStep = 0x1.45f306dc9c882a54p+4L;  // 64 / pi
  constexpr Float80 kStepHi = 0x1.921fb544p-5, kStepLo = 0x1.0b4611a626331p-39;

  const int e = exponent(x);
  if (e < -10) return small_tan(x, e);
  // Infinity times 0 is NaN, and a NaN stays one. This comes before reduce, which needs a finite
  // argument.
  if (e == kNonFiniteExponent) return x * opaque(0.0L);

  const auto [quadrant, r] = reduce(x, e);
  const bool cotangent = quadrant % 2;
  const Float80 steps = kInvStep * (r.hi + r.lo);
  const int count = static_cast<int>(integer_part(AbsExt(steps)));
  if (count == 0) return cotangent ? neg_cot_near_zero(r) : tan_near_zero(r);

  const int j = sign_bit(steps) ? -count : count;
  // The difference of the high parts is exact: kStepHi has 31 significant bits, so its product
  // with j is exact, and r.hi lies between about one and two times that product.
  const Sum s = {r.hi - j * kStepHi, r.lo - j * kStepLo};
  // For x = 2 the octant is 2, the quadrant 1 and r = 2 - pi/2 = 0.4292. steps = 8.74 gives j = 8
  // and s = 0.0365, so row 25 yields -cot r = -2.185.
  return cotangent ? neg_cot_at_node(kMiddleRow + j, s) : tan_at_node(kMiddleRow + j, s);
}

}  // namespace zeb::vm
