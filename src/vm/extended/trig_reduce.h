// Reduction of an 80-bit argument by the nearest multiple of pi/2.
#pragma once

#include "vm/extended/float80.h"

namespace zeb::vm::extended {

inline constexpr Float80 kFourOverPi = 0x1.45f306dc9c883p+0;

// Arguments from 2^kLargeExponent on need the table of 4/pi.
inline constexpr int kLargeExponent = 30;

// a = quadrant · pi/2 + r with |r| at most about pi/4. Only the quadrant's low two bits count.
struct Reduced {
  u32 quadrant;
  Sum r;
};

// Cody and Waite's reduction of a < 2^30, whose integer part in units of pi/4 is `octant`.
// `first_split` turns the first difference, which is exact, into the starting Sum.
template <class Split>
Reduced reduce_medium(Float80 a, u32 octant, Split first_split) {
  // pi/4 in pieces whose products with k are exact for k < 2^18 and for k < 2^31.
  static constexpr double kThreePieces[] = {0x1.921fb54442dp-1, 0x1.8469898cc518p-49,
                                            -0x1.fc8f8cbb5bf6cp-98};
  static constexpr double kFivePieces[] = {0x1.921fb544p-1, 0x1.0b4611a6p-35, 0x1.3198a2ep-70,
                                           0x1.b839a252p-105, 0x1.27044533e63ap-143};

  const u32 quadrant = (octant + 1) / 2;
  const Float80 k = static_cast<i32>(2 * quadrant);
  const auto subtract = [&]<int kCount>(const double(&pieces)[kCount]) {
    Sum r = first_split(a - k * pieces[0]);
    for (int i = 1; i < kCount; ++i) {
      const Float80 term = k * pieces[i];
      const Float80 hi = r.hi - term;
      r = {hi, r.lo + ((r.hi - hi) - term)};
    }
    return r;
  };
  return {quadrant, exponent(a) < 17 ? subtract(kThreePieces) : subtract(kFivePieces)};
}

// Payne and Hanek's reduction of a finite a >= 2^30. Both parts of r are doubles. The first form
// is good to about 2^-62; the second keeps every rounding error and is good to about 2^-88.
Reduced TrigReduceExt(Float80 a);
Reduced TrigReduceExt2(Float80 a);

}  // namespace zeb::vm::extended
