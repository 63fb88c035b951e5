// Where the complex logarithms take ln|z|^2 as log1p(|z|^2 - 1).
#pragma once

#include "simd/polynomial.h"

namespace zeb::vm {

// The largest ||z|^2 - 1| that counts as near, except on the vector path of double precision.
inline constexpr double kNearOne = 0.03;

// log1p(u) / u there, to single precision.
template <Real V>
V log1p_quotient(V u) {
  return horner(u, -0x1.002f5040e29d7p-2, 0x1.5584a45eeef6fp-2, -0x1.fffffd7f0886ap-2,
                0x1.ffffff513801bp-1);
}

}  // namespace zeb::vm
