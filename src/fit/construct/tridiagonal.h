// A tridiagonal matrix, and the core's solvers for it. Each returns whether it succeeded.
#pragma once

#include "platform/types.h"
#include "simd/lanes.h"
#include "zeb/core.h"

namespace zeb::fit {

template <class T>
struct Tridiagonal {
  i64 order;
  T* lower;  // lower[k] lies in row k + 1
  T* diagonal;
  T* upper;  // upper[k] lies in row k

  bool factor() const {
    i64 info = 0;
    by_precision<T>(sdttrfb_4dfl, ddttrfb_4dfl)(&order, lower, diagonal, upper, &info);
    return info == 0;
  }

  // After factor(): replaces adjoining right-hand sides with their solutions. Threads may share it.
  bool solve(T* sides, i64 count) const {
    i64 info = 0;
    const auto routine = by_precision<T>(sdttrsb_4dfl, ddttrsb_4dfl);
    routine("N", &order, &count, lower, diagonal, upper, sides, &order, &info);
    return info == 0;
  }

  bool factor_and_solve(T* side) const {
    i64 count = 1, info = 0;
    const auto routine = by_precision<T>(sdtsvb_4dfl, ddtsvb_4dfl);
    routine(&order, &count, lower, diagonal, upper, side, &order, &info);
    return info == 0;
  }
};

}  // namespace zeb::fit
