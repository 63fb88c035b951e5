// Sqrt of double-precision complex elements. With W = |z| + |x| and Y = 1 / sqrt(2W), the larger
// part of the root is W Y and the smaller |y| Y. Everything is carried in pairs of doubles, apart
// from its exponent, so that each part is rounded once, even into the subnormal range.
#include "vm/complex/cores.h"
#include "vm/complex/sqrt_lanes.h"
#include "vm/frame/frame.h"
#include "vm/trig/short_heads.h"

namespace zeb::vm {
namespace {

using Sum = HiLo<f64x2>;
using Format = Ieee<double>;

// Exponents are kept in both words of their lane, so that comparing them gives whole masks.
f64x2 shift_exponent(f64x2 x, i32x4 e) {
  return from_bits(bits(x) + (u64x2(e) << Format::kFractionBits));
}

// mantissa · 2^exponent, with an even exponent and a mantissa in [1, 4), or zero.
struct Scaled {
  f64x2 mantissa;
  i32x4 exponent;
};

Scaled decompose(f64x2 part) {
  constexpr int kLift = 52, kZeroPenalty = 100;  // zero ranks far below every other number

  const i32x4 lift = kLift & i32x4(magnitude_below(part, top_word(0x1p-1022)));
  const f64x2 a = abs(part) * shift_exponent(splat<f64x2>(1), lift);
  const i32x4 e = (top_word(a) >> 20) - Format::kBias - lift;
  const i64x2 zero = equal(a, 0);
  const f64x2 m = from_bits((bits(a) & Format::kFractionMask) | Format::kOne);
  return {where(~zero, shift_exponent(m, e & 1)), (e & ~1) - (kZeroPenalty & i32x4(zero))};
}

// The mantissa at a larger exponent, or zero where it no longer matters.
f64x2 aligned(const Scaled& x, i32x4 exponent) {
  const i32x4 gap = x.exponent - exponent;
  return where(i64x2(gap >= -70), shift_exponent(x.mantissa, gap));
}

Sum sum_of_squares(f64x2 large, f64x2 small) {
  const Sum a = short_head(large), b = short_head(small);
  const Sum heads = fast_two_sum(a.hi * a.hi, b.hi * b.hi);
  return fast_two_sum(heads.hi,
                      (b.hi * b.lo + small * b.lo) + ((a.hi * a.lo + large * a.lo) + heads.lo));
}

// 1/sqrt(v) = seed + correction. The seed has 11 bits and the head of v 31, so their products are
// exact. Both results are 0 in the lanes that are `zero`.
struct InverseRoot {
  Sum v;
  f64x2 seed, correction;

  InverseRoot(Sum x, i64x2 zero) {
    const auto [head, tail] = split_by_mask(x.hi, ~u64{0} << 22);
    v = {head, tail + x.lo};
    seed = where(~zero, widen(keep_bits(inverse_root_estimate(narrow(head)), 0x7FFFE000)).low);
    const f64x2 square = seed * seed, t = (v.hi * square - 1) + v.lo * square;
    correction = seed * (t * horner(t, -429.0 / 2048, 231.0 / 1024, -63.0 / 256, 35.0 / 128,
                                    -5.0 / 16, 3.0 / 8, -0.5));
  }
};

Sum root_of(Sum x, i64x2 zero) {
  const InverseRoot r(x, zero);
  return fast_two_sum(r.v.hi * r.seed, (x.hi + x.lo) * r.correction + r.seed * r.v.lo);
}

// For short heads.
Sum product(Sum a, Sum b) {
  return fast_two_sum(a.hi * b.hi, (a.lo * b.lo + a.hi * b.lo) + a.lo * b.hi);
}

// x · 2^k where that is subnormal: x.hi is rounded, and then the rest of x is rounded and added.
[[gnu::noinline]] f64x2 scale_to_subnormal(Sum x, i32x4 k) {
  constexpr int kLift = 200;
  constexpr double kUp = 0x1p200, kDown = 0x1p-200;

  const f64x2 lifted = shift_exponent(splat<f64x2>(1), k + kLift);
  const f64x2 first = (x.hi * lifted) * kDown;
  const f64x2 rest = (x.hi - (first * kUp) * shift_exponent(splat<f64x2>(1), -k - kLift)) + x.lo;
  return first + (rest * lifted) * kDown;
}

f64x2 scale(Sum x, i32x4 k) {
  const i32x4 field = (top_word(x.hi) >> 20) + k;
  const f64x2 normal = where(i64x2(field > 0), shift_exponent(x.hi, k));
  const i64x2 subnormal = i64x2((field <= 0) & (field >= -53));
  if (!any(subnormal)) [[likely]]
    return normal;
  return select(subnormal, scale_to_subnormal(x, k & i32x4(subnormal)), normal);
}

struct StridedSqrt : ScalarKernel<ComplexDouble> {
  static void special(ComplexDouble z, ComplexDouble& result) {
    result = zSqrtCore2(parts_times_one(z));
  }
};

struct Sqrt : Kernel<ComplexDouble> {
  using Strided = StridedSqrt;
  static constexpr X87Setting kX87 = kX87Double;
  static constexpr Sse kSse = Sse::kMaskOnly;

  static Lanes<Complex<f64x2>> compute(Complex<f64x2> z) {
    const Scaled x = decompose(z.re), y = decompose(z.im);
    const i32x4 exponent = select(x.exponent > y.exponent, x.exponent, y.exponent);
    const f64x2 a = aligned(x, exponent), b = aligned(y, exponent);
    const i64x2 zero = equal(max(a, b), 0);

    const Sum modulus = root_of(sum_of_squares(max(a, b), min(a, b)), zero);
    const Sum leading = two_sum(modulus.hi, a);
    const Sum w = fast_two_sum(leading.hi, modulus.lo + leading.lo);
    const InverseRoot r({2 * w.hi, 2 * w.lo}, zero);
    const Sum factor = short_head_of_sum(r.seed, r.correction);

    const f64x2 larger =
        where(~zero, shift_exponent(product(short_head(w), factor).hi, exponent >> 1));
    const f64x2 smaller =
        scale(product(short_head(y.mantissa), factor), y.exponent - (exponent >> 1));
    return {place_root(z, larger, smaller), not_finite(z.re) | not_finite(z.im)};
  }

  // By bit operations alone: next to an infinite x, a signalling NaN is passed on as it is.
  static void special(ComplexDouble z, ComplexDouble& result) {
    const auto [x, y] = z;
    if (is_infinite(y)) {
      result = {kInfinity<double>, y};
    } else if (is_infinite(x) && is_nan(y)) {
      result = sign_bit(x) ? ComplexDouble{y, kInfinity<double>} : z;
    } else if (is_infinite(x)) {
      result = sign_bit(x) ? ComplexDouble{0, or_sign(kInfinity<double>, y)}
                           : ComplexDouble{x, sign_of(y)};
    } else {
      const double nan = from_bits(bits(is_nan(x) ? x : y) | Format::kHiddenBit >> 1);
      result = {nan, or_sign(nan, y)};
    }
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(z, Sqrt, Sqrt, 182.5f)

}  // namespace zeb::vm
