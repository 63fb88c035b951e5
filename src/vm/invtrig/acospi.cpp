// Acospi, as 1/2 - asin(x) / π by the reduction of arcsine.h. HA multiplies the leading term by the
// head of 1/π exactly.
// Largest errors in ulp, and where the sweep found them:
//   sAcospi HA 0.79 at (0x1.ed2d4ep-2)
//   sAcospi LA 3.36 at (0x1.6c701ep-1)
//   sAcospi EP 13.9 bits at (0x1.fff624p-1)
//   dAcospi HA 0.83 at (-0x1.000000636e5ebp-1)
//   dAcospi LA 3.50 at (0x1.ffd8d0e0677bfp-1)
//   dAcospi EP 29.8 bits at (0x1.f6468007ff628p-1)
#include "vm/invtrig/arcsine.h"

namespace zeb::vm {
namespace {

template <class T, int kSlot, class V = Vec<T>>
struct Acospi : Kernel<T> {
  // Four float registers at once would move their values through the stack.
  static constexpr int kRegistersAtOnce = by_precision<T>(2, 4);

  // The low part is fitted with the series, and so is not quite the rest of 1/π.
  static constexpr HiLo<T> kConstant =
      by_precision<T>(kInvPiFloatParts, HiLo{kInvPiParts.hi, -0x1.1b1bbea2aaee4p-29});

  // What is taken from the constant term for x > 0, and added to it for x < 0.
  static V rest(const ArcsineReduction<V>& reduced) {
    if constexpr (kSlot == ARQ_SLOT_HA) {
      const HiLo<V> v = reduced.leading_in_parts(), head = split_by_mask(v.hi, kArcsineHeadMask<T>);
      const V series = arcsine_series<kSlot>(reduced.z, kArcsineInHalfTurns<T>) + kConstant.lo;
      return ordered_add_in_float(head.hi * kConstant.hi,
                                  ordered_mul_in_float(v.hi + v.lo, series) +
                                      (v.lo * kConstant.hi + head.lo * kConstant.hi));
    } else {
      return arcsine_in_half_turns<kSlot>(reduced);
    }
  }

  // A NaN passes through the arithmetic.
  static Lanes<V> compute(V x) {
    const ArcsineReduction reduced(x, AtOne::kInfiniteEstimate);
    return {reduced.arccosine_base(0.5, x) - xor_sign(rest(reduced), x),
            greater_equal(reduced.a, 1)};
  }

  static ArqStatus special(T x, T& result) {
    if (abs(x) != 1) return beyond_unit_interval(x, result);
    result = sign_bit(x) ? 1 : 0;
    return ARQ_OK;
  }
};

template <class T>
using LA = Acospi<T, ARQ_SLOT_LA>;
template <class T>
using HA = Acospi<T, ARQ_SLOT_HA>;
template <class T>
using EP = Acospi<T, ARQ_SLOT_EP>;

}  // namespace

ZEB_VM_FUNCTION(s, Acospi, LA<float>, HA<float>, EP<float>, 9.562f, 13.836f, 7.086f)
ZEB_VM_FUNCTION(d, Acospi, LA<double>, HA<double>, EP<double>, 32.097f, 39.181f, 22.143f)

}  // namespace zeb::vm
