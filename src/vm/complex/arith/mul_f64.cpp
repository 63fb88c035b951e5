// Mul and MulByConj of double-precision complex elements. HA adds the two products of each part
// with their rounding errors. Elements with a very large or small part are scaled first, except in
// MulByConj with unit increments, which has its own order of operations and the x87 unit for them.
//
// Largest errors in ulp, and where the sweep found them. EP keeps the infinite part of a product of
// parts that overflows while the other product is finite: the exact part then has the infinity's
// sign and the modulus is at least 2^1024, so that the error stays below 2^52 ulp, just short of no
// correct bit:
//   zMul HA, LA 0.71 at (-0x1.4ed550cadefa3p-768, 0x1.449bb250cb982p-731, 0x1.5685d0e8f2f1cp-305,
//       0x0.e2425e73c81acp-1022)
//   zMul EP 0.0 bits at (-0x1.b5015d115f2adp+512, -0x1.b39cf9744d289p+512, 0x1.2ce40baca7f74p+511,
//       -0x1.2bede08f29e25p+511)
//   zMulByConj HA, LA 0.71 at (0x1.26455fd5faaa4p+95, -0x1.064c032491bd1p+31,
//       -0x1.df89933fde5b2p+882, 0x1.f3b55fbd43d79p+882)
//   zMulByConj EP 0.0 bits at (0x1.dcacdef694603p+511, -0x1.dbe3d3d07a76ap+511,
//       -0x1.136cce38239e8p+512, 0x1.12f87334920b6p+512)
#include "vm/complex/arith/exact_products.h"
#include "vm/complex/arith/mul_kernels.h"
#include "vm/complex/arith/scaled.h"
#include "vm/frame/frame.h"

namespace zeb::vm {
namespace {

using Doubles = Complex<f64x2>;

// ---- Mul ----

template <class Z>
Z precise_product(Z a, Z b) {
  const auto [re, im] = product_in_parts(a, b);
  return {re.hi + re.lo, im.hi + im.lo};
}

// w·x + y·z with a zero among the factors. A lone product that underflows keeps its sign.
double sum_with_zero_factor(double w, double x, double y, double z) {
  if (!is_zero(w) && !is_zero(x)) return w * x;
  if (!is_zero(y) && !is_zero(z)) return y * z;
  return w * x + y * z;
}

ComplexDouble product_with_zero_part(ComplexDouble a, ComplexDouble b) {
  return {sum_with_zero_factor(a.re, b.re, -a.im, b.im),
          sum_with_zero_factor(a.im, b.re, a.re, b.im)};
}

ComplexDouble product_of_any(ComplexDouble a, ComplexDouble b) {
  a = parts_times_one(a), b = parts_times_one(b);
  if (!are_finite(a, b)) return non_finite_product(a, b);
  if (!is_ordinary(a) || !is_ordinary(b)) return product_with_zero_part(a, b);
  const auto to_double = [](ScaledSum x) {
    return unscaled({rounded_head(x.mantissa), x.exponent});
  };
  const auto [re, im] = scaled_product(a, b);
  return {to_double(re), to_double(im)};
}

struct HA : Kernel<ComplexDouble> {
  static constexpr int kBlock = 4;
  static constexpr TailLoop kTail = TailLoop::kSingles;

  static Lanes<Doubles> compute(Doubles a, Doubles b) {
    return {precise_product(a, b), any_part_outside(a, b, kSmallestExactFactor, kProductPartLimit)};
  }

  static ArqStatus special(ComplexDouble a, ComplexDouble b, ComplexDouble& result) {
    result = product_of_any(a, b);
    return status_of(a, b, result);
  }
};

ComplexDouble careful_product(ComplexDouble a, ComplexDouble b) {
  const auto is_moderate = [](double x) {
    return bits(abs(x)) >= bits(kSmallestExactFactor) &&
           bits(abs(x)) < bits(kCarefulProductPartLimit);
  };
  const bool moderate =
      is_moderate(a.re) && is_moderate(a.im) && is_moderate(b.re) && is_moderate(b.im);
  return moderate ? precise_product(a, b) : product_of_any(a, b);
}

using EP = WithBlocks<MulEP<ComplexDouble, careful_product>, 4, 2>;

// ---- MulByConj in HA ----

double first_nan(std::initializer_list<double> parts) {
  for (const double part : parts) {
    if (is_nan(part)) return times_one(part);
  }
  return raise_invalid<double>();
}

// a·conj(b). Where it is undefined each part passes on a NaN of the arguments, if there is one; the
// two forms look for it in different orders.
template <Layout kLayout>
ComplexDouble conjugate_product_of_any(ComplexDouble a, ComplexDouble b) {
  a = parts_times_one(a), b = parts_times_one(b);
  const bool undefined =
      is_undefined(a) || is_undefined(b) || ((is_origin(a) || is_origin(b)) && !are_finite(a, b));
  if (!undefined) return product_of_any(a, conjugate(b));
  return {kLayout == Layout::kUnit ? first_nan({a.re, b.re, a.im, b.im})
                                   : first_nan({b.re, a.re, a.im, b.im}),
          first_nan({a.im, b.re, a.re, b.im})};
}

struct StridedByConjHA : ByConj<HA> {
  static constexpr const char* kName = "vzMulByConjI";
  static constexpr int kBlock = 2;

  // The range test reads the parts of b, whose magnitudes are those of its conjugate's: tested as
  // loaded, they take the loop three instructions fewer an element.
  static Lanes<Doubles> compute(Doubles a, Doubles b) {
    return {precise_product(a, conjugate(b)),
            any_part_outside(a, b, kSmallestExactFactor, kProductPartLimit)};
  }

