// Sqrt of double-precision complex elements. With W = |z| + |x| and Y = 1 / sqrt(2W), the larger
// part of the root is W Y and the smaller |y| Y. Everything is carried in pairs of doubles, apart
// from its exponent, so that each part is rounded once, even into the subnormal range.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   zSqrt HA, LA, EP 0.71 at (-0x0.18ed57bc68605p-1022, -0x1.ec5126247ad4dp+859)
#include "vm/complex/extended_functions.h"
#include "vm/complex/part_limits.h"
#include "vm/complex/sqrt_lanes.h"
#include "vm/frame/frame.h"
#include "vm/root/inverse_root.h"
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

  const i32x4 lift = kLift & i32x4(magnitude_below(part, top_word(kDoubleSqrtLiftedBelow)));
  const f64x2 a = abs(part) * shift_exponent(splat<f64x2>(1), lift);
  const i32x4 e = (top_word(a) >> 20) - Format::kBias - lift;
  const i64x2 zero = equal(a, 0);
  return {where(~zero, shift_exponent(significand(a), e & 1)),
          (e & ~1) - (kZeroPenalty & i32x4(zero))};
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
// exact. Both results are 0 in the lanes that are `zero`. It takes two steps, estimate and correct.
struct InverseRoot {
  Sum v;
  f64x2 seed, error, correction;

  void estimate(Sum x, i64x2 zero) {
    const auto [head, tail] = split_by_mask(x.hi, ~u64{0} << 22);
    v = {head, tail + x.lo};
    seed = where(~zero, widen(keep_bits(inverse_root_estimate(narrow(head)), 0x7FFFE000)).low);
    error = opaque((v.hi * (seed * seed) - 1) + v.lo * (seed * seed));
  }

  void correct() { correction = opaque(seed * inverse_root_binomial(error)); }
};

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

// Nearly every operation waits for the one before it, so the work comes in steps. Each ends in
// opaque(), which keeps the compiler from putting it off until its results are used.
class Root {
 public:
  static constexpr int kSteps = 6;

  explicit Root(Complex<f64x2> z) : special_lanes(not_finite(z.re) | not_finite(z.im)), z_(z) {
    const Scaled x = decompose(z.re);
    y_ = decompose(z.im);
    exponent_ = select(x.exponent > y_.exponent, x.exponent, y_.exponent);
    x_ = aligned(x, exponent_);
    const f64x2 y = aligned(y_, exponent_);
    zero_ = equal(max(x_, y), 0);
    sum_ = pinned(sum_of_squares(max(x_, y), min(x_, y)));
  }

  void step(int i) {
    switch (i) {
      case 0: return inverse_.estimate(sum_, zero_);
      case 1: return inverse_.correct();
      case 2: return add_modulus();
      case 3: return inverse_.estimate({2 * sum_.hi, 2 * sum_.lo}, zero_);
      case 4: return inverse_.correct();
      default: return multiply();
    }
  }

  Lanes<Complex<f64x2>> finish() const {
    const i32x4 half = exponent_ >> 1;
    const f64x2 larger = where(~zero_, shift_exponent(larger_, half));
    return {place_root(z_, larger, scale(smaller_, y_.exponent - half)), special_lanes};
  }

  i64x2 special_lanes;

 private:
  static Sum pinned(Sum x) { return {opaque(x.hi), opaque(x.lo)}; }

  // From |z|^2 to W.
  void add_modulus() {
    const auto& [v, seed, error, correction] = inverse_;
    const Sum modulus = fast_two_sum(v.hi * seed, (sum_.hi + sum_.lo) * correction + seed * v.lo);
    const Sum leading = two_sum(modulus.hi, x_);
    sum_ = pinned(fast_two_sum(leading.hi, modulus.lo + leading.lo));
  }

  void multiply() {
    const Sum factor = short_head_of_sum(inverse_.seed, inverse_.correction);
    larger_ = opaque(product(short_head(sum_), factor).hi);
    smaller_ = pinned(product(short_head(y_.mantissa), factor));
  }

  Complex<f64x2> z_;
  Scaled y_;
  i32x4 exponent_;  // of the larger part; x_ and sum_ are relative to it
  i64x2 zero_;
  f64x2 x_;
  Sum sum_;  // |z|^2, and later W
  InverseRoot inverse_{};
  f64x2 larger_{};
  Sum smaller_{};
};

struct StridedSqrt : ScalarKernel<ComplexDouble> {
  static void special(ComplexDouble z, ComplexDouble& result) {
    result = zSqrtCore2(parts_times_one(z));
  }
};

struct Sqrt : Kernel<ComplexDouble> {
  using Strided = StridedSqrt;
  static constexpr X87Setting kX87 = kX87Double;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  static constexpr int kBlock = 16;

  static Root compute(Complex<f64x2> z) { return Root(z); }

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
