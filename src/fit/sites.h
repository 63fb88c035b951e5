// The sites or limits of a request: an array, or the two ends of an evenly spaced run.
#pragma once

#include "platform/types.h"

namespace zeb::fit {

template <class T>
class Sites {
 public:
  Sites(const T* given, i64 count, bool uniform)
      : given_(given),
        uniform_(uniform),
        step_(uniform && count > 1 ? (given[1] - given[0]) / T(count - 1) : 0) {}

  // Sites first to first + n - 1. Only evenly spaced ones, which have to be computed, use `room`.
  const T* range(i64 first, i64 n, T* room) const {
    if (!uniform_) return given_ + first;
    for (i64 k = 0; k < n; ++k) room[k] = (T(first) + T(k)) * step_ + given_[0];
    return room;
  }

 private:
  const T* given_;
  bool uniform_;
  T step_;
};

}  // namespace zeb::fit
