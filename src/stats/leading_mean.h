// The origin that every routine that takes data takes its deviations about: for each variable, the
// mean of its first values, so that deviations keep their digits however far the data lie from
// zero.
#pragma once

#include <cmath>

#include "platform/types.h"
#include "stats/observations.h"

namespace zeb::stats {

// How many of a variable's first values its origin is the mean of. A mean of several keeps one
// value far from the rest from taking the origin away from the data, and so few cost nothing beside
// a pass, and can be held back by a routine that reads each observation once.
inline constexpr i64 kOriginValues = 16;

// The mean of the first kOriginValues of values[0], values[step], ... values[(n - 1) step] that
// count, those for which counts(i) holds and which are finite, or 0 if none does. It is taken as
// the first of them plus the mean of the others' differences from it. Far from zero these
// differences are exact and of the size of the spread, so that their sum rounds only at that size,
// and the origin lies within the spread of the values it saw; a sum of the values themselves would
// round at the size of their mean at every step, and overflow near the largest number. A difference
// that overflows does not count.
template <class T>
T leading_mean(const T* values, i64 step, i64 n, auto counts) {
  i64 i = 0;
  while (i < n && !(counts(i) && std::isfinite(values[i * step]))) ++i;
  if (i == n) return 0;
  const T first = values[i * step];
  T sum = 0;
  i64 count = 0;
  for (; i < n && count < kOriginValues; ++i) {
    const T difference = values[i * step] - first;
    if (counts(i) && std::isfinite(difference)) sum += difference, ++count;
  }
  return first + sum / T(count);
}

// The origin of each of the table's variables, into `origin`, from the observations for which
// counts(i) holds.
template <class T>
void find_origin(const Observations<T>& data, T* origin, auto counts) {
  for (i64 j = 0; j < data.p; ++j) {
    origin[j] = leading_mean(&data(0, j), data.observation_step(), data.n, counts);
  }
}

}  // namespace zeb::stats
