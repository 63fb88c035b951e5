// The sorts of zeb/numeric.h under one name for both element types.
#pragma once

#include "platform/types.h"

namespace zeb::numeric {

template <class T>
void quicksort(i64 n, T* x);

template <class T>
void quicksort(i64 n, T* x, i64 step);

// Moves the k-th smallest element, counted from 0, to x[k] and returns it.
template <class T>
T quickselect(i64 n, T* x, i64 k);

}  // namespace zeb::numeric
