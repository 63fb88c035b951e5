// Arcsine and arccosine in 80 bits: an odd series below 1/2, and above it
// asin a = pi/2 - 2 asin sqrt((1 - a) / 2).
#include "simd/polynomial.h"
#include "vm/extended/extended.h"
#include "vm/extended/odd_series.h"

namespace zeb::vm {
namespace {

using namespace extended;

// The head ends at 2^-30, so AcosExt can subtract the short head of a small argument from it
// without rounding.
constexpr Sum kHalfPi = {0x1.921fb544p+0L, 0x1.0b4611a62633145cp-34L};

constexpr SmallOddSeries kSmall = {0x1.555555555f155556p-3L,
                                   {0x1.5555555555551f36p-3L, 0x1.33333449c57d3ep-4L},
                                   {0x1.555555555555555p-3L, 0x1.333333333346a246p-4L,
                                    0x1.6db6db53a44cb9fep-5L, 0x1.f1d5a7783ab912fcp-6L}};

// asin(v)/v - 1 for |v| <= 1/2, as an exact part and a tail.
Sum asin_excess(Float80 v, const Sum& parts) {
  // Short forms of 1/6 and 3/40, the coefficients of v² and v⁴. What they leave out returns in the
  // last coefficients of the polynomials: 1/6 - kHead3 is the 0x1.5555p-15 that ends `low`.
  constexpr Float80 kHead3 = 0x1.554p-3L, kHead5 = 0x1.334p-4L;

  const EvenPowers p(v, parts);
  // Below 1/4 only the v² term needs a short head, and the coefficient of v⁴ stays whole in
  // `high`.
  if (exponent(v) < -2) {
    const Float80 low =
        horner(p.x4, 0x1.bab457d7cf22fe78p-8L, 0x1.3fbb56b43dabade4p-7L, 0x1.c9998c7a30b76bdp-7L,
               0x1.6e8ba2e8336ed38cp-6L, 0x1.6db6db6db6da8984p-5L, 0x1.555555555555548ap-15L);
    const Float80 high =
        horner(p.x4, 0x1.32214da78943851p-7L, 0x1.14ea16be9bdf52f6p-7L, 0x1.7a8925f992cd42ccp-7L,
               0x1.1c4ec510a47b36cap-6L, 0x1.f1c71c71c85d731ap-6L, 0x1.3333333333333388p-4L);
    return {p.second.hi * kHead3, (low * p.x2 + p.x4 * high) + p.second.lo * kHead3};
  }
  const Float80 low =
      horner(p.x4, -0x1.b4c5f776b4586894p-5L, -0x1.2b87299636fc74c8p-6L, 0x1.db409a12cbd665aap-9L,
             0x1.db34c89732edd7e4p-8L, 0x1.3fd9364a0ba25006p-7L, 0x1.c9999562bed8a7f6p-7L,
             0x1.6e8ba2e83f62a8bp-6L, 0x1.6db6db6db6d8ccbcp-5L, 0x1.5555555555554d86p-15L);
  const Float80 high =
      horner(p.x4, 0x1.4e135756b82a88b6p-5L, 0x1.95ae7c45e051e23ep-5L, 0x1.b36fb1274490aea2p-7L,
             0x1.c1975e4f1fc30b56p-8L, 0x1.1329f09967af91d2p-7L, 0x1.7a87dd814261ac58p-7L,
             0x1.1c4ec4ff863c182ap-6L, 0x1.f1c71c71c9251a44p-6L, -0x1.99999999996021bap-17L);
  return p.excess(kHead3, kHead5, low, high);
}

// asin v = v.hi + leading + v.lo + rest, where v.hi + leading is exact or nearly so.
struct Arcsine {
  Sum v;
  Float80 leading, rest;

  explicit Arcsine(const Sum& parts) : v(parts) {
    const Float80 whole = v.hi + v.lo;
    const Sum excess = asin_excess(whole, v);
    // This is (v.hi + v.lo) · (1 + excess) multiplied out: the product of the two heads stands
    // alone, and the smaller products go to `rest`.
    leading = excess.hi * v.hi;
    rest = whole * excess.lo + v.lo * excess.hi;
  }

  Float80 hi() const { return v.hi + leading; }
  Float80 lo() const { return v.lo + rest; }

  // pi/2 - multiple · asin v.
  Float80 from_right_angle(Float80 multiple) const {
    const Float80 u = kHalfPi.hi - multiple * hi();
    // u - kHalfPi.hi is what the first subtraction really took away, so the bracket brings back
    // its rounding error along with the low part of pi/2.
    return u + (((kHalfPi.lo - multiple * hi()) - (u - kHalfPi.hi)) - multiple * lo());
  }
};

// asin sqrt((1 - a) / 2), with the root refined by one Newton step.
Arcsine half_angle(Float80 a) {
  // Exact, because a is in [1/2, 1). It also keeps w above zero for the division by the root, and
  // the root at or below the 1/2 that asin_excess allows.
  const Float80 w = (1 - a) * 0.5L;
  const Float80 root = SqrtExt(w);
  const auto [hi, lo] = split<11>(root);
  // Equals (root + w / root) / 2, written as a correction to the short head.
  return Arcsine({hi, 0.5L * (lo + (w - root * hi) / root)});
}

bool is_unit(Float80 x) { return exponent(x) == 0 && AbsExt(x) == 1; }

}  // namespace

Float80 AsinExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSmall.kExponentLimit) return kSmall(x);
  if (e < -1) {
    const Sum parts = split<11>(x);
    return apply_excess(x, parts, asin_excess(x, parts));
  }
  // For x = -1/2 the root is 1/2, its arcsine pi/6, and pi/2 - 2 · pi/6 = pi/6 takes the sign of
  // x.
  if (e < 0) return half_angle(AbsExt(x)).from_right_angle(2) * unit_sign(x);
  return is_unit(x) ? inexact(kPi / 2) * x : not_a_number(x);
}

Float80 AcosExt(Float80 x) {
  const int e = exponent(x);
  if (e < kNegligibleExponent) return (kHalfPi.lo - x) + kHalfPi.hi;
  if (e < -12) return (kHalfPi.lo - kSmall(x)) + kHalfPi.hi;
  if (e < kSmall.kExponentLimit) {
    const auto [hi, lo] = split<31>(x);
    // The small terms are summed first, so that only the last addition rounds at the size of the
    // result.
    return (kHalfPi.lo - (lo + kSmall.nonic_excess(x) * x)) + (kHalfPi.hi - hi);
  }
  if (e < -1) return Arcsine(split<11>(x)).from_right_angle(1);
  if (e < 0) {
    const Arcsine half = half_angle(AbsExt(x));
    // acos(-a) = pi - acos a, taken as twice pi/2 - asin of the root: -1/2 gives 2 (pi/2 - pi/6) =
    // 2 pi/3.
    if (sign_bit(x)) return 2 * half.from_right_angle(1);
    // No pi enters here, so the result keeps its relative accuracy as x nears 1. The inner
    // difference recovers the rounding error of hi().
    return 2 * (half.hi() + (((half.v.lo + half.leading) - (half.hi() - half.v.hi)) + half.rest));
  }
  if (!is_unit(x)) return not_a_number(x);
  return sign_bit(x) ? inexact(kPi) : 0;
}

}  // namespace zeb::vm
