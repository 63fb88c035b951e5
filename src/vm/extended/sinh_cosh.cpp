// Hyperbolic sine and cosine in 80 bits: series below 1/2, then (e^x ∓ e^-x) / 2 from one
// reduction, then e^x / 2 alone. The single routines group their sums unlike the joint one.
#include "simd/polynomial.h"
#include "vm/extended/exp_stage.h"
#include "vm/extended/extended.h"
#include "vm/extended/float80.h"

namespace zeb::vm {
namespace {

using namespace extended;

constexpr Float80 kOneExponentialFrom = 26.166015625L;  // e^-x is below 2^-75 e^x
// About 11357.2, or 16385 ln 2, where e^a / 2 reaches 2^16384 and leaves the range.
// one_exponential returns overflowed() above it.
constexpr Float80 kLargestArgument = 0x1.62e9bb80635d81d2p+13L;

// Small arguments, with z = x^2: the coefficients of z, z^2, ... in sinh(x)/x and cosh x.
constexpr Float80 kSinh1 = 0x1.555555555aaaaaaap-3L, kCosh1 = 0x1.0000000001aaaaaap-1L;
constexpr Float80 kSinh2[] = {0x1.555555555554e666p-3L, 0x1.111111d41d420e5cp-7L};
constexpr Float80 kCosh2[] = {0x1.ffffffffffffe7bcp-2L, 0x1.555555aaaaaab2dcp-5L};
constexpr Float80 kSinh4[] = {0x1.5555555555555556p-3L, 0x1.111111111111b93p-7L,
                              0x1.a01a019e4342328cp-13L, 0x1.71e05454478f9276p-19L};
constexpr Float80 kCosh4[] = {0x1.fffffffffffffff6p-2L, 0x1.55555555555a371cp-5L,
                              0x1.6c16c167c6e8c37p-10L, 0x1.a01d9e4f17b1c06ap-16L};

// Up to 1/2. The z term of sinh(x)/x and the z^2 term of cosh x are a short head plus entry 0.
constexpr Float80 kSinhHead = 0x1.5554p-3L, kCoshHead = 0x1.5554p-5L;
constexpr Float80 kSinh8[] = {0x1.55555555555554c8p-19L, 0x1.1111111111111112p-7L,
                              0x1.a01a01a01a01993cp-13L, 0x1.71de3a556c855cf2p-19L,
                              0x1.ae64567f18cc7a7cp-26L, 0x1.612461b6b4a25158p-33L,
                              0x1.ae7dfc79472f22bap-41L, 0x1.970696db49480d72p-49L};
// The term z / 2 is absent here, because SplitSeries::cosh adds it from the split square.
constexpr Float80 kCosh8[] = {0x1.5555555555567f5cp-21L, 0x1.6c16c16c16c1685ap-10L,
                              0x1.a01a01a01a0eea1ap-16L, 0x1.27e4fb776d3fad4cp-22L,
                              0x1.1eed8f4cc95ef01ap-29L, 0x1.93964d9203858574p-37L,
                              0x1.b04d22a3610e15bp-45L};

Float80 quintic_sinh(Float80 x, Float80 z) { return ((kSinh2[1] * z + kSinh2[0]) * z) * x + x; }
Float80 quartic_cosh(Float80 z) { return (kCosh2[1] * z + kCosh2[0]) * z + 1; }

SinhCosh80 small_sinh_cosh(Float80 x, int e) {
  // Adding |x| < 2^-75 leaves cosh at 1 but raises the inexact flag, except for a zero x, where
  // the sum is exact.
  if (e < kNegligibleExponent) return {nearly_identity(x, 1), 1 + AbsExt(x)};
  const Float80 z = x * x;
  // Below 2^-18 the next terms, x^4 / 120 of sinh(x)/x and x^4 / 24 of cosh x, are under 2^-76.
  if (e < -18) return {x + (kSinh1 * z) * x, kCosh1 * z + 1};
  if (e < -11) return {quintic_sinh(x, z), quartic_cosh(z)};
  const auto &s = kSinh4, &c = kCosh4;
  return {(horner(z, s[3], s[2], s[1], s[0]) * z) * x + x,
          horner(z, c[3], c[2], c[1], c[0]) * z + 1};
}

Float80 small_sinh(Float80 x, int e) {
  if (e < kNegligibleExponent) return nearly_identity(x, 1);
  // The limits here are one binade higher than in small_sinh_cosh, so the two routines may use
  // different fits for the same x.
  if (e < -17) return ((kSinh1 * x) * x) * x + x;
  const Float80 z = x * x, z2 = z * z;
  if (e < -10) return quintic_sinh(x, z);
  const auto& s = kSinh4;
  return x + ((s[3] * z2 + s[1]) * z2 + (s[2] * z2 + s[0]) * z) * x;
}

Float80 small_cosh(Float80 x, int e) {
  if (e < kNegligibleExponent) return 1 + AbsExt(x);
  if (e < -18) return (kCosh1 * x) * x + 1;
  const Float80 z = x * x, z2 = z * z;
  if (e < -11) return quartic_cosh(z);
  const auto& c = kCosh4;
  return ((c[3] * z2 + c[1]) * z2 + 1) + z * (c[2] * z2 + c[0]);
}

// The series up to 1/2, whose leading terms are exact on the head of x.
class SplitSeries {
 public:
  // For |x| < 1/2 the head is a multiple of 2^-15 with at most 14 bits, so its square has at most
  // 28. The second member of square_ is x^2 - hi^2, written as a product to avoid cancellation.
  explicit SplitSeries(Float80 x)
      : x_(x),
        parts_(split_fraction<15>(x)),
        square_{parts_.hi * parts_.hi, (x + parts_.hi) * parts_.lo} {}

