// Where the complex logarithms take ln|z|^2 as log1p(|z|^2 - 1).
#pragma once

#include "simd/polynomial.h"

namespace zeb::vm {

// The largest ||z|^2 - 1| that counts as near, except on the vector path of double precision.
inline constexpr double kNearOne = 0.03;

// The vector path of double precision sums the series where the larger part lies above the first
// and up to the second, and ||z|^2 - 1| is at most the third.
inline constexpr double kSeriesLargerPartAbove = 0x1.5e8add236a58fp-1;  // √(15/32)
inline constexpr double kSeriesLargerPartTo = 0x1.07e0f66afed07p+0;     // √(17/16)
inline constexpr double kSeriesNearOne = 0.0625;

// log1p(u) / u there, to single precision.
template <Real V>
V log1p_quotient(V u) {
  return horner(u, -0x1.002f5040e29d7p-2, 0x1.5584a45eeef6fp-2, -0x1.fffffd7f0886ap-2,
                0x1.ffffff513801bp-1);
}

}  // namespace zeb::vm
