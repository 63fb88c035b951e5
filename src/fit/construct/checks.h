// What a task must hold before a spline is built from it. The first failed check gives the status.
#pragma once

#include "fit/construct/ends.h"
#include "fit/task.h"

namespace zeb::fit {

// A row has room for pieces of the task's order, and interpolation reads them at that stride. A
// construction whose pieces have more coefficients would write past the row's end, and one whose
// pieces have fewer would leave them where they are not read.
inline DFStatus check_order(i64 task_order, i64 construction_order) {
  return task_order != construction_order ? FIT_BAD_ORDER : FIT_OK;
}

template <class T>
DFStatus check_rows(Task<T> task, i64 order) {
  if (task->ny < 1) return FIT_BAD_FUNCTION_COUNT;
  if (!task.has_values()) return FIT_NO_VALUES;
  if (!task.has_coefficients()) return FIT_NO_COEFFICIENTS;
  return check_order(task->order, order);
}

// Whether the internal condition in force, whatever it was when the values were given, makes them
// one a point at least: derivatives are, and so are all the knots, but evenly spaced knots are two
// values, and no condition, or one without a name, has none.
inline bool gives_each_inner_point(i64 ictype) {
  if (ictype & FIT_IC_KNOTS) return !(ictype & FIT_IC_EVEN_KNOTS);
  return ictype == FIT_IC_FIRST_DERIVATIVES || ictype == FIT_IC_SECOND_DERIVATIVES;
}

struct CubicNeeds {
  i64 points;
  bool given_derivatives = false;  // at the inner points, and one for periodic ends
  bool accepts_no_condition = false;
};

inline DFStatus check_cubic_ends(i64 bctype, bool has_values, i64 type, CubicNeeds needs) {
  bool needs_values = true;
  if (bctype == FIT_BC_NOT_A_KNOT || bctype == FIT_BC_FREE_ENDS ||
      (bctype == FIT_BC_NONE && needs.accepts_no_condition)) {
    needs_values = false;
  } else if (bctype == FIT_BC_PERIODIC) {
    // The two types stand for splines that read a value, whichever construction is called.
    needs_values = needs.given_derivatives || type == FIT_TYPE_DEFAULT || type == FIT_TYPE_HERMITE;
  } else if (!gives_end_derivatives(bctype)) {
    return FIT_BAD_BC_TYPE;
  }
  return needs_values && !has_values ? FIT_NO_BC_VALUES : FIT_OK;
}

template <class T>
DFStatus check_cubic(Task<T> task, CubicNeeds needs) {
  if (task->nx < needs.points) return FIT_TOO_FEW_POINTS;
  if (!is_storage_hint(task->yhint)) return FIT_BAD_VALUE_HINT;
  if (const DFStatus status = check_cubic_ends(task->bctype, task->bcvals, task->type, needs)) {
    return status;
  }
  if (needs.given_derivatives && !task->icvals) return FIT_BAD_IC_VALUES;
  if (needs.given_derivatives && !gives_each_inner_point(task->ictype)) return FIT_BAD_IC_TYPE;
  return check_rows(task, FIT_ORDER_CUBIC);
}

template <class T>
bool all_periodic(Task<T> task) {
  for (i64 function = 0; function < task->ny; ++function) {
    if (!task.is_periodic(function)) return false;
  }
  return true;
}

}  // namespace zeb::fit
