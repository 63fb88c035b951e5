// The task record, and the typed view through which the computing routines read it.
#pragma once

#include <algorithm>

#include "fit/bins.h"
#include "platform/types.h"
#include "zeb/fit.h"

namespace zeb::fit {

enum class Precision : u32 { kSingle, kDouble };

// An owned array of pointers to the caller's rows. Its length stays as it was made when ny changes.
struct Rows {
  void** row;  // null where a row has not been given
  i64 count;

  bool has_first(i64 n) const { return n <= count && std::find(row, row + n, nullptr) == row + n; }
};

}  // namespace zeb::fit

// One record serves both precisions; the untyped pointers name elements of `precision`.
struct DFTask {
  uint32_t flags;  // FIT_INT32 or FIT_INT64
  uint8_t tag;
  zeb::fit::Precision precision;
  uint32_t ready;  // 0 in what a failed creation leaves behind
  int64_t nx;
  const void* x;
  int64_t xhint;
  int64_t ny;
  zeb::fit::Rows yrows;  // a single row under FIT_BY_POINT
  int64_t yhint;
  int64_t order;
  int64_t type;
  int64_t ictype;
  const void* icvals;
  int64_t bctype;
  const void* bcvals;
  zeb::fit::Rows coeffrows;
  int64_t coeffhint;
  int32_t checkflag;
  zeb::fit::DFCellBins cell_bins;
};

namespace zeb::fit {

inline bool is_storage_hint(i64 hint) {
  return hint == FIT_NO_HINT || hint == FIT_BY_FUNCTION || hint == FIT_BY_POINT ||
         hint == FIT_SEPARATE_ROWS;
}

inline bool is_polynomial_type(i64 type) {
  return (type >= FIT_TYPE_DEFAULT && type <= FIT_TYPE_AKIMA) || type == FIT_TYPE_HYMAN;
}

// The values of one function, however they are stored.
template <class T>
struct Values {
  const T* data;
  i64 stride;

  T operator[](i64 point) const { return data[point * stride]; }
};

template <class T>
class Task {
 public:
  explicit Task(const DFTask* task) : task_(task) {}

  // The integer fields need no typing: task->nx.
  const DFTask* operator->() const { return task_; }

  // A uniform partition stores only its two ends.
  bool uniform() const { return task_->xhint == FIT_UNIFORM; }
  const T* x() const { return static_cast<const T*>(task_->x); }
  T first() const { return x()[0]; }
  T last() const { return x()[uniform() ? 1 : task_->nx - 1]; }

  // The mean width of the cells, and its inverse, each by one division.
  T cell_width() const { return (last() - first()) / T(task_->nx - 1); }
  T cells_per_length() const { return T(task_->nx - 1) / (last() - first()); }

  const T* icvals() const { return static_cast<const T*>(task_->icvals); }
  const T* bcvals() const { return static_cast<const T*>(task_->bcvals); }

  // A task without functions has no results to write, and the rows of one to miss.
  i64 functions() const { return task_->ny; }
  bool by_point() const { return task_->yhint == FIT_BY_POINT; }
  bool has_values() const { return task_->yrows.has_first(by_point() ? 1 : rows()); }
  bool has_coefficients() const { return task_->coeffrows.has_first(rows()); }

  Values<T> values(i64 function) const {
    if (by_point()) return {static_cast<const T*>(task_->yrows.row[0]) + function, task_->ny};
    return {static_cast<const T*>(task_->yrows.row[function]), 1};
  }

  T* coefficients(i64 function) const { return static_cast<T*>(task_->coeffrows.row[function]); }

  // Whether a function ends on the value with which it starts.
  bool is_periodic(i64 function) const {
    const Values<T> y = values(function);
    return y[0] == y[task_->nx - 1];
  }

 private:
  i64 rows() const { return std::max<i64>(task_->ny, 1); }

  const DFTask* task_;
};

}  // namespace zeb::fit
