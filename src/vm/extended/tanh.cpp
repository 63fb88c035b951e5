// The hyperbolic tangent in 80 bits: series below 1/2, then 1 - 2 / (e^2x + 1).
#include "simd/polynomial.h"
#include "vm/extended/exp_stage.h"
#include "vm/extended/extended.h"
#include "vm/extended/odd_series.h"

namespace zeb::vm {
namespace {

using namespace extended;

// Close to the coefficients of x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835, in sets of one, two
// and four terms.
constexpr SmallOddSeries kSmall = {-0x1.555555554aaaaaaap-2L,
                                   {-0x1.5555555555551a66p-2L, 0x1.11111041d41db2acp-3L},
                                   {-0x1.555555555555555p-2L, 0x1.1111111111077be6p-3L,
                                    -0x1.ba1ba1a92e24ba8p-5L, 0x1.6648316868a903p-6L}};

Float80 by_series(Float80 a) {
  // Short forms of -1/3 and 2/15. The last coefficients of odd and even hold only what these leave
  // out: 2/15 = 0x1.1111...p-3 less 0x1.11p-3 is 0x1.1111...p-15.
  constexpr Float80 kHead3 = -0x1.554p-2L, kHead5 = 0x1.11p-3L;

  const auto [u, v] = split<11>(a);
  const Float80 z = a * a, z2 = z * z, u2 = u * u;
  const Float80 even =
      horner(z2, 0x1.5e06a89dad4ccacp-23L, 0x1.492728c0c00b3232p-19L, 0x1.0aa6ebd2701017fep-16L,
             0x1.967cb308839817aep-14L, 0x1.355823a81705006p-11L, 0x1.d6d3d0e0f9936712p-9L,
             0x1.664f4882c1092334p-6L, 0x1.11111111110f947p-15L);
  const Float80 odd =
      horner(z2, -0x1.b0c775f2dbbe2e32p-21L, -0x1.abfb9fe5a96cc348p-18L, -0x1.496f91d8fc1d72fap-15L,
             -0x1.f57d5b6210807384p-13L, -0x1.7da3644888522ea8p-10L, -0x1.226e355e6adb902cp-7L,
             -0x1.ba1ba1ba1ba1a3a6p-5L, -0x1.55555555555553e2p-14L);
  const Sum leading = split_fraction<15>((kHead5 * u2 + kHead3) * u2);
  // leading was made from u^2 rather than a^2. The two differ by (a + u) * v, and this is what
  // that changes in kHead5 z^2 + kHead3 z.
  const Float80 correction = (kHead5 * (u2 + z) + kHead3) * ((a + u) * v);
  const Float80 tail = ((z * odd + even * z2) + leading.lo) + correction;
  return ((v + tail * a) + u) + (v + u) * leading.hi;
}

Float80 by_exponential(Float80 a) {
  constexpr Float80 kSmallQuotientFrom = 4.699951171875L;  // its errors no longer matter

  const auto [m, j, r] = reduce_exp(2 * a);
  const Sum t = table_power(j);
  const Float80 rest = exp_rest(r);
  const Float80 small = (rest + r.hi) * t.lo + rest * t.hi;
  const Float80 linear = r.hi * t.hi;
  const Float80 scale = two_to_the(m);
  // From here on 2 / (e^2a + 1) is below 2^-12, so its rounding errors shrink by that much against
  // 1. At a = 1/2 it is 0.538, more than the result 0.462, hence the corrected quotient below.
  if (a >= kSmallQuotientFrom) return 1 - 2 / ((((t.hi + t.lo) + small) + linear) * scale + 1);

  const Sum leading = split_fraction<31>(t.hi + linear);
  const Sum d = {1 + leading.hi * scale, ((t.lo + small) + leading.lo) * scale};
  const Float80 q = 1 / (d.hi + d.lo);
  const Sum q_parts = split_fraction<31>(q);
  const Float80 residual = d.hi * q + (d.lo * q - 1);
  return 1 - 2 * ((q_parts.lo - residual * q) + q_parts.hi);
}

}  // namespace

Float80 TanhExt(Float80 x) {
  const int e = exponent(x);
  if (e < kSmall.kExponentLimit) return kSmall(x);
  if (e < -1) return by_series(AbsExt(x)) * unit_sign(x);
  if (e < 5) return by_exponential(AbsExt(x)) * unit_sign(x);
  // At |x| = 32, 1 - tanh |x| is about 2^-91, far below the last bit of an 80-bit 1.
  if (e < kNonFiniteExponent) return inexact(1) * unit_sign(x);
  return is_nan(x) ? x : unit_sign(x);
}

}  // namespace zeb::vm
