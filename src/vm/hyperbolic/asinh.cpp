// asinh |x| = ln(1 + y) with y = |x| + (√(1 + x²) - 1), and the sign of x. Nothing is reported.
//
// Largest errors in ulp, and where the sweep found them:
//   sAsinh HA 0.75 at (0x1.6baf1ep-4)
//   sAsinh LA 2.16 at (0x1.ff9f5ep-4)
//   sAsinh EP 12.4 bits at (0x1.cda00ap-3)
//   dAsinh HA 0.86 at (-0x1.000000908bf9dp-9)
//   dAsinh LA, EP 3.57 at (-0x1.ffff6ec3d9423p-12)

#include "vm/frame/frame.h"
#include "vm/hyperbolic/inverse.h"

namespace zeb::vm {
namespace {

constexpr double kDoubleRootSeries[] = {63.0 / 256, 35.0 / 128, 5.0 / 16, 3.0 / 8, 0.5};

// √(1 + s) - 1.
template <class V>
HiLo<V> by_root(HiLo<V> s) {
  const auto [sum, error] = fast_two_sum(splat<V>(1), s.hi);
  const Root<V> root({sum, error + s.lo}, *by_precision<V>(&kFloatRootSeries, &kDoubleRootSeries));
  return fast_two_sum(root.head - 1, root.beyond_head());
}

// The same as h - h²/2 + h³/2 with h = s/2, for a small s.
template <class V>
HiLo<V> by_series(HiLo<V> s) {
  const V h = (s.hi + s.lo) * 0.5f;
  return fast_two_sum(h, (h * (h * h) - h * h) * 0.5f);
}

// y, for a = |x|.
template <class V>
HiLo<V> excess_over_one(V a) {
  const auto [a_hi, a_lo] = split_by_mask(a, by_precision<V>(0xFFFFE000u, kTwentySixBits));
  const HiLo<V> square{a_hi * a_hi, a_lo * (a_hi + a)};
  const HiLo<V> series = by_series(square), root = by_root(square);

  const Mask<V> small = less_equal(a, kAsinhSeriesUpTo<V>);
  const auto [y, error] = fast_two_sum(a, select(small, series.hi, root.hi));
  return {y, select(small, series.lo, root.lo) + error};
}

template <class T, int kAccuracy, class V = Vec<T>>
struct Asinh : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<V> compute(V x) {
    const V a = abs(x);
    const LogArgument<V> argument = one_more_than<kAccuracy>(excess_over_one(a)).or_twice(a);
    return {xor_sign(argument.template ln<kAccuracy>(), x),
            ~less_equal(a, std::numeric_limits<T>::max())};
  }

  static void special(T x, T& result) { result = is_nan(x) ? x * x : x; }
};

template <int kAccuracy>
using Float = Asinh<float, kAccuracy>;
template <int kAccuracy>
using Double = Asinh<double, kAccuracy>;

}  // namespace

ZEB_VM_FUNCTION(s, Asinh, Float<ARQ_LA>, Float<ARQ_HA>, Float<ARQ_EP>, 26.389f, 28.511f, 22.658f)
ZEB_VM_FUNCTION(d, Asinh, Double<ARQ_LA>, Double<ARQ_HA>, Double<ARQ_LA>, 57.997f, 66.958f, 57.997f)

}  // namespace zeb::vm