  static ArqStatus special(ComplexDouble a, ComplexDouble b, ComplexDouble& result) {
    result = conjugate_product_of_any<Layout::kStrided>(a, b);
    return status_of(a, b, result);
  }
};

// Elements that need more than the steps in double precision take them inside compute(), and its
// lanes mark the overflows that the kernel reports once the whole block is stored.
struct ByConjHA : Kernel<ComplexDouble> {
  using Strided = StridedByConjHA;
  static constexpr X87Setting kX87 = kX87Extended;
  static constexpr Variant kVariant = Variant::kMaskOnly;
  // Blocks of two pairs. The tail is one more block, in which the last element of three is paired
  // with the first, whose parts count in its range test.
  static constexpr int kBlock = 4;
  static constexpr Padding kPadding = Padding::kFirstOfTail;
  static constexpr TailLoop kTail = TailLoop::kPaddedBlock;
  static constexpr ArqStatus kInlineReport = ARQ_OVERFLOW;

  // The terms are added in pairs, whose sums may round: the error is not always exact.
  static HiLo<f64x2> product_by_pairs(f64x2 first, f64x2 second) {
    const auto [x1, x2, x3] = Pieces(first);
    const auto [y1, y2, y3] = Pieces(second);
    const f64x2 p = first * second;
    return {p, x1 * y1 - p + (x1 * y2 + x2 * y1) + (x1 * y3 + x2 * y2) + x3 * y1 +
                   (x2 * y3 + x3 * y2) + x3 * y3};
  }

  // w·x + y·z.
  static f64x2 sum_in_double(f64x2 w, f64x2 x, f64x2 y, f64x2 z) {
    const HiLo<f64x2> p = product_by_pairs(w, x), q = product_by_pairs(y, z);
    const i64x2 ordered = less_equal(abs(q.hi), abs(p.hi));
    const HiLo<f64x2> large{select(ordered, p.hi, q.hi), select(ordered, p.lo, q.lo)};
    const HiLo<f64x2> small{select(ordered, q.hi, p.hi), select(ordered, q.lo, p.lo)};
    const f64x2 sum = p.hi + q.hi;
    return sum + (small.lo + (large.lo + (small.hi - (sum - large.hi))));
  }

  static Doubles product_in_double(Doubles a, Doubles b) {
    return {sum_in_double(a.re, b.re, a.im, b.im), sum_in_double(-a.re, b.im, a.im, b.re)};
  }

  static Lanes<Doubles> compute(Doubles a, Doubles b) {
    constexpr double kLeast = kConjugateProductSmallest;
    if (any(any_part_outside(a, b, kLeast, kConjugateProductPairLimit))) [[unlikely]] {
      return one_at_a_time(a, b, any_part_outside(a, b, kLeast, kConjugateProductLimit));
    }
    return {product_in_double(a, b), i64x2{}};
  }

  // A pair that fails its test. Each element is held to a rounder limit, and raises no flag in the
  // steps in double precision if it fails.
  [[gnu::noinline]] static Lanes<Doubles> one_at_a_time(Doubles a, Doubles b, i64x2 apart) {
    Doubles product = product_in_double({where(~apart, a.re), where(~apart, a.im)},
                                        {where(~apart, b.re), where(~apart, b.im)});
    i64x2 overflowed{};
    for (int lane = 0; lane < 2; ++lane) {
      if (!apart[lane]) continue;
      const ComplexDouble x{a.re[lane], a.im[lane]}, y{b.re[lane], b.im[lane]};
      const ComplexDouble result = product_apart(x, y);
      product.re[lane] = result.re, product.im[lane] = result.im;
      overflowed[lane] = is_ordinary(x) && is_ordinary(y) && has_infinite_part(result) ? -1 : 0;
    }
    return {product, overflowed};
  }

  static HiLo<Float80> extended_product(Float80 first, Float80 second) {
    const auto x = split_by_factor(first, 0x1p33L + 1), y = split_by_factor(second, 0x1p33L + 1);
    const auto [hi, error] = fast_two_sum(x.hi * y.hi, y.hi * x.lo + x.hi * y.lo);
    return {hi, x.lo * y.lo + error};
  }

  // The same in 80 bits, where nothing leaves the range before the last rounding.
  static double sum_in_extended(double w, double x, double y, double z) {
    const HiLo<Float80> p = extended_product(w, x), q = extended_product(y, z);
    const HiLo<Float80> heads = two_sum(p.hi, q.hi), tails = two_sum(p.lo, q.lo);
    return static_cast<double>((heads.lo + (heads.hi + tails.hi)) + tails.lo);
  }

  static ComplexDouble product_apart(ComplexDouble a, ComplexDouble b) {
    if (!is_ordinary(a) || !is_ordinary(b)) return conjugate_product_of_any<Layout::kUnit>(a, b);
    return {sum_in_extended(a.re, b.re, a.im, b.im), sum_in_extended(a.im, b.re, -a.re, b.im)};
  }
};

// The exact products of one register of elements fill the xmm registers: more at once spill.
using OneAtOnceHA = WithRegistersAtOnce<HA, 1>;

}  // namespace

ZEB_VM_FUNCTION(z, Mul, OneAtOnceHA, OneAtOnceHA, EP, 82.8f, 82.8f, 15.254f)
ZEB_VM_FUNCTION(z, MulByConj, ByConjHA, ByConjHA, ByConj<EP>, 76.5f, 76.5f, 15.258f)

}  // namespace zeb::vm
