// Acos, as π/2 - asin x by the reduction of arcsine.h. The two right angles are combined first, so
// nothing cancels near 1.
// Largest errors in ulp, and where the sweep found them:
//   sAcos HA 0.80 at (-0x1.1054d8p-1)
//   sAcos LA 2.51 at (0x1.16010ep-1)
//   sAcos EP 13.9 bits at (0x1.fffc02p-1)
//   dAcos HA 0.85 at (0x1.382843fcf0185p-1)
//   dAcos LA 2.23 at (0x1.fc2207e52d528p-1)
//   dAcos EP 29.7 bits at (0x1.f07f0007ff377p-1)
#include "vm/invtrig/arcsine.h"

namespace zeb::vm {
namespace {

template <class T, int kSlot, class V = Vec<T>>
struct Acos : Kernel<T> {
  // Four float registers at once would move their values through the stack.
  static constexpr int kRegistersAtOnce = by_precision<T>(2, 4);

  // What is taken from the constant term for x > 0, and added to it for x < 0.
  static V rest(const ArcsineReduction<V>& reduced, V x) {
    if constexpr (kSlot == ARQ_SLOT_HA) {
      const HiLo<V> v = reduced.leading_in_parts();
      const V low = v.lo - xor_sign(reduced.arccosine_base(kHalfPiParts<T>.lo, x), x);
      return v.hi + (low + ordered_mul_in_float(v.hi + v.lo, arcsine_series<kSlot>(
                                                                 reduced.z, kArcsineInRadians<T>)));
    } else {
      return arcsine_in_radians<kSlot>(reduced);
    }
  }

  static Lanes<V> compute(V x) {
    const ArcsineReduction reduced(x, AtOne::kZeroEstimate);
    return {reduced.arccosine_base(kHalfPi<T>, x) - xor_sign(rest(reduced, x), x),
            ~less_equal(reduced.a, 1)};
  }

  static ArqStatus special(T x, T& result) { return beyond_unit_interval(x, result); }
};

template <class T>
using LA = WithBlocks<Acos<T, ARQ_SLOT_LA>, by_precision<T>(16, 8)>;
template <class T>
using HA = WithBlocks<Acos<T, ARQ_SLOT_HA>, 8, by_precision<T>(16, 8)>;
template <class T>
using EP = WithBlocks<Acos<T, ARQ_SLOT_EP>, by_precision<T>(16, 8)>;

}  // namespace

ZEB_VM_FUNCTION(s, Acos, LA<float>, HA<float>, EP<float>, 9.743f, 14.12f, 7.659f)
ZEB_VM_FUNCTION(d, Acos, LA<double>, UnitBlocksInPairs<HA<double>>, EP<double>, 32.872f, 39.282f,
                22.722f)

}  // namespace zeb::vm
