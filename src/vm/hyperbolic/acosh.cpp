// acosh x = ln(1 + y) with y = (x - 1) + √((x + 1)(x - 1)), for x > 1.
// Largest errors in ulp, and where the sweep found them:
//   sAcosh HA 0.91 at (0x1.4d9b92p+1)
//   sAcosh LA 3.21 at (0x1.01c752p+0)
//   sAcosh EP 11.8 bits at (0x1.06ff84p+0)
//   dAcosh HA 0.90 at (0x1.4d0a762125249p+1)
//   dAcosh LA, EP 3.68 at (0x1.00007f8193781p+0)

#include "vm/frame/frame.h"
#include "vm/hyperbolic/inverse.h"

namespace zeb::vm {
namespace {

// The binomial series of the root's correction, adjusted by a fit.
constexpr double kDoubleRootSeries[] = {0x1.f800025de102fp-3, 0x1.1800013d9d428p-2,
                                        0x1.3fffffffffffap-2, 0x1.7fffffffffffap-2, 0.5};

template <class T>
struct Acosh : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;
  static constexpr T kFiller = 2.5;

  static Mask<Vec<T>> is_special(Vec<T> x) {
    return ~(greater(x, 1) & less_equal(x, std::numeric_limits<T>::max()));
  }

  static ArqStatus special(T x, T& result) {
    if (is_nan(x) || x == kInfinity<T>) {
      result = x * x;
    } else if (x == 1) {
      result = 0;
    } else {
      result = raise_invalid<T>();
      return ARQ_DOMAIN_ERROR;
    }
    return ARQ_OK;
  }
};

// (x + 1)(x - 1) from an exact product of the factors' leading halves.
template <class V>
HiLo<V> square_minus_one(V x) {
  const auto [above, above_error] = fast_two_sum(x, splat<V>(1));
  const auto [above_hi, above_lo] = truncated_halves(above);
  const auto [below_hi, below_lo] = truncated_halves(x - 1);
  return fast_two_sum(above_hi * below_hi,
                      (x - 1) * (above_error + above_lo) + above_hi * below_lo);
}

template <class T, class V = Vec<T>>
struct HA : Acosh<T> {
  static Lanes<V> compute(V x) {
    const Root root(square_minus_one(x), *by_precision<T>(&kFloatRootSeries, &kDoubleRootSeries));
    const auto [y, error] = fast_two_sum((x - 1) + root.head, root.beyond_head());
    const LogArgument<V> argument{short_one_plus(y), error};
    return {argument.or_twice(x).template ln<ARQ_HA>(), HA::is_special(x)};
  }
};

// Also serves EP.
struct DoubleLA : Acosh<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const f64x2 y = square_root((x + 1) * (x - 1)) + (x - 1);
    const auto reduced = LogArgument<f64x2>{short_one_plus(y)}.or_twice(x).reduce();
    const auto [r, error] = reduced.r;
    return {folded_ln(reduced, r + (error + ln_tail(r))), is_special(x)};
  }
};

template <int kAccuracy, auto& kRootSeries>
struct FloatFast : Acosh<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const Root<f32x4> root({(1 + x) * (x - 1), -f32x4{}}, kRootSeries);
    const f32x4 rough = root.head + root.tail;
    const LogArgument<f32x4> argument{one_plus((x - 1) + (rough + rough * root.growth))};
    return {argument.or_twice(x).ln<kAccuracy>(), is_special(x)};
  }
};

constexpr float kFirstTermOnly[] = {0.5f};

using FloatLA = WithBlocks<FloatFast<ARQ_LA, kFloatRootSeries>, 32>;
using FloatEP = WithBlocks<FloatFast<ARQ_EP, kFirstTermOnly>, 32, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Acosh, FloatLA, HA<float>, FloatEP, 18.022f, 27.308f, 14.399f)
ZEB_VM_FUNCTION(d, Acosh, DoubleLA, HA<double>, DoubleLA, 39.352f, 65.429f, 39.352f)

}  // namespace zeb::vm
