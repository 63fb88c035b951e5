// Div of double-precision complex elements: a·conj(b) times the reciprocal of |b|², both in two
// parts, so that each part of the quotient is rounded about once. EP differs only in not reporting.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   zDiv HA, LA, EP 0.71 at (0x1.5661bf33d3011p-388, 0x1.20bb31d2a10e5p-621,
//     0x1.59415f9228682p+647, 0x1.b330f797a1377p+609)
#include "vm/complex/arith/exact_products.h"
#include "vm/complex/arith/rules.h"
#include "vm/complex/arith/scaled.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

// 1 / (x² + y²) with a head of 26 bits. With r·(x² + y²) = 1 - e it is r·(1 + e + e²).
template <Real V>
HiLo<V> reciprocal_of_norm(V x, V y) {
  const auto xs = split_by_mask(x, kHeadMask<V>), ys = split_by_mask(y, kHeadMask<V>);
  const HiLo<V> heads = two_sum(xs.hi * xs.hi, ys.hi * ys.hi);
  const V rest = (x + xs.hi) * xs.lo + (y + ys.hi) * ys.lo;
  const HiLo<V> norm = rounded_head(HiLo<V>{heads.hi, heads.lo + rest});
  const V r = split_in_halves(1 / norm.hi).hi;
  const V e = (1 - norm.hi * r) - norm.lo * r;
  return {r, (e * (1 + e)) * r};
}

// The product of two heads is exact.
template <Real V>
HiLo<V> times_reciprocal(HiLo<V> numerator, HiLo<V> r) {
  const HiLo<V> n = rounded_head(numerator);
  return {n.hi * r.hi, (r.lo * n.lo + r.lo * n.hi) + n.lo * r.hi};
}

// ---- One finite element with a divisor other than zero ----

ScaledSum scaled_reciprocal_of_norm(ComplexDouble b) {
  const auto [x, x_exponent] = normalized(b.re);
  const auto [y, y_exponent] = normalized(b.im);
  const int gap = y_exponent - x_exponent;
  if (2 * gap > kNegligibleGap) return {reciprocal_of_norm(0.0, y), -2 * y_exponent};
  const double aligned = -2 * gap > kNegligibleGap ? 0 : y * power_of_two<double>(gap);
  return {reciprocal_of_norm(x, aligned), -2 * x_exponent};
}

ComplexDouble scaled_quotient(ComplexDouble a, ComplexDouble b) {
  const ScaledSum r = scaled_reciprocal_of_norm(b);
  const auto part = [&r](ScaledSum n) {
    return unscaled(
        {rounded_head(times_reciprocal(n.mantissa, r.mantissa)), n.exponent + r.exponent});
  };
  const auto [re, im] = scaled_product(a, conjugate(b));
  return {part(re), part(im)};
}

// One division serves each part. A zero takes its sign from a·conj(b).
ComplexDouble quotient_by_axis(ComplexDouble a, ComplexDouble b) {
  const auto [x, y] = is_zero(b.im) ? a : ComplexDouble{a.im, -a.re};
  const double divisor = is_zero(b.im) ? b.re : b.im;
  return {is_zero(x) ? a.re * b.re + a.im * b.im : x / divisor,
          is_zero(y) ? a.im * b.re - a.re * b.im : y / divisor};
}

ComplexDouble regular_quotient(ComplexDouble a, ComplexDouble b) {
  if (!is_ordinary(b)) return quotient_by_axis(a, b);
  return is_origin(a) ? plain_product(a, conjugate(b)) : scaled_quotient(a, b);
}

struct HA : Kernel<ComplexDouble> {
  static constexpr int kBlock = 4;
  // One register at a time: two would move their values through the stack.
  static constexpr int kRegistersAtOnce = 1;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<Complex<f64x2>> compute(Complex<f64x2> a, Complex<f64x2> b) {
    const HiLo<f64x2> r = reciprocal_of_norm(b.re, b.im);
    const auto numerator = product_in_parts(a, conjugate(b));
    const HiLo<f64x2> re = times_reciprocal(numerator.re, r),
                      im = times_reciprocal(numerator.im, r);
    return {{re.lo + re.hi, im.lo + im.hi},
            any_part_outside(a, b, kSmallestExactFactor, kQuotientPartLimit)};
  }

  static ArqStatus special(ComplexDouble a, ComplexDouble b, ComplexDouble& result) {
    a = parts_times_one(a), b = parts_times_one(b);
    if (!is_regular_quotient(a, b)) {
      result = irregular_quotient(a, b);
      return ARQ_OK;
    }
    result = regular_quotient(a, b);
    return status_of(a, b, result);
  }
};

struct EP : HA {
  static constexpr int kBlock = 8;
  // Its slices run in a loop, which strided calls run faster than four copies of a slice one after
  // the other.
  static constexpr bool kSlicesInALoop = true;

  static void special(ComplexDouble a, ComplexDouble b, ComplexDouble& result) {
    HA::special(a, b, result);
  }
};

}  // namespace

ZEB_VM_FUNCTION(z, Div, HA, HA, EP, 117.331f, 117.331f, 15.89f)

}  // namespace zeb::vm
