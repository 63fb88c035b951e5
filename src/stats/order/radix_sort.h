// Sorting contiguous values.
#pragma once

#include "platform/types.h"

namespace zeb::stats {

// Sorts n values in place, with room for n more in `work`. The order is that of the encodings: -0
// comes before +0, and a NaN beyond the infinity of its sign. More values than 32 bits can count go
// to the quicksort instead.
template <class T>
void sort_ascending(T* values, T* work, i64 n);

}  // namespace zeb::stats
