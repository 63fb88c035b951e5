// The partition as interpolation and integration see it.
#pragma once

#include <algorithm>

#include "fit/knots.h"
#include "fit/task.h"

namespace zeb::fit {

template <class T>
struct Partition {
  explicit Partition(Task<T> task)
      : nx(task->nx),
        x(task.x()),
        uniform(task.uniform()),
        a(task.first()),
        b(task.last()),
        h(uniform ? task.cell_width() : 0) {}

  // Point j. On a uniform partition it is computed, so the last one need not equal b.
  T point(i64 j) const { return uniform ? T(j) * h + a : x[j]; }

  // The same, but ending on b.
  T operator[](i64 j) const { return j == nx - 1 ? b : point(j); }

  // Of the nx - 1 pieces between points, the one that serves a cell; the end pieces also serve
  // outside. Cells may come from the caller, so any integer is accepted.
  i64 piece(i64 cell) const { return std::clamp<i64>(cell, 1, nx - 1) - 1; }

  i64 nx;
  const T* x;
  bool uniform;
  T a, b;  // the ends
  T h;     // the step of a uniform partition
};

template <class T>
DFQuadraticKnots<T> quadratic_knots(Task<T> task) {
  // Values given for another kind of internal condition are not knots, and may be too few.
  const T* given = task->ictype & FIT_IC_KNOTS ? task.icvals() : nullptr;
  return {task->nx, task.x(), task.uniform(), given, (task->ictype & FIT_IC_EVEN_KNOTS) != 0};
}

}  // namespace zeb::fit
