// The mean of a variable's first values, an origin for deviations that keep their digits however
// far the data lie from zero.
#pragma once

#include <cmath>

#include "platform/types.h"

namespace zeb::stats {

// The mean of the first `most` of values[0], values[step], ... values[(n - 1) step] that count,
// those for which counts(i) holds and which are finite, or 0 if none does. It is taken as the first
// of them plus the mean of the others' differences from it. Far from zero these differences are
// exact and of the size of the spread, so that their sum rounds only at that size, and the origin
// lies within the spread of the values it saw; a sum of the values themselves would round at the
// size of their mean at every step, and overflow near the largest number. A difference that
// overflows does not count.
template <class T>
T leading_mean(const T* values, i64 step, i64 n, i64 most, auto counts) {
  i64 i = 0;
  while (i < n && !(counts(i) && std::isfinite(values[i * step]))) ++i;
  if (i == n) return 0;
  const T first = values[i * step];
  T sum = 0;
  i64 count = 0;
  for (; i < n && count < most; ++i) {
    const T difference = values[i * step] - first;
    if (counts(i) && std::isfinite(difference)) sum += difference, ++count;
  }
  return first + sum / T(count);
}

}  // namespace zeb::stats
