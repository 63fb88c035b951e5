// The sorts of zeb/numeric.h under one name for both element types.
#pragma once

#include <compare>

#include "platform/types.h"

namespace zeb::numeric {

// An element that is ordered by its value and takes its weight along. Values, and then the weights
// of equal values, rank in IEEE's total order, so that the sorted pairs are the same in whatever
// order they came: −0 before +0, each NaN beyond the infinity of its sign.
template <class T>
struct Weighted {
  T value, weight;
  std::strong_ordering operator<=>(const Weighted& other) const {
    // Values that differ as numbers rank as they compare, which is most of the time.
    if (value < other.value) return std::strong_ordering::less;
    if (value > other.value) return std::strong_ordering::greater;
    const std::strong_ordering by_value = std::strong_order(value, other.value);
    return by_value != 0 ? by_value : std::strong_order(weight, other.weight);
  }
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