  // sinh x - x.hi - the exact cubic term, from the value of the series' tail.
  Float80 sinh_rest(Float80 tail) const {
    // Expanding x * (kSinhHead * x^2 + tail) over both splits gives the exact cubic plus these
    // products; x itself still owes its tail parts_.lo.
    return ((tail + kSinhHead * square_.lo) * x_ + (kSinhHead * square_.hi) * parts_.lo) +
           parts_.lo;
  }
  Float80 head() const { return parts_.hi; }
  // 14 bits of head, 28 of its square and 15 of kSinhHead make at most 57, so neither product
  // rounds.
  Float80 exact_cubic() const { return parts_.hi * (kSinhHead * square_.hi); }

  Float80 cosh(Float80 tail) const {
    const Float80 quadratic = square_.hi * 0.5L;
    const Float80 factor = kCoshHead * square_.hi, quartic = factor * square_.hi;
    // Cutting the sum to a multiple of 2^-15 makes leading + 1 exact. What the cut removes returns
    // through (quadratic - leading) + quartic.
    const Float80 leading = round_fraction<15>(quadratic + quartic);
    const Float80 rest =
        (square_.lo * kCoshHead + tail) * (x_ * x_) + ((quadratic - leading) + quartic);
    return ((leading + 1) + rest) + (0.5L + factor) * square_.lo;
  }

 private:
  Float80 x_;
  // square_ is initialized from parts_, so parts_ must stay declared first.
  Sum parts_, square_;
};

// x keeps its sign, since the sinh series is odd and the cosh series even. The single routines
// pass |x| to their series instead, and SinhExt restores the sign.
SinhCosh80 series_sinh_cosh(Float80 x) {
  const auto& s = kSinh8;
  const auto& c = kCosh8;
  const SplitSeries series(x);
  const Float80 z = x * x;
  const Float80 rest =
      series.sinh_rest(horner(z, s[7], s[6], s[5], s[4], s[3], s[2], s[1], s[0]) * z);
  const Float80 leading = series.head() + series.exact_cubic();
  return {((series.head() + (series.exact_cubic() + rest)) - leading) + leading,
          series.cosh(horner(z, c[6], c[5], c[4], c[3], c[2], c[1], c[0]) * z)};
}

Float80 series_sinh(Float80 a) {
  const auto& s = kSinh8;
  const SplitSeries series(a);
  const Float80 z = a * a, z2 = z * z;
  const Float80 tail =
      horner(z2, s[7], s[5], s[3], s[1]) * z2 + horner(z2, s[6], s[4], s[2], s[0]) * z;
  // The head and the exact cubic are added first and the rest last, whereas series_sinh_cosh joins
  // the cubic to the rest before the head.
  return (series.head() + series.exact_cubic()) + series.sinh_rest(tail);
}

Float80 series_cosh(Float80 a) {
  const auto& c = kCosh8;
  const Float80 z = a * a, z2 = z * z;
  return SplitSeries(a).cosh(z2 * horner(z2, c[5], c[3], c[1]) +
                             z * horner(z2, c[6], c[4], c[2], c[0]));
}

// The joint routine adds the rounding error of a leading sum in one piece, the single ones in two.
enum class Routine { kJoint, kSingle };

// scale · t · (1 + r + rest).
template <Routine kRoutine>
Sum scaled_product(Float80 scale, const Sum& t, Float80 r, Float80 rest) {
  const Float80 linear = t.hi * r;
  const Float80 hi = linear + t.hi;
  const Float80 small = r * t.lo + (t.hi + t.lo) * rest;
  // t.hi - hi plus `linear` is the rounding error of hi. The two routines differ only in when
  // `linear` enters; the scale is a power of two and adds no error of its own.
  const Float80 error = (t.hi - hi) + t.lo;
  const Float80 lo =
      kRoutine == Routine::kJoint ? small + (error + linear) : (small + error) + linear;
  return {scale * hi, scale * lo};
}

// e^a / 2 and e^-a / 2.
struct Halves {
  Sum up, down;

