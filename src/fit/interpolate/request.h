// One call for interpolation, as all its paths and threads read it.
#pragma once

#include <algorithm>

#include "fit/kind.h"
#include "fit/search/cell_search.h"
#include "fit/sites.h"

namespace zeb::fit {

// One of the caller's integer arrays, in the width of the task.
struct CallerIntegers {
  void* data;
  bool wide;

  i64 operator[](i64 k) const {
    return wide ? static_cast<i64*>(data)[k] : static_cast<i32*>(data)[k];
  }

  void write(i64 first, i64 n, const i64* values) const {
    if (wide) {
      std::copy_n(values, n, static_cast<i64*>(data) + first);
    } else {
      std::copy_n(values, n, static_cast<i32*>(data) + first);
    }
  }
};

// The derivative orders asked for. Each site has `nder` slots, which they fill in rising order.
class Orders {
 public:
  Orders(CallerIntegers dorder, i64 ndorder) : dorder_(dorder), ndorder_(ndorder) {
    // An entry of 2 or more leaves spare slots at the end.
    for (i64 d = 0; d < ndorder; ++d) entries_ += dorder[d] < 0 ? 1 : dorder[d];
  }

  i64 nder() const { return std::max<i64>(entries_, 1); }
  bool wants(i64 d) const { return entries_ == 0 ? d == 0 : d < ndorder_ && dorder_[d] != 0; }

  // No order from this one on is wanted.
  i64 end() const { return entries_ == 0 ? 1 : ndorder_; }

 private:
  CallerIntegers dorder_;
  i64 ndorder_;
  i64 entries_ = 0;
};

template <class T>
using DFInterpCallback = DFStatus (*)(i64* n, i64* piece, const T* site, T* r, void* params,
                                      void* library_params);

// The arguments of the entry.
template <class T>
struct InterpolationArguments {
  Task<T> task;
  i64 type;
  i64 nsite;
  const T* site;
  i64 sitehint;
  i64 ndorder;
  const void* dorder;
  const T* datahint;
  T* r;
  i64 rhint;
  void* cell;
  RegionCallbacks<DFInterpCallback<T>> callbacks;
  Callback<DFSearchCallback<T>> user_search;

  bool wide() const { return task->flags & FIT_INT64; }
  bool returns_cells() const { return type & FIT_RETURN_CELLS; }
  bool cells_given() const { return type == FIT_CELLS_GIVEN; }
  bool uniform_sites() const { return sitehint & FIT_UNIFORM; }
  CallerIntegers cells() const { return {cell, wide()}; }
  CallerIntegers order_entries() const { return {const_cast<void*>(dorder), wide()}; }
};

// The arguments, with what follows from them.
template <class T>
struct DFInterpContext : InterpolationArguments<T> {
  DFInterpolantKind kind;
  CellSearch<T> search;  // not yet begun
  Partition<T> partition;
  Sites<T> sites;
  Orders orders;
  DFStatus row_status;  // what to report if the spline is needed: rows may be missing
  bool few_sites = false;

  bool in_place() const { return this->rhint == FIT_FUNCTION_SITE_ORDER; }
};

// One site of a linear, quadratic or cubic spline of one function, with no scratch at all.
template <class T>
DFStatus interpolate_single_site(const InterpolationArguments<T>& call, DFInterpolantKind kind,
                                 DFSearchMethod method);

}  // namespace zeb::fit
