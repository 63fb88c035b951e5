// Asin, by the reduction of arcsine.h. HA carries the root and its distance from π/2 in two parts.
// Largest errors in ulp, and where the sweep found them, on AMD's processors unless a line names
// Intel's, whose coarser inverse-root estimate the root path's series leaves more of:
//   sAsin HA 0.78 at (-0x1.10e37ep-1)
//   sAsin LA 3.07 at (0x1.0499e6p-1)
//   sAsin EP 13.9 bits at (-0x1.00001ap-1)
//   dAsin HA 0.91 at (-0x1.0000d5cd56d08p-1) on Intel's; 0.89 on AMD's
//   dAsin LA 3.36 at (0x1.0001dfb8e57ffp-1) on Intel's; 3.07 on AMD's
//   dAsin EP 29.7 bits at (-0x1.0000007e3524ap-1) on Intel's; 29.8 bits on AMD's
#include "vm/invtrig/arcsine.h"

namespace zeb::vm {
namespace {

template <class T, int kSlot, class V = Vec<T>>
struct Asin : Kernel<T> {
  // Four float registers at once would move their values through the stack.
  static constexpr int kRegistersAtOnce = by_precision<T>(2, 4);

  static V magnitude(const ArcsineReduction<V>& reduced) {
    const V base = reduced.arcsine_base(kHalfPi<T>);
    if constexpr (kSlot == ARQ_SLOT_HA) {
      const HiLo<V> v = reduced.leading_in_parts(), sum = fast_two_sum(base, v.hi);
      const V low = (v.lo + reduced.arcsine_base(kHalfPiParts<T>.lo)) + sum.lo;
      return sum.hi +
             (low + ordered_mul_in_float(v.lo + v.hi,
                                         arcsine_series<kSlot>(reduced.z, kArcsineInRadians<T>)));
    } else {
      return base + arcsine_in_radians<kSlot>(reduced);
    }
  }

  // A NaN passes through the arithmetic.
  static Lanes<V> compute(V x) {
    const ArcsineReduction reduced(x, AtOne::kZeroEstimate);
    return {xor_sign(magnitude(reduced), x), greater(reduced.a, 1)};
  }

  static ArqStatus special(T x, T& result) { return beyond_unit_interval(x, result); }
};

template <class T>
using LA = WithBlocks<Asin<T, ARQ_SLOT_LA>, 8>;
template <class T>
using HA = WithBlocks<Asin<T, ARQ_SLOT_HA>, 8, by_precision<T>(16, 8)>;
template <class T>
using EP = WithBlocks<Asin<T, ARQ_SLOT_EP>, by_precision<T>(16, 8)>;

}  // namespace

ZEB_VM_FUNCTION(s, Asin, LA<float>, HA<float>, EP<float>, 9.459f, 13.701f, 6.915f)
ZEB_VM_FUNCTION(d, Asin, LA<double>, UnitBlocksInPairs<HA<double>>, EP<double>, 32.467f, 38.638f,
                22.069f)

}  // namespace zeb::vm