  Float80 cosh() const {
    const Float80 sum = up.hi + down.hi;
    // up.hi is not below down.hi, because a is not negative. Subtracting the sum from up.hi first
    // therefore recovers the rounding error of the addition.
    return ((down.lo + up.lo) + ((up.hi - sum) + down.hi)) + sum;
  }
};

template <Routine kRoutine>
Halves two_exponentials(Float80 a) {
  // One reduction serves both exponentials: e^-a follows by negating m, j and r.
  const auto [m, j, r] = reduce_exp(a);
  const Float80 whole = r.lo + r.hi, z = whole * whole;
  const Float80 even = (exp_even_series(z) * z + 0.5L) * z;
  // The part odd in r changes sign for e^-a and the even part does not, hence even + odd and even
  // - odd below. r.lo belongs to the odd part, while r.hi is passed separately.
  const Float80 odd = r.lo + whole * (exp_odd_series(z) * z);
  return {scaled_product<kRoutine>(two_to_the(m - 1), table_power(j), r.hi, even + odd),
          scaled_product<kRoutine>(two_to_the(-m - 1), table_power(-j), -r.hi, even - odd)};
}

// e^a / 2 for any a from kOneExponentialFrom on, infinity and NaN excepted.
template <Routine kRoutine>
Float80 one_exponential(Float80 a) {
  if (a > kLargestArgument) return overflowed();
  const auto [m, j, r] = reduce_exp(a);
  const Sum t = table_power(j);
  const Float80 rest = exp_rest(r);
  const Float80 linear = t.hi * r.hi;
  const Float80 hi = t.hi + linear;
  const Float80 error = (t.hi - hi) + linear;
  const Float80 small = rest * t.hi + (r.hi + rest) * t.lo;
  const Float80 lo = kRoutine == Routine::kJoint ? error + (small + t.lo) : (error + t.lo) + small;
  // 2^32 times 2^(m - 33) is the wanted 2^(m - 1). For the largest arguments that power alone
  // could need the exponent field of infinity, although the product is finite.
  return ((lo + hi) * 0x1p32L) * two_to_the(m - 33);  // 2^(m - 1) may be out of range
}

}  // namespace

SinhCosh80 SinhCoshExt(Float80 x) {
  const int e = exponent(x);
  if (e < -5) return small_sinh_cosh(x, e);
  if (e < -1) return series_sinh_cosh(x);
  // Sinh keeps the sign of an infinity, while the factor unit_sign(x) makes cosh positive for
  // both.
  if (e == kNonFiniteExponent) return {x, x * unit_sign(x)};

  const Float80 a = AbsExt(x);
  // Past this limit e^-a no longer affects the result, so sinh and cosh share one magnitude.
  if (a >= kOneExponentialFrom) {
    const Float80 half = one_exponential<Routine::kJoint>(a);
    return {unit_sign(x) * half, half};
  }
  const Halves h = two_exponentials<Routine::kJoint>(a);
  // The heads are subtracted first, and `rest` gathers the rounding error and both tails. At a =
  // 1/2 the heads are about 0.824 and 0.303, leaving 0.521, so little is lost to cancellation.
  const Float80 difference = h.up.hi - h.down.hi;
  const Float80 rest = (((h.up.hi - difference) + h.up.lo) - h.down.hi) - h.down.lo;
  return {(difference + rest) * unit_sign(x), h.cosh()};
}

Float80 SinhExt(Float80 x) {
  const int e = exponent(x);
  if (e < -5) return small_sinh(x, e);
  if (e == kNonFiniteExponent) return x;

  const Float80 a = AbsExt(x);
  // Infinities and NaNs have already returned, so the comparison and the reduction below see only
  // finite values from 1/2 up.
  if (e < -1) return series_sinh(a) * unit_sign(x);
  if (a >= kOneExponentialFrom) return one_exponential<Routine::kSingle>(a) * unit_sign(x);
  const Halves h = two_exponentials<Routine::kSingle>(a);
  const Float80 difference = h.up.hi - h.down.hi;
  // The tails are subtracted from each other before the rounding error joins them, unlike the
  // running subtraction in SinhCoshExt, so the last bit may differ.
  const Float80 rest = (h.up.lo - h.down.lo) + ((h.up.hi - difference) - h.down.hi);
  return (rest + difference) * unit_sign(x);
}

Float80 CoshExt(Float80 x) {
  const int e = exponent(x);
  if (e < -5) return small_cosh(x, e);
  if (e == kNonFiniteExponent) return x * unit_sign(x);

  // cosh is even, so |x| suffices from here on and no sign has to be restored.
  const Float80 a = AbsExt(x);
  if (e < -1) return series_cosh(a);
  if (a >= kOneExponentialFrom) return one_exponential<Routine::kSingle>(a);
  return two_exponentials<Routine::kSingle>(a).cosh();
}

}  // namespace zeb::vm
