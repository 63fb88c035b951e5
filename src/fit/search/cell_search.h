// The seven ways to find the cells of sites, and the choice among them.
#pragma once

#include <optional>

#include "fit/callbacks.h"
#include "fit/partition.h"
#include "fit/task.h"

namespace zeb::fit {

enum class DFSearchMethod {
  Uniform,       // by formula
  QuasiUniform,  // a scan from the formula's guess
  Sorted,        // a scan from the previous site's cell
  Peak,          // a scan from one given cell
  Hybrid,        // the bins, then bisection, then a scan
  UserDef,       // a scan from the guess of the caller's routine
  UniUserDef,    // the caller's routine, or else the formula
  None           // the caller has the cells already
};

template <class T>
using DFSearchCallback = DFStatus (*)(i64* n, const T* site, i64* cell, i32* flag, void* params,
                                      void* extra);

// The most sites that find() hands to the caller's routine.
inline constexpr i64 kUserSearchBlock = 128;

// A search in progress. Each thread needs its own copy.
template <class T>
struct CellSearch {
  DFSearchMethod method;
  i64 nx;
  const T* x;
  T scale;                    // from offsets to cells or bins; for Peak, the cell
  const Bin* bins = nullptr;  // without them Hybrid bisects the whole partition
  Callback<DFSearchCallback<T>> user = {};
  void* extra = nullptr;
  i64 running_cell = 0;  // where Sorted goes on from

  bool asks_user() const {
    return method == DFSearchMethod::UserDef || method == DFSearchMethod::UniUserDef;
  }

  // A search that asks the user takes at most kUserSearchBlock sites, and writes nothing if it
  // fails. The others take any number and cannot fail.
  template <class Cell>
  DFStatus find(i64 n, const T* site, Cell* cell);

  // Calls the user's routine on these very arrays and settles the cells that it leaves open.
  DFStatus ask_user(i64 n, const T* site, i64* cell, i32* flag) const;
};

template <class T>
bool has_peak(const T* datahint, i64 nx) {
  return datahint && datahint[FIT_DATA_HAS_PEAK] == 1 && datahint[FIT_DATA_PEAK_CELL] >= 0 &&
         datahint[FIT_DATA_PEAK_CELL] <= T(nx);
}

// Nothing if the choice comes down to a data hint that makes no sense.
template <class T>
std::optional<DFSearchMethod> choose_method(Task<T> task, bool has_callback, i64 sitehint,
                                            const T* datahint) {
  using enum DFSearchMethod;
  if (has_callback) return task.uniform() ? UniUserDef : UserDef;
  if (task.uniform()) return Uniform;
  if (task->xhint == FIT_QUASI_UNIFORM) return QuasiUniform;
  if (sitehint == FIT_SORTED) return Sorted;
  if (!datahint || datahint[FIT_DATA_HAS_PEAK] == 0) return Hybrid;
  if (has_peak(datahint, task->nx)) return Peak;
  return std::nullopt;
}

template <class T>
T search_scale(Task<T> task, DFSearchMethod method, const T* datahint) {
  using enum DFSearchMethod;
  switch (method) {
    case Uniform:
    case UniUserDef: return 1 / Partition(task).h;
    case QuasiUniform: return task.cells_per_length();
    case Peak: return datahint[FIT_DATA_PEAK_CELL];
    case Hybrid: return T(task->cell_bins.binscale);
    default: return 0;
  }
}

template <class T>
CellSearch<T> make_search(Task<T> task, DFSearchMethod method, const T* datahint,
                          Callback<DFSearchCallback<T>> user = {}) {
  return {
      method, task->nx, task.x(), search_scale(task, method, datahint), task->cell_bins.usable(),
      user};
}

}  // namespace zeb::fit
