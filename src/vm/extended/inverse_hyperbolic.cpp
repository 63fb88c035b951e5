// Inverse hyperbolic functions in 80 bits: series near the zero of each, elsewhere the logarithm
// of a value carried in two pieces.
#include "simd/polynomial.h"
#include "vm/extended/extended.h"
#include "vm/extended/log_stage.h"
#include "vm/extended/odd_series.h"
#include "vm/tables/ln_table256_short.h"

namespace zeb::vm {
namespace {

using namespace extended;

// The sign of the first coefficient serves twice: negative here, it makes a negligible x go to
// nearly_identity with growth -1, as |asinh x| < |x|.
constexpr SmallOddSeries kSmallAsinh = {-0x1.5555555549d0369ep-3L,
                                        {-0x1.55555555555503e8p-3L, 0x1.333331f333344c48p-4L},
                                        {-0x1.5555555555555544p-3L, 0x1.33333333330e6e8p-4L,
                                         -0x1.6db6db493a22537cp-5L, 0x1.f1b66874c6e631dp-6L}};
constexpr SmallOddSeries kSmallAtanh = {0x1.5555555562255556p-2L,
                                        {0x1.55555555555502c8p-2L, 0x1.99999b50e2bfc8dcp-3L},
                                        {0x1.555555555555554cp-2L, 0x1.9999999999be2914p-3L,
                                         0x1.2492490b0cca518ep-3L, 0x1.c72b015f85cec54ap-4L}};

// asinh takes -ln r with a 21-bit head, which joins the tail of u.
Sum asinh_node_log(int row) {
  // The pair comes back swapped because table_log adds the first member to u.hi and the second to
  // u.lo. The row's own r goes unused: reduce_log reads LnExt_RcpTable, so both tables must hold
  // the same reciprocals in the same rows.
  const auto [r, hi, lo] = ArqCdfNormInvTailLogTable[row];
  return {lo, hi};
}

// sqrt(w) and its correction by one Newton step.
Sum refined_root(Float80 w) {
  // w must be positive: at w = 0 the correction would be 0/0. AcoshExt therefore answers x == 1
  // before it calls the routines that take the root of 2 f.
  const Float80 s = SqrtExt(w);
  return {s, ((w - s * s) / s) * 0.5L};
}

// a + sqrt(a^2 + unit) for unit = ±1. From 32 on it is 2a + unit / (a + sqrt(a^2 + unit)), in which
// the root matters less and less.
Sum log_argument(Float80 a, Float80 unit) {
  const int e = exponent(a);
  if (e < 5) {
    // Below 32 the head is a multiple of 2^-11 with at most 16 bits, so hi * hi + unit is exact,
    // and (a + hi) * lo is what a^2 has beyond hi^2. For a = 1.25 and unit = -1 the root is 0.75
    // and the sum 2.
    const auto [hi, lo] = split_fraction<11>(a);
    const Sum root = refined_root((a + hi) * lo + (hi * hi + unit));
    return {hi + root.hi, lo + root.lo};
  }
  const Float80 twice = 2 * a;
  // The quotient is only about 1 / (4 a^2) of the sum, so its denominator may be rough. At a =
  // 2^18, taking 2a alone errs by 2^-38 of a quotient that is itself 2^-38 of the sum, which
  // leaves 2^-76.
  const Float80 denominator = e < 11   ? SqrtExt(unit > 0 ? a * a + 1 : (a + 1) * (a - 1)) + a
                              : e < 18 ? twice + unit / twice
                                       : twice;
  const auto [hi, lo] = split<31>(twice);
  return {hi, lo + unit / denominator};
}

// acosh(1 + f) = sqrt(2 f) · (1 + q(f)), for f < 2^-9 and for f < 1/4.
Float80 acosh_next_to_one(Float80 f) {
  const Float80 z = f * f;
  // The first polynomial holds the even powers of f and the second the odd ones, which start at
  // -f/12.
  const Float80 q =
      horner(z, 0x1.1b5f02c83fb77a18p-12L, 0x1.f1c71c59d37a7b8ap-10L, 0x1.33333333333323f8p-6L) *
          z +
      horner(z, -0x1.6e8b3b15602da3bep-11L, -0x1.6db6db6db5469134p-8L, -0x1.5555555555555556p-4L) *
          f;
  const Sum root = refined_root(2 * f);
  return (q * (root.hi + root.lo) + root.lo) + root.hi;
}

Float80 acosh_near_one(Float80 f) {
  constexpr Float80 kHead1 = -0x1.556p-4L, kHead2 = 0x1.334p-6L;

  // The short heads of f, of -1/12 and of 3/160 make the two products in `exact` free of rounding.
  // The last coefficient of each polynomial is what its head leaves over.
  const auto [hi, lo] = split<11>(f);
  const Float80 square_rest = (hi + f) * lo;
  const Float80 z = square_rest + hi * hi;
  const Float80 even =
      z * horner(z, 0x1.22aa9c589ab510f6p-23L, 0x1.951e6fb285bb8feap-20L, 0x1.12c2a56164f31d9ap-17L,
                 0x1.7a87472cf722fa5ap-15L, 0x1.1c4ec4deb6c02cd4p-12L, 0x1.f1c71c71c5996f94p-10L,
                 -0x1.9999999999dca376p-19L);
  const Float80 odd =
      f * horner(z, -0x1.305bb1fe615e327ap-21L, -0x1.dc52b82b394ee8c2p-19L,
                 -0x1.3fda6a96c1647f0cp-16L, -0x1.c999968abfe24cbcp-14L, -0x1.6e8ba2e86360dbb2p-11L,
                 -0x1.6db6db6db6d92cfep-8L, 0x1.55555555555577c4p-17L);
  const Float80 tail = kHead1 * lo + ((even + odd) + square_rest * kHead2);
  const Float80 exact = kHead2 * (hi * hi) + kHead1 * hi;
  const Float80 q = exact + ((tail + exact) - exact);
  const Sum root = refined_root(2 * f);
  return q * (root.hi + root.lo) + (root.hi + root.lo);
}

Float80 asinh_series(Float80 x) {
  const Sum parts = split<10>(x);
  const EvenPowers p(x, parts);
  // `low` serves x^2, x^6, x^10 and so on, `high` x^4, x^8, x^12 and so on. Up to 1/2 this takes
  // ten coefficients each, to degree 41 in x.
  const Float80 low =
      horner(p.x4, -0x1.b478f143dc215dd6p-11L, -0x1.80a1d58b6ec2373ep-9L, -0x1.27b2c644dd3a8ep-8L,
             -0x1.7784e24eaebe67eap-8L, -0x1.df3699588d4bad18p-8L, -0x1.3fde475bf9ab7364p-7L,
             -0x1.c999998a7656db5ap-7L, -0x1.6e8ba2e8b56cacf2p-6L, -0x1.6db6db6db6daf9bep-5L,
             -0x1.55555555555549e8p-15L);
  const Float80 high =
      horner(p.x4, 0x1.93fadf5f940cb2acp-13L, 0x1.e6b48dd2b789034p-10L, 0x1.f529353dcfa21706p-9L,
             0x1.4eeda6ff40e572fep-8L, 0x1.a6657e77ee18414ep-8L, 0x1.12eee505f6414bb8p-7L,
             0x1.7a8786b216729984p-7L, 0x1.1c4ec4ebe1b162a6p-6L, 0x1.f1c71c71c6f4cc18p-6L,
             -0x1.9999999999b42332p-17L);
  return apply_excess(x, parts, p.excess(-0x1.554p-3L, 0x1.334p-4L, low, high));
}

Float80 atanh_series(Float80 x) {
  const Sum parts = split<11>(x);
  const EvenPowers p(x, parts);
  const Float80 low =
      horner(p.x4, 0x1.45e6066d068e95e4p-5L, 0x1.aeed16dde4f26768p-5L, 0x1.111105913ece7944p-4L,
             0x1.745d1744d821f7a2p-4L, 0x1.2492492492474d12p-3L, 0x1.55555555555550bap-14L);
  const Float80 high =
      horner(p.x4, 0x1.e33f82604a0b934ep-5L, 0x1.8969b16fb15806b6p-5L, 0x1.e1e4ab3c384f58b8p-5L,
             0x1.3b13b17c40263672p-4L, 0x1.c71c71c71ede57aep-4L, 0x1.9999999999b22462p-15L);
  return apply_excess(x, parts, p.excess(0x1.554p-2L, 0x1.998p-3L, low, high));
}

// (1 + a) / (1 - a).
Sum atanh_ratio(Float80 a) {
  // The residual 1 - d q measures the rounding of the quotient, and q * residual puts it back into
  // the tail. For a = 1/2, q is 2 and the ratio 3, of which AtanhExt takes half the logarithm.
  const Float80 d = 1 - a, q = 1 / d;
  const auto [hi, lo] = split<15>(q);
  const Float80 residual = (1 - d * lo) - d * hi;
  return {hi * (1 + a), (1 + a) * (lo + q * residual)};
}

}  // namespace

Float80 AcoshExt(Float80 x) {
  const int e = exponent(x);
  if (sign_bit(x) || e < 0) return not_a_number(x);
  if (e == kNonFiniteExponent) return quieted(x);
  // Subtracting 1 is exact for x in [1, 2), so both series get the true f.
  if (x < 1 + 0x1p-9L) return x == 1 ? 0 : acosh_next_to_one(x - 1);
  if (x < 1.25L) return acosh_near_one(x - 1);
  // From 2^34 on, acosh x is ln(2x) to within 2^-70. The doubling is passed as a shift of the
  // exponent, so it cannot overflow for the largest x.
  return e < 34 ? table_log(log_argument(x, -1)) : table_log<11>(x, 1);
}

Float80 AsinhExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSmallAsinh.kExponentLimit) return kSmallAsinh(x);
  if (e < -1) return asinh_series(x);
  if (e == kNonFiniteExponent) return x;
  const Float80 a = AbsExt(x);
  // The logarithm is taken of |x| and the sign restored afterwards, since x + sqrt(x^2 + 1) would
  // cancel for negative x.
  return unit_sign(x) * (e < 38 ? table_log<asinh_node_log>(log_argument(a, 1))
                                : table_log<11, asinh_node_log>(a, 1));
}

Float80 AtanhExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSmallAtanh.kExponentLimit) return kSmallAtanh(x);
  if (e < -2) return atanh_series(x);
  if (e < 0) return table_log(atanh_ratio(AbsExt(x))) * (0.5L * unit_sign(x));
  // Dividing x itself by zero gives the infinity the sign of x. Larger arguments, infinities and
  // NaNs end in not_a_number.
  return e == 0 && AbsExt(x) == 1 ? divided_by_zero(x) : not_a_number(x);
}

}  // namespace zeb::vm
