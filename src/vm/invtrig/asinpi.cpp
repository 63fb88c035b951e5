// Asinpi, by the reduction of arcsine.h. HA multiplies the leading term by the head of 1/π exactly,
// and keeps the rounding error of its sum with 1/2.
// Largest errors in ulp, and where the sweep found them, on AMD's processors unless a line names
// Intel's, whose coarser inverse-root estimate the root path's series leaves more of:
//   sAsinpi HA 0.79 at (0x1.902752p-125)
//   sAsinpi LA 3.98 at (0x1.2a5884p-1)
//   sAsinpi EP 13.5 bits at (0x1.00000ep-1)
//   dAsinpi HA 1.01 at (-0x1.0000b5a6387bbp-1) on Intel's; 0.99 on AMD's
//   dAsinpi LA 4.39 at (-0x1.0000b679897d1p-1) on Intel's; 4.01 on AMD's
//   dAsinpi EP 29.3 bits at (-0x1.0000007e42261p-1) on Intel's; 29.4 bits on AMD's
#include "vm/invtrig/arcsine.h"
#include "vm/invtrig/atan2_scalar.h"

namespace zeb::vm {
namespace {

template <class T, class V = Vec<T>>
struct Asinpi : Kernel<T> {
  // A NaN passes through the arithmetic. Tiny doubles would lose their low parts to underflow.
  static Mask<V> special_lanes(V a) {
    if constexpr (kIsFloat<T>) {
      return greater_equal(a, 1);
    } else {
      return greater_equal(a, 1) | less_equal(a, kAsinpiTinyUpTo);
    }
  }

  static ArqStatus special(T x, T& result) {
    if (!(abs(x) <= 1)) return beyond_unit_interval(x, result);
    result = abs(x) == 1 ? x / 2 : tiny_angle_over_pi(x);
    return ARQ_OK;
  }
};

template <class T, class V = Vec<T>>
struct EP : Asinpi<T> {
  static Lanes<V> compute(V x) {
    const ArcsineReduction reduced(x, AtOne::kInfiniteEstimate);
    const V angle = reduced.arcsine_base(0.5) + arcsine_in_half_turns<ARQ_SLOT_EP>(reduced);
    return {xor_sign(angle, x), EP::special_lanes(reduced.a)};
  }
};

template <class T, class V = Vec<T>>
struct LA : Asinpi<T> {
  static Lanes<V> compute(V x) {
    const ArcsineReduction reduced(x, AtOne::kInfiniteEstimate);
    const V v = reduced.template leading<ARQ_SLOT_LA>();
    const V series = arcsine_series<ARQ_SLOT_LA>(reduced.z, kArcsineInHalfTurns<T>);
    const V angle = (reduced.arcsine_base(0.5) + kInvPi<T> * v) + v * series;
    return {xor_sign(angle, x), LA::special_lanes(reduced.a)};
  }
};

// The angle for the leading term v.
template <class V>
V angle_in_parts(const ArcsineReduction<V>& reduced, HiLo<V> v, HiLo<Scalar<V>> inverse_pi) {
  const HiLo<V> head = split_by_mask(v.hi, kArcsineHeadMask<V>);
  const HiLo<V> sum = fast_two_sum(reduced.arcsine_base(0.5), head.hi * inverse_pi.hi);
  const V low = ordered_add_in_float(ordered_add_in_float(sum.lo, head.lo * inverse_pi.hi),
                                     v.lo * inverse_pi.hi);
  const V series = arcsine_series<ARQ_SLOT_HA>(reduced.z, kArcsineInHalfTurns<Scalar<V>>);
  return sum.hi +
         ordered_add_in_float(low, ordered_mul_in_float(v.lo + v.hi, series + inverse_pi.lo));
}

// Small lanes are scaled up, so that only the last product can be subnormal.
struct FloatHA : Asinpi<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const ArcsineReduction reduced(x, AtOne::kZeroEstimate);
    const u32x4 lift = u32x4(reduced.small) & 64 * Ieee<float>::kHiddenBit;
    const f32x4 up = from_bits(Ieee<float>::kOne + lift),
                down = from_bits(Ieee<float>::kOne - lift);
    const auto [hi, lo] = reduced.leading_in_parts();
    const f32x4 angle = angle_in_parts(reduced, {hi * up, lo}, kInvPiFloatParts);
    return {angle * or_sign(down, x), special_lanes(reduced.a)};
  }
};

struct DoubleHA : Asinpi<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const ArcsineReduction reduced(x, AtOne::kInfiniteEstimate);
    const f64x2 angle = angle_in_parts(reduced, reduced.leading_in_parts(), kInvPiParts);
    return {xor_sign(angle, x), special_lanes(reduced.a)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Asinpi, LA<float>, FloatHA, EP<float>, 9.154f, 17.408f, 6.292f)
ZEB_VM_FUNCTION(d, Asinpi, LA<double>, DoubleHA, EP<double>, 32.723f, 47.022f, 23.267f)

}  // namespace zeb::vm
