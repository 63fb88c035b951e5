// ln x and ln(1 + x) in 80 bits: series around 1, the table step elsewhere.
#include "simd/polynomial.h"
#include "vm/extended/extended.h"
#include "vm/extended/log_stage.h"

namespace zeb::vm {
namespace {

using namespace extended;

// The series of degree 15 take -f/2 + kThirdHead f^2 exactly on the 11-bit head of f.
constexpr Float80 kThirdHead = 0x1.554p-2L;

// With about 11 bits in hi and 11 in kThirdHead, the square term takes about 33 bits. That leaves
// room for both the sum and the caller's further product with hi to be exact.
Float80 exact_excess(Float80 hi) { return -0.5L * hi + kThirdHead * (hi * hi); }

// For |f| < 2^-15 degree 5 is enough: the next term, f^6 / 6, is below 2^-77 of f. Adding f last
// leaves nearly all the rounding to that one addition.
Float80 log_next_to_one(Float80 f) {
  const Float80 z = f * f;
  return (horner(z, 0x1.999599a4befdf354p-3L, 0x1.5555555555582aa4p-2L) * f +
          horner(z, -0x1.ffffffff80095d14p-3L, -0x1p-1L)) *
             z +
         f;
}

// ln(1 + f) = hi + product + small, where the product is exact and hi is the head of f.
struct LogTerms {
  Float80 hi, product, small;
};

LogTerms log_near_one(Float80 f) {
  const auto [hi, lo] = split<11>(f);
  const Float80 square_rest = lo * (hi + f);
  const Float80 z = square_rest + hi * hi;
  const Float80 series =
      z * horner(z, 0x1.b47d6e7e4a137b6ep-5L, 0x1.3b0c445af4c91588p-4L, 0x1.745d3439d023a60ap-4L,
                 0x1.c71c71bb782ea9ep-4L, 0x1.2492492493494188p-3L, 0x1.999999999999846cp-3L,
                 0x1.5555555555555b8cp-14L) +
      horner(z, -0x1.20668a14a313ac6p-4L, -0x1.5558579c2467163p-4L, -0x1.9999990207afc0dcp-4L,
             -0x1.fffffffffe146e2ap-4L, -0x1.5555555555571eaap-3L, -0x1.ffffffffffffffd4p-3L,
             -0x1.3e51d45a5befcc8cp-75L) *
          f;
  const Float80 tail = (series + kThirdHead * square_rest) + -0.5L * lo;
  const Float80 exact = exact_excess(hi);
  // Together the three terms make f + f * (exact + tail), with f written as hi + lo. Only exact *
  // hi is kept apart, for the callers to add to hi.
  return {hi, exact * hi, ((exact + tail) * lo + tail * hi) + lo};
}

// `add` sums the terms near 1.
template <class Add>
Float80 logarithm(Float80 x, Add add) {
  const int e = exponent(x);
  // Zero is tested before the sign, so -0 gives minus infinity like +0, not a NaN.
  if (significand(x) == 0) return divided_by_zero(-1);
  if (sign_bit(x)) return not_a_number(x);
  if (e == kNonFiniteExponent) return quieted(x);
  // Subnormals have no leading integer bit for log_row and mantissa to rely on. The factor 2^75
  // makes even the smallest one normal, and the shift of -75 takes it out again.
  if (e == kSubnormalExponent) return table_log<31>(x * 0x1p75L, -75);

  if (x < 1 - 0x1p-5L || x >= 1 + 0x1p-4L + 0x1p-15L) return table_log<31>(x);
  if (x < 1 - 0x1p-16L || x >= 1 + 0x1p-15L) return add(log_near_one(x - 1));
  return x == 1 ? 0 : log_next_to_one(x - 1);
}

Float80 small_log1p(Float80 x, int e) {
  // ln(1 + x) lies below x, so its magnitude is smaller than |x| for positive x and larger for
  // negative x; hence the growth follows the sign.
  if (e < kNegligibleExponent) return nearly_identity(x, -unit_sign(x));
  if (e < -38) return (-0.5L * x) * x + x;
  if (e < -25) return x + (horner(x, 0x1.555555555555a222p-2L, -0x1.0000000000002p-1L) * x) * x;
  const Float80 z = x * x;
  return x + (horner(z, -0x1.0000000d5555554p-2L, -0x1.ffffffffffffffcap-2L) * x +
              horner(z, 0x1.999999b99a71dbaap-3L, 0x1.55555555555554dep-2L) * z) *
                 x;
}

Float80 series_log1p(Float80 x) {
  const auto [hi, lo] = split<11>(x);
  const Float80 square_rest = (x + hi) * lo;
  const Float80 z = square_rest + hi * hi;
  const Float80 even =
      z * horner(z, 0x1.151a2f107dd7ff5cp-4L, 0x1.3b0cab2c5d37f06ap-4L, 0x1.745d1daa7ba836f8p-4L,
                 0x1.c71c71c3ddee51acp-4L, 0x1.2492492492bc7b0ap-3L, 0x1.99999999999989b6p-3L,
                 0x1.5555555555555c16p-14L);
  const Float80 odd =
      horner(z, -0x1.2859e38e0d431cd2p-4L, -0x1.554fa61d6f1e8654p-4L, -0x1.99999df2af3dc356p-4L,
             -0x1.fffffffe3849dcep-4L, -0x1.555555555585354cp-3L, -0x1.fffffffffffffb9p-3L,
             -0x1.e6aad7dbe68e7036p-71L) *
      x;
  const Float80 tail = ((-0.5L * lo + even) + odd) + kThirdHead * square_rest;
  const Float80 exact = exact_excess(hi);
  const Float80 leading = hi + exact * hi;
  // (hi - leading) + exact * hi is the rounding error of `leading`, which goes back in with the
  // small terms.
  return leading + (((hi - leading) + exact * hi) + (lo + (tail * x + exact * lo)));
}

}  // namespace

Float80 LnExt(Float80 x) {
  return logarithm(x, [](const LogTerms& t) {
    // The product is at most about 1/32 of t.hi, so t.hi - leading is exact and, with the product
    // added, yields the rounding error of the sum.
    const Float80 leading = t.hi + t.product;
    return leading + ((t.small + t.product) + (t.hi - leading));
  });
}

Float80 LnExtI(Float80 x) {
  return logarithm(x, [](const LogTerms& t) {
    const Float80 leading = t.hi + t.product;
    return (t.small + (t.product + (t.hi - leading))) + leading;
  });
}

Float80 Log1pExt(Float80 x) {
  const int e = exponent(x);
  if (e < -14) return small_log1p(x, e);
  if (e < -4) return series_log1p(x);
  if (sign_bit(x)) {
    if (e >= 0) return !is_nan(x) && x == -1 ? divided_by_zero(-1) : not_a_number(x);
    if (e == -1) return table_log<31>(x + 1);  // the sum is exact
  }
  if (e < 32) {
    // Adding 1 to the short head is exact and leaves few enough bits for the product with r to be
    // exact too. For x = 3 the head becomes 4 and the tail 0.
    const auto [hi, lo] = split<15>(x);
    return table_log(Sum{hi + 1, lo});
  }
  if (e < 74) {
    // From 2^32 on the 1 goes to the tail instead, where it cannot lengthen the head.
    const auto [hi, lo] = split<39>(x);
    return table_log(Sum{hi, lo + 1});
  }
  return e == kNonFiniteExponent ? quieted(x) : table_log<31>(x);
}

}  // namespace zeb::vm
