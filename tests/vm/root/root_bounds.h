// The bound of double Sqrt and InvSqrt in HA, which Powx's exponents 0.5 and -0.5 share.
#pragma once

#include "simd/convert.h"
#include "simd/environment.h"

namespace zeb::test {

// Double HA counts on products with the estimate being exact. The processors' estimates have at
// most 13 significant bits; an emulator's has 24, and then the roots come to about 1 ulp.
inline double double_root_ha_bound() {
  return bits(inverse_root_estimate(opaque(splat<f32x4>(3))))[0] % 256 ? 1.1 : 0.54;
}

}  // namespace zeb::test
