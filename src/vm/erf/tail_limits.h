// Where the vector paths of Erfc and CdfNorm end, as gaussian_tail.h's kLimit describes it: for
// CdfNorm and float Erfc the last argument whose result does not round to zero, for double Erfc the
// first one whose result does. CdfNorm's is the size of its negative argument.
#pragma once

#include "simd/lanes.h"

namespace zeb::vm {

template <class T>
inline constexpr T kErfcLimit = by_precision<T>(0x1.41bbf6p+3f, 0x1.b39dc41e48bfdp+4);
template <class T>
inline constexpr T kCdfNormLimit = by_precision<T>(0x1.c57228p+3f, 0x1.33e21dc3f3bd7p+5);

}  // namespace zeb::vm
