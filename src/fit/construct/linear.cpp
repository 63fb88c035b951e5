// Linear splines: on each cell, the value at its left point and the slope of the chord.
#include <algorithm>

#include "fit/construct/checks.h"
#include "platform/threads.h"

namespace zeb::fit {
namespace {

// Jobs of fewer values are done in one pass. The others are cut into items, and go to the threads
// if that gives enough of them.
constexpr i64 kSplitValues = 128;
constexpr i64 kItemCells = 1024, kItemFunctions = 4;
constexpr i64 kThreadedItems = 5;

// Cells first to end - 1 of one function, with slope(i, rise) the slope of cell i.
template <class T>
void write_chords(Task<T> task, i64 function, i64 first, i64 end, auto slope) {
  const Values<T> y = task.values(function);
  T* c = task.coefficients(function);
  for (i64 i = first; i < end; ++i) {
    const T value = y[i], rise = y[i + 1] - value;
    c[2 * i] = value;
    c[2 * i + 1] = slope(i, rise);
  }
}

template <class T>
auto uniform_slope(Task<T> task) {
  return [inverse_step = task.cells_per_length()](i64, T rise) { return rise * inverse_step; };
}

template <class T>
void build_small(Task<T> task) {
  const T* x = task.x();
  for (i64 f = 0; f < task->ny; ++f) {
    if (task.uniform()) {
      write_chords(task, f, 0, task->nx - 1, uniform_slope(task));
    } else {
      write_chords(task, f, 0, task->nx - 1,
                   [x](i64 i, T rise) { return rise / (x[i + 1] - x[i]); });
    }
  }
}

// The functions of an item share the reciprocals of the widths.
template <class T>
void build_item(Task<T> task, i64 first_cell, i64 first_function) {
  const i64 end = std::min(first_cell + kItemCells, task->nx - 1);
  const auto write_all = [&](auto slope) {
    for (i64 f = first_function; f < std::min(first_function + kItemFunctions, task->ny); ++f) {
      write_chords(task, f, first_cell, end, slope);
    }
  };
  if (task.uniform()) return write_all(uniform_slope(task));

  const T* x = task.x();
  T reciprocal[kItemCells];
  for (i64 i = first_cell; i < end; ++i) reciprocal[i - first_cell] = 1 / (x[i + 1] - x[i]);
  write_all([&](i64 i, T rise) { return rise * reciprocal[i - first_cell]; });
}

template <class T>
void build_in_items(Task<T> task, Threads threads) {
  const i64 blocks = (task->nx - 1 + kItemCells - 1) / kItemCells;
  const i64 items = blocks * ((task->ny + kItemFunctions - 1) / kItemFunctions);
  const auto build = [&](i64 item, i64) {
    build_item(task, item % blocks * kItemCells, item / blocks * kItemFunctions);
  };
  if (items >= kThreadedItems)
    return threads.parallel_for(items, std::min(items, threads.max_count()), build);
  for (i64 item = 0; item < items; ++item) build(item, 0);
}

template <class T>
DFStatus build_linear(Task<T> task, const void* reserved, Threads threads) {
  if (reserved) return FIT_BAD_CONSTRUCTION;
  if (task->nx < 2) return FIT_TOO_FEW_POINTS;
  if (!is_storage_hint(task->yhint)) return FIT_BAD_VALUE_HINT;
  if (!task.has_values()) return FIT_NO_VALUES;
  if (!task.has_coefficients()) return FIT_NO_COEFFICIENTS;
  if (const DFStatus status = check_order(task->order, FIT_ORDER_LINEAR)) return status;
  if (task->bctype == FIT_BC_PERIODIC && !all_periodic(task)) return FIT_NOT_PERIODIC;

  if (task->nx * task->ny < kSplitValues) {
    build_small(task);
  } else {
    build_in_items(task, threads);
  }
  return FIT_OK;
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb;
using namespace zeb::fit;

DFStatus zeb_df_kernel_dDFLinearSpline1D(const DFTask* task, i64, const void* reserved,
                                         const ThreadingTable* threading) {
  return build_linear(Task<double>(task), reserved, Threads(threading));
}

DFStatus zeb_df_kernel_sDFLinearSpline1D(const DFTask* task, i64, const void* reserved,
                                         const ThreadingTable* threading) {
  return build_linear(Task<float>(task), reserved, Threads(threading));
}
