// Where the vector paths of ErfInv hand an argument to the special routine.
#pragma once

#include "simd/classify.h"
#include "simd/lanes.h"

namespace zeb::vm {

// The top word of the least magnitude that the vector paths take, beyond the tail of tiny
// arguments whose inverse is x times a constant.
template <class T>
inline constexpr u32 kErfInvLowestWord = by_precision<T>(top_word(0x1p-24f), top_word(0x1p-53) + 1);

}  // namespace zeb::vm
