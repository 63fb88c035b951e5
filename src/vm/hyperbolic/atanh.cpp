// atanh |x| = ln(1 + y) / 2 with y = 2|x| / (1 - |x|), and the sign of x.
//
// Largest errors in ulp, and where the sweep found them:
//   sAtanh HA 0.58 at (0x1.e65ab4p-11)
//   sAtanh LA 2.10 at (0x1.f85d44p-5)
//   sAtanh EP 12.4 bits at (0x1.c74c8cp-4)
//   dAtanh HA 0.72 at (0x1.ffffad736d301p-13)
//   dAtanh LA 3.58 at (0x1.fffeeec796f6p-13)
//   dAtanh EP 33.9 bits at (-0x1.ffd00438a0ce1p-13)

#include "vm/frame/frame.h"
#include "vm/hyperbolic/inverse.h"

namespace zeb::vm {
namespace {

// e + e² + ..., which is 1 / (1 - e) - 1.
f32x4 geometric_series(f32x4 e) { return e + e * e; }
f64x2 geometric_series(f64x2 e) { return e + (e * e + e) * (e * (e * e) + e); }

// 2a / (1 - a), from an estimate of the reciprocal that is cut so short that its products with the
// leading parts of both terms are exact.
template <class V>
HiLo<V> quotient(V a) {
  constexpr auto kLeading = by_precision<V>(0xFFFFF000u, 0xFFFFFFFFFFFFF000);

  const auto [divisor_hi, rest] = split_by_mask(1 - a, kLeading);
  const V divisor_lo = ((1 - (1 - a)) - a) + rest;
  const V inverse = keep_bits(reciprocal_estimate(divisor_hi), kTwelveBits<V>);
  const V growth = geometric_series((1 - divisor_hi * inverse) - divisor_lo * inverse);

  const auto [dividend_hi, dividend_lo] = split_by_mask(a + a, kLeading);
  const V head = dividend_hi * inverse, tail = dividend_lo * inverse;
  return fast_two_sum(head, growth * head + (tail + growth * tail));
}

template <class T, int kAccuracy, class V = Vec<T>>
struct Atanh : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<V> compute(V x) {
    constexpr T kTiny = by_precision<T>(0x1p-103f, 0x1p-970);  // the low parts would underflow

    const V a = abs(x);
    const V ln = one_more_than<kAccuracy>(quotient(a)).template ln<kAccuracy>();
    return {select(less(a, kTiny), or_sign(x * x + x, x), or_sign(splat<V>(0.5), x) * ln),
            ~less(a, 1)};
  }

  static ArqStatus special(T x, T& result) {
    if (is_nan(x)) {
      result = x * x;
      return ARQ_OK;
    }
    if (abs(x) == 1) {
      result = raise_divide_by_zero(x);
      return ARQ_SINGULARITY;
    }
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  }
};

template <int kAccuracy>
using Float = Atanh<float, kAccuracy>;
template <int kAccuracy>
using Double = Atanh<double, kAccuracy>;

using FloatLA = WithBlocks<Float<ARQ_LA>, 32>;

}  // namespace

ZEB_VM_FUNCTION(s, Atanh, FloatLA, Float<ARQ_HA>, Float<ARQ_EP>, 20.797f, 23.475f, 17.215f)
ZEB_VM_FUNCTION(d, Atanh, Double<ARQ_LA>, Double<ARQ_HA>, Double<ARQ_EP>, 50.907f, 55.159f, 46.591f)

}  // namespace zeb::vm
