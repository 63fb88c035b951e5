// The bound of double Sqrt and InvSqrt in HA, which Powx's exponents 0.5 and -0.5 share, and the
// regions of double Inv's bounds, which Powx's exponent -1 shares.
#pragma once

#include <cfloat>

#include "support/vm_accuracy.h"

#include "simd/convert.h"
#include "simd/environment.h"

namespace zeb::test {

// Double HA counts on products with the estimate being exact. The processors' estimates have at
// most 13 significant bits; an emulator's has 24, and then the roots come to about 1 ulp.
inline double double_root_ha_bound() {
  return bits(inverse_root_estimate(opaque(splat<f32x4>(3))))[0] % 256 ? 1.1 : 0.54;
}

// Above 2^1011 the correction that Inv's LA adds to its seed lies below 2^-1022 and is rounded to
// a multiple of 2^-1074, which costs up to a quarter of an ulp more below 2^1021. From there on the
// sum of seed and correction is exact and costs nothing. The doubles below that range, within it
// and above it:
inline const Range kBelowRoundedCorrections = either_sign(logarithmic(DBL_TRUE_MIN, 0x1p1011)),
                   kWithRoundedCorrections = either_sign(logarithmic(0x1p1011, 0x1p1022)),
                   kAboveRoundedCorrections = either_sign(logarithmic(0x1p1022, DBL_MAX));

}  // namespace zeb::test
