// Where the kernels of Pow3o2 change path.
#pragma once

#include "simd/lanes.h"

namespace zeb::vm {

// The vector paths take the magnitudes from kPow3o2VectorFrom to the last with the top word of
// kPow3o2VectorUpTo, and double HA those below kDoublePow3o2HABelow.
template <class T>
inline constexpr T kPow3o2VectorFrom = by_precision<T>(0x1p-68f, 0x1p-646);
template <class T>
inline constexpr T kPow3o2VectorUpTo = by_precision<T>(0x1p84f, 0x1p681);
inline constexpr double kDoublePow3o2HABelow = 0x1p682;

// The special routine's: beyond the largest and below the smallest the result is infinite or zero,
// and below kPow3o2SmallestUnscaled it lies near the subnormals and is computed scaled.
template <class T>
inline constexpr T kPow3o2Largest = by_precision<T>(0x1.428a2ep85f, 0x1.965fea53d6e3cp682);
template <class T>
inline constexpr T kPow3o2Smallest = by_precision<T>(0x1p-101f, 0x1.ffp-717);
template <class T>
inline constexpr T kPow3o2SmallestUnscaled = by_precision<T>(0x1p-83f, 0x1p-680);

}  // namespace zeb::vm
