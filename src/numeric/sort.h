// The sorts of zeb/numeric.h under one name for both element types.
#pragma once

#include <compare>

#include "platform/types.h"

namespace zeb::numeric {

// An element that is ordered by its value and takes its weight along.
template <class T>
struct Weighted {
  T value, weight;
  auto operator<=>(const Weighted& other) const { return value <=> other.value; }
};

// Also for Weighted elements.
template <class T>
void quicksort(i64 n, T* x);

template <class T>
void quicksort(i64 n, T* x, i64 step);

// Moves the k-th smallest element, counted from 0, to x[k] and returns it.
template <class T>
T quickselect(i64 n, T* x, i64 k);

}  // namespace zeb::numeric
