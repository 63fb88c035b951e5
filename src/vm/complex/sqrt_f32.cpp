// Sqrt of single-precision complex elements. The larger part of the root is
// t = sqrt((|z| + |x|) / 2) and the smaller is |y| / 2t. HA works in double precision; LA and EP
// scale the parts by an even power of two. The unit forms refine the processor's estimate of 1/sqrt
// where the strided forms divide.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cSqrt HA 0.73 at (0x1.b6d138p-87, -0x1.f55f7ep+91)
//   cSqrt LA, EP 3.36 at (-0x1.f600b4p-109, 0x1.92995p-111), in the unit forms
#include "vm/complex/extended_functions.h"
#include "vm/complex/part_limits.h"
#include "vm/complex/sqrt_lanes.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

using Format = Ieee<float>;

// x · 2^e, for an e in the place of an exponent field.
f32x4 with_exponent(float x, i32x4 e) { return from_bits(signed_bits(x) + e); }

// (|z| + |x|) / 2, the square of the larger part.
Halves<f64x2> larger_squared(Complex<f32x4> z) {
  const auto half = [](f64x2 x, f64x2 y) { return (square_root(x * x + y * y) + x) * 0.5; };
  const Halves<f64x2> x = widen(abs(z.re)), y = widen(z.im);
  return {half(x.low, y.low), half(x.high, y.high)};
}

struct StridedKernel : Kernel<ComplexFloat> {
  static void special(ComplexFloat z, ComplexFloat& result) {
    result = cSqrtScalar(parts_times_one(z));
  }
};

struct StridedSqrtHA : StridedKernel {
  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    const Halves<f64x2> s = larger_squared(z), y = widen(abs(z.im));
    const f64x2 low = square_root(s.low), high = square_root(s.high);
    return {place_root(z, narrow(low, high), narrow((y.low * 0.5) / low, (y.high * 0.5) / high)),
            not_finite(z.im) | (equal(z.re, 0) & equal(z.im, 0))};
  }
};

struct StridedSqrtLA : StridedKernel {
  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    constexpr int kNegligible = 17;  // in half exponents

    const auto half_exponent = [](f32x4 part) {
      return (signed_bits(abs(part)) - i32{Format::kOne}) >> 24;
    };
    const i32x4 hx = half_exponent(z.re), hy = half_exponent(z.im);
    const i32x4 without_x = hy - hx > kNegligible, without_y = hx - hy > kNegligible;
    const i32x4 h = select(without_x, hy, hx) << Format::kFractionBits;

    const f32x4 down = with_exponent(1, -2 * h);
    const f32x4 x = where(~without_x, abs(z.re)) * down, y = where(~without_y, z.im) * down;
    const f32x4 w = (square_root(x * x + y * y) + x) * 0.5f;
    const f32x4 r = 1 / square_root(w);
    return {place_root(z, with_exponent(1, h) * (w * r),
                       abs(z.im) * (with_exponent(1, -h) * (r * 0.5f))),
            not_normal(z.re) | not_normal(z.im)};
  }
};

struct UnitKernel : Kernel<ComplexFloat> {
  static constexpr X87Setting kX87 = kX87Extended;
  static constexpr Variant kVariant = Variant::kMaskOnly;

  static void special(ComplexFloat z, ComplexFloat& result) { result = apply_core(zSqrtCore, z); }
};

struct SqrtHA : UnitKernel {
  using Strided = StridedSqrtHA;

  // 1/sqrt(s) to 12 bits. The estimate sees s divided by the power of four that leaves [1/2, 2).
  static Halves<f64x2> seeds(Halves<f64x2> s) {
    constexpr int kDroppedBits = Ieee<double>::kFractionBits - Format::kFractionBits;
    const u32x4 words = __builtin_shufflevector(u32x4(bits(s.low) >> kDroppedBits),
                                                u32x4(bits(s.high) >> kDroppedBits), 0, 2, 4, 6);
    const Halves<f64x2> g =
        widen(inverse_root_estimate(from_bits(words % (2 * Format::kHiddenBit) | bits(0.5f))));
    const auto rescaled = [](f64x2 estimate, f64x2 x) {
      return from_bits(bits(estimate) + ((Ieee<double>::kBias / 2 - (bits(x) >> 53)) << 52));
    };
    return {rescaled(g.low, s.low), rescaled(g.high, s.high)};
  }

  static f64x2 refined(f64x2 s, f64x2 seed) {
    const f64x2 e = (s * seed) * seed - 1;
    return seed + (e * horner(e, 0x1.80011800e700dp-2, -0x1.000050002fb02p-1)) * seed;
  }

  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    const auto irregular = [](f32x4 part) {
      return magnitude_outside(part, kFloatSqrtAboveSmallestNormal, Format::kExponentMask - 1);
    };
    const Halves<f64x2> s = larger_squared(z), seed = seeds(s), y = widen(abs(z.im));
    const f64x2 low = refined(s.low, seed.low), high = refined(s.high, seed.high);
    return {place_root(z, narrow(s.low * low, s.high * high),
                       narrow(low * (y.low * 0.5), high * (y.high * 0.5))),
            irregular(z.re) | irregular(z.im)};
  }
};

struct SqrtLA : UnitKernel {
  using Strided = StridedSqrtLA;

  // 1/sqrt(x) = estimate · (1 + correction), or 0 in the lanes that are `zero`.
  struct InverseRoot {
    f32x4 estimate, correction;

    InverseRoot(f32x4 x, i32x4 zero) : estimate(where(~zero, inverse_root_estimate(x))) {
      const f32x4 h = 1 - (estimate * estimate) * x;
      correction = h * horner(h, 0.3125f, 0.375f, 0.5f);
    }
  };

  static i32x4 irregular(f32x4 part) {
    return magnitude_outside(part, kFloatSqrtAboveSmallestNormal,
                             top_word(kFloatSqrtLALargestPart) - 1) &
           (top_magnitude(part) != 0);
  }

  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    constexpr int kNegligible = 30;  // in exponents
    constexpr float kRootOfHalf = 0x1.6a09e6p-1f;

    const i32x4 ax = top_magnitude(z.re), ay = top_magnitude(z.im), zero = (ax | ay) == 0;
    const i32x4 gap = (ax >> Format::kFractionBits) - (ay >> Format::kFractionBits);
    const i32x4 without_x = (ax == 0) | (gap < -kNegligible), without_y = gap > kNegligible;
    const i32x4 s =
        (select(without_x, ay, ax) - i32{Format::kOne}) & -i32{2 * Format::kHiddenBit} & ~zero;

    const f32x4 down = with_exponent(1, -s);
    const f32x4 x = from_bits(ax & ~without_x) * down, y = from_bits(ay & ~without_y) * down;
    const f32x4 m = x * x + y * y;
    const InverseRoot r(m, zero);
    const f32x4 w = x + ((r.correction * r.estimate) * m + r.estimate * m);
    const InverseRoot q(w, zero);
    const f32x4 v =
        with_exponent(kRootOfHalf, -(s >> 1)) * (q.estimate + q.correction * q.estimate);  // 1 / 2t
    return {place_root(z, (w * v) * with_exponent(1, s), abs(z.im) * v),
            irregular(z.re) | irregular(z.im)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(c, Sqrt, SqrtLA, SqrtHA, SqrtLA, 23.92f, 60.88f, 23.92f)

}  // namespace zeb::vm
