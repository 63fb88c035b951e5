// Quadratic splines whose pieces meet at the points of the partition, and the entry to both kinds.
//
// Each piece is the parabola through its cell's two values and a third value q at the midpoint. The
// caller gives the first q, and continuity of the derivative gives each of the others in turn.
#include "fit/construct/cells.h"
#include "fit/construct/checks.h"
#include "fit/construct/quadratic_knots.h"
#include "platform/memory.h"

namespace zeb::fit {
namespace {

// Builds a quadratic spline for each function in two passes: a scalar one that finds the midpoint
// values from left to right, and one over groups of cells that turns them into coefficients. The
// entry points fix the precision, construct_quadratic() checks the value hint and picks the kind
// of spline, and construct_default_quadratic() checks the rest and provides the midpoint array
// that the functions use in turn.
template <class T>
void build_uniform(Task<T> task, Samples<T> y, Series<T> q, T* row) {
  const i64 cell_count = task->nx - 1;
  T middle = q[0] = task.bcvals()[0];
  for (i64 k = 1; k < cell_count; ++k) {
    // Equal slopes on both sides of y[k] give q[k] = (y[k-1] + 6 y[k] + y[k+1]) / 4 - q[k-1]. For
    // x² at 0, 1, 2 with q[0] = 0.25 this is 1 + 1.5 - 0.25 = 2.25.
    q[k] = middle = (y[k - 1] + y[k + 1]) * T(0.25) + T(1.5) * y[k] - middle;
  }

  const T half = UniformCells<T>(task).width(0) * T(0.5), square = half * half;
  const T inverse = 1 / half, half_inverse_square = T(0.5) / square;
  for_each_group<T>(0, cell_count, [=](auto k) {
    // The second difference over half a cell equals 2 c2 half². Values 0, 0.25, 1 with half = 0.5
    // give c2 = 1 and a linear term of 0.
    const auto c2 = (y[k] - 2 * q[k] + y[k + 1]) * half_inverse_square;
    store_piece(row, k, y[k], ((q[k] - y[k]) - square * c2) * inverse, c2);
  });
}

template <class T>
void build_general(Task<T> task, Samples<T> y, Series<T> q, T* row) {
  const i64 cell_count = task->nx - 1;
  const Series<const T> x = {task.x()};
  T middle = q[0] = task.bcvals()[0];
  for (i64 k = 1; k < cell_count; ++k) {
    const T before = x[k] - x[k - 1], after = x[k + 1] - x[k];
    const T sum = (y[k - 1] + 3 * y[k]) / before + (3 * y[k] + y[k + 1]) / after;
    // With equal widths this reduces to the uniform recurrence. Each step needs the q before it,
    // so the loop cannot run in groups.
    q[k] = middle = T(0.25) * after * sum - after / before * middle;
  }

  for_each_group<T>(0, cell_count, [=](auto k) {
    const auto half = (x[k + 1] - x[k]) * T(0.5), square = half * half;
    const auto c2 = quick_quotient((y[k] - 2 * q[k] + y[k + 1]) * T(0.5), square);
    store_piece(row, k, y[k], quick_quotient((q[k] - y[k]) - square * c2, half), c2);
  });
}

template <class T>
DFStatus construct_default_quadratic(Task<T> task) {
  if (task->bctype != FIT_BC_MIDPOINT_VALUE) return FIT_BAD_BC_TYPE;
  if (!task->bcvals) return FIT_NO_BC_VALUES;
  if (const DFStatus status = check_rows(task, FIT_ORDER_QUADRATIC)) return status;

  constexpr i64 kLocalRoom = 4096;
  alignas(64) T local[kLocalRoom];
  Scratch<T> scratch;
  // Smaller tasks leave scratch empty, and that is what selects the local array below.
  if (task->nx + 1 >= kLocalRoom) {
    scratch = Scratch<T>(task->nx + 1);
    if (!scratch) return FIT_NO_MEMORY;
  }
  const Series<T> midpoint_values = {scratch ? scratch.get() : local};
  const auto build = task.uniform() ? build_uniform<T> : build_general<T>;
  for (i64 function = 0; function < task->ny; ++function) {
    // Each build refills the midpoint values from q[0] on, and each function starts from the same
    // bcvals[0].
    build(task, {task.values(function)}, midpoint_values, task.coefficients(function));
  }
  return FIT_OK;
}

template <class T>
DFStatus construct_quadratic(const DFTask* record) {
  const Task<T> task(record);
  if (!is_storage_hint(task->yhint)) return FIT_BAD_VALUE_HINT;
  switch (task->type) {
    case FIT_TYPE_DEFAULT: return construct_default_quadratic(task);
    case FIT_TYPE_KNOTS: return construct_quadratic_on_knots(task);
    default: return FIT_BAD_CONSTRUCTION;
  }
}

}  // namespace
}  // namespace zeb::fit

DFStatus zeb_df_kernel_dDFQuadraticSpline1D(const DFTask* task, int64_t, const void*,
                                            const ThreadingTable*) {
  return zeb::fit::construct_quadratic<double>(task);
}

DFStatus zeb_df_kernel_sDFQuadraticSpline1D(const DFTask* task, int64_t, const void*,
                                            const ThreadingTable*) {
  return zeb::fit::construct_quadratic<float>(task);
}
