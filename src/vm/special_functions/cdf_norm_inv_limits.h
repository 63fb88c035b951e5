// Where the vector paths of CdfNormInv hand a probability to the special routine.
#pragma once

#include <limits>

#include "simd/classify.h"

namespace zeb::vm {

// The tables reach down to y = 2p = 2^-24 or 2^-53.
template <class T>
inline constexpr T kCdfNormInvLowestY = std::numeric_limits<T>::epsilon() / 2;

// The top words of the least p that the unit and the strided vector paths take.
template <class T>
inline constexpr u32 kCdfNormInvLowestWord = top_word(kCdfNormInvLowestY<T> / 2);
template <class T>
inline constexpr u32 kStridedCdfNormInvLowestWord = top_word(kCdfNormInvLowestY<T>) + 1;

}  // namespace zeb::vm
