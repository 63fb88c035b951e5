// Making, editing, querying and deleting a task.
#include "fit/task.h"

#include <limits>
#include <new>
#include <type_traits>

#include "platform/memory.h"

namespace zeb::fit {
namespace {

// Checks the arguments of each task call and keeps what passes in one DFTask record, which borrows
// the caller's arrays and owns its row pointers and cell bins. The exported functions at the end
// hand over to templates and helpers, which return the status of the first check that fails. Row
// pointers are computed from nx, ny, order, type and the storage hint at the moment an array is
// given, so those fields must be set before it. A record whose rows could not be made at creation
// keeps ready at 0, and edits by attribute then return FIT_OK without changing it.
constexpr u8 kTaskTag = 4;

bool is_partition_hint(i64 hint) {
  return hint == FIT_NO_HINT || hint == FIT_GENERAL || hint == FIT_QUASI_UNIFORM ||
         hint == FIT_UNIFORM;
}

// FIT_IC_KNOTS is tested as a bit, so it may be combined with others, while the other types must
// match exactly.
bool is_ic_type(i64 type) {
  return type == FIT_IC_NONE || type == FIT_IC_FIRST_DERIVATIVES ||
         type == FIT_IC_SECOND_DERIVATIVES || (type & FIT_IC_KNOTS);
}

// A cell can be nx, which 32-bit cells must therefore hold.
bool cells_can_count(u32 flags, i64 nx) {
  return flags != FIT_INT32 || nx <= std::numeric_limits<i32>::max();
}

// Lists the types that do without values; any other number makes edit_spline ask for an array.
bool needs_bc_values(i64 type) {
  return type != FIT_BC_NONE && type != FIT_BC_NOT_A_KNOT && type != FIT_BC_FREE_ENDS &&
         type != FIT_BC_PERIODIC;
}

// Remakes `rows` with `count` entries, `stride` elements apart or else null after the first.
template <class T>
DFStatus make_rows(Rows& rows, i64 count, const T* first, i64 stride, bool separate) {
  // The old pointers go first, so a failed allocation leaves null and a count of 0, which
  // check_row reports as missing. With count 3 and stride 5 the rows start at first, first + 5 and
  // first + 10; with `separate` they are first, null and null until edit_row fills them.
  deallocate(rows.row);
  rows.row = allocate<void*>(count);
  rows.count = rows.row ? count : 0;
  if (!rows.row) return FIT_NO_MEMORY;
  for (i64 r = 0; r < count; ++r) {
    rows.row[r] = separate && r > 0 ? nullptr : const_cast<T*>(first + r * stride);
  }
  return FIT_OK;
}

// Takes ny as an argument because new_task stores task.ny only after this succeeds. Under
// FIT_BY_POINT one row holds all functions, so one pointer is enough.
template <class T>
DFStatus set_values(DFTask& task, const T* y, i64 ny, i64 hint) {
  if (ny == 0) return FIT_BAD_FUNCTION_COUNT;
  return make_rows(task.yrows, hint == FIT_BY_POINT ? 1 : ny, y, task.nx,
                   hint == FIT_SEPARATE_ROWS);
}

template <class T>
DFStatus set_coefficients(DFTask& task, const T* storage, i64 hint) {
  if (task.ny == 0) return FIT_BAD_FUNCTION_COUNT;
  // With nx = 5 and order = 4 a function takes 4 * 4 = 16 coefficients, or 4 * 5 = 20 for
  // FIT_TYPE_KNOTS. Later edits of nx, order or type do not move the pointers.
  const i64 pieces = task.type == FIT_TYPE_KNOTS ? task.nx : task.nx - 1;
  return make_rows(task.coeffrows, task.ny, storage, task.order * pieces, hint & FIT_SEPARATE_ROWS);
}

// Nothing is written to `handle` until the arguments have passed. After that a failure leaves a
// record there for DeleteTask to free, unless the record itself could not be allocated and the
// handle is null.
template <class T>
DFStatus new_task(DFTask** handle, i64 nx, const T* x, i64 xhint, i64 ny, const T* y, i64 yhint,
                  u32 flags) {
  if (nx < 2) return FIT_TOO_FEW_POINTS;
  if (!x) return FIT_NO_PARTITION;
  if (!is_partition_hint(xhint)) return FIT_BAD_PARTITION_HINT;
  if (ny < 0) return FIT_BAD_FUNCTION_COUNT;
  if (ny != 0 && !y) return FIT_NO_VALUES;
  if (ny == 0 && y) return FIT_BAD_FUNCTION_COUNT;
  if (!is_storage_hint(yhint)) return FIT_BAD_VALUE_HINT;
  // Every other word would be read as 64-bit, and the caller's integers misread.
  if (flags != FIT_INT32 && flags != FIT_INT64) return FIT_BAD_CHECK_FLAG;
  if (!cells_can_count(flags, nx)) return FIT_BAD_CHECK_FLAG;

  *handle = allocate<DFTask>();
  if (!*handle) return FIT_NO_MEMORY;
  // The braces zero ready, ny and the row pointers, so a return before they are set leaves a
  // record that other calls can tell is unfinished.
  DFTask& task = *new (*handle) DFTask{};
  task.nx = nx;
  task.x = x;
  task.xhint = xhint;
  if (y) {
    if (const DFStatus status = set_values(task, y, ny, yhint)) return status;
  }
  task.ny = ny;
  task.yhint = yhint;
  task.flags = flags;
  task.tag = kTaskTag;
  task.precision = std::is_same_v<T, double> ? Precision::kDouble : Precision::kSingle;
  // Set before the bins are built, so a task whose bins fail can still be edited and queried.
  task.ready = 1;
  return xhint == FIT_UNIFORM ? FIT_OK : build_bins(task);
}

// Each group of fields is stored once its own checks pass, so a refusal further down leaves the
// groups above it changed. Order and type come first because set_coefficients computes its stride
// from them.
template <class T>
DFStatus edit_spline(DFTask* task, i64 order, i64 type, i64 bctype, const T* bcvals, i64 ictype,
                     const T* icvals, const T* scoeff, i64 scoeffhint) {
  if (!task) return FIT_NO_TASK;
  if (order < 0) return FIT_BAD_ORDER;
  if (type < 0) return FIT_BAD_TYPE;
  task->order = order;
  task->type = type;

  if (needs_bc_values(bctype) && !bcvals) return FIT_NO_BC_VALUES;
  task->bctype = bctype;
  task->bcvals = bcvals;

  if (ictype != FIT_IC_NONE && !icvals) return FIT_BAD_IC_VALUES;
  if (ictype == FIT_IC_NONE && icvals) return FIT_BAD_IC_TYPE;
  task->ictype = ictype;
  task->icvals = icvals;

  // A null scoeff keeps the rows made earlier, while the hint is replaced all the same.
  if (scoeff) {
    if (const DFStatus status = set_coefficients(*task, scoeff, scoeffhint)) return status;
  }
  task->coeffhint = scoeffhint;
  return FIT_OK;
}

// Leaves the field alone on refusal. Some callers pass a pointer as `acceptable`, which refuses
// null.
template <class Field, class Value>
DFStatus store_if(bool acceptable, Field& field, Value value, DFStatus refusal) {
  if (!acceptable) return refusal;
  field = value;
  return FIT_OK;
}

template <class T>
DFStatus edit_pointer(DFTask* task, i64 id, const T* value) {
  if (!task) return FIT_NO_TASK;
  if (!task->ready) return FIT_OK;
  switch (id) {
    case FIT_ATTR_X:
      // The bins were built from the old points, so they no longer count as current.
      if (value) task->cell_bins.current = false;
      return store_if(value, task->x, value, FIT_NO_PARTITION);
    // Remakes all the row pointers, so under FIT_SEPARATE_ROWS the rows given through edit_row
    // must be given again.
    case FIT_ATTR_Y: return value ? set_values(*task, value, task->ny, task->yhint) : FIT_NO_VALUES;
    case FIT_ATTR_IC_VALUES: return store_if(value, task->icvals, value, FIT_BAD_IC_VALUES);
    case FIT_ATTR_BC_VALUES: return store_if(value, task->bcvals, value, FIT_NO_BC_VALUES);
    case FIT_ATTR_COEFFICIENTS:
      return value ? set_coefficients(*task, value, task->coeffhint) : FIT_NO_COEFFICIENTS;
    default: return FIT_BAD_ATTRIBUTE;
  }
}

// The count is tested as well as ny, because editing ny does not resize the array. If ny goes from
// 2 to 4, index 3 passes the callers' test against ny but is refused here. Callers rule out
// negative indices.
DFStatus check_row(const Rows& rows, i64 index, DFStatus missing) {
  if (!rows.row) return missing;
  return index < rows.count ? FIT_OK : FIT_BAD_ROW_INDEX;
}

DFStatus edit_row(DFTask* task, i64 id, i64 index, const void* value) {
  if (!task) return FIT_NO_TASK;
  if (!task->ready) return FIT_OK;
  if (id != FIT_ATTR_Y && id != FIT_ATTR_COEFFICIENTS) return FIT_BAD_ATTRIBUTE;
  // Under FIT_BY_POINT no function has a row of its own to replace.
  if (id == FIT_ATTR_Y && task->yhint == FIT_BY_POINT) return FIT_BAD_VALUE_HINT;
  if (index < 0 || index >= task->ny) return FIT_BAD_ROW_INDEX;

  const Rows& rows = id == FIT_ATTR_Y ? task->yrows : task->coeffrows;
  const DFStatus missing = id == FIT_ATTR_Y ? FIT_NO_VALUES : FIT_NO_COEFFICIENTS;
  if (!value) return missing;
  if (const DFStatus status = check_row(rows, index, missing)) return status;
  rows.row[index] = const_cast<void*>(value);
  return FIT_OK;
}

// Hands an array back to the caller who owns it, and who may therefore write to it.
template <class T>
DFStatus answer(const void* array, T** out) {
  *out = static_cast<T*>(const_cast<void*>(array));
  return FIT_OK;
}

// A row that was never given comes back as null with FIT_OK. When the array is absent or too
// short, `out` stays unwritten.
template <class T>
DFStatus answer_row(const Rows& rows, i64 index, DFStatus missing, T** out) {
  if (const DFStatus status = check_row(rows, index, missing)) return status;
  return answer(rows.row[index], out);
}

template <class T>
DFStatus query_pointer(const DFTask* task, i64 id, T** out) {
  if (!task) return FIT_NO_TASK;
  if (!out) return FIT_NO_OUTPUT;
  if (!task->ready) return FIT_OK;
  switch (id) {
    case FIT_ATTR_X: return answer(task->x, out);
    case FIT_ATTR_Y: return answer_row(task->yrows, 0, FIT_NO_VALUES, out);
    case FIT_ATTR_IC_VALUES: return answer(task->icvals, out);
    case FIT_ATTR_BC_VALUES: return answer(task->bcvals, out);
    case FIT_ATTR_COEFFICIENTS: return answer_row(task->coeffrows, 0, FIT_NO_COEFFICIENTS, out);
    default: return FIT_BAD_ATTRIBUTE;
  }
}

template <class T>
DFStatus query_row(const DFTask* task, i64 id, i64 index, T** out) {
  if (!task) return FIT_NO_TASK;
  if (!out) return FIT_NO_OUTPUT;
  // This also refuses a record that is not ready, whose ny is still 0.
  if (index < 0 || index >= task->ny) return FIT_BAD_ROW_INDEX;
  switch (id) {
    case FIT_ATTR_Y:
      if (task->yhint == FIT_BY_POINT) return FIT_BAD_VALUE_HINT;
      return answer_row(task->yrows, index, FIT_NO_VALUES, out);
    case FIT_ATTR_COEFFICIENTS: return answer_row(task->coeffrows, index, FIT_NO_COEFFICIENTS, out);
    default: return FIT_BAD_ATTRIBUTE;
  }
}

DFStatus edit_integer(DFTask& task, i64 id, i64 value) {
  switch (id) {
    case FIT_ATTR_NX:
      if (value < 2) return FIT_TOO_FEW_POINTS;
      // The integer width was fixed at creation, so a new nx has to fit it too.
      if (!cells_can_count(task.flags, value)) return FIT_BAD_CHECK_FLAG;
      task.cell_bins.current = false;
      task.nx = value;
      return FIT_OK;
    case FIT_ATTR_X_HINT:
      if (!is_partition_hint(value)) return FIT_BAD_PARTITION_HINT;
      task.xhint = value;
      return value == FIT_GENERAL ? build_bins(task) : FIT_OK;
    // A task created without functions gets its ny here before its values, because set_values
    // refuses a count of 0.
    case FIT_ATTR_NY: return store_if(value >= 1, task.ny, value, FIT_BAD_FUNCTION_COUNT);
    case FIT_ATTR_Y_HINT:
      return store_if(is_storage_hint(value), task.yhint, value, FIT_BAD_VALUE_HINT);
    case FIT_ATTR_ORDER: return store_if(value >= 0, task.order, value, FIT_BAD_ORDER);
    case FIT_ATTR_TYPE: return store_if(is_polynomial_type(value), task.type, value, FIT_BAD_TYPE);
    case FIT_ATTR_IC_TYPE: return store_if(is_ic_type(value), task.ictype, value, FIT_BAD_IC_TYPE);
    case FIT_ATTR_BC_TYPE: return store_if(value >= 0, task.bctype, value, FIT_BAD_BC_TYPE);
    case FIT_ATTR_COEFFICIENT_HINT:
      return store_if(is_storage_hint(value), task.coeffhint, value, FIT_BAD_COEFFICIENT_HINT);
    case FIT_ATTR_CHECK_FLAG:
      // This is the switch in checkflag, not the integer width in flags, which no attribute
      // changes.
      return store_if(value == 0 || value == 1, task.checkflag, value, FIT_BAD_CHECK_FLAG);
    default: return FIT_BAD_ATTRIBUTE;
  }
}

DFStatus query_integer(const DFTask& task, i64 id, void* out) {
  // `out` must point to an integer of the width chosen at creation: 4 bytes are written for
  // FIT_INT32, otherwise 8.
  auto answer = [&](i64 value) {
    if (task.flags == FIT_INT32) {
      *static_cast<i32*>(out) = static_cast<i32>(value);
    } else {
      *static_cast<i64*>(out) = value;
    }
    return FIT_OK;
  };
  switch (id) {
    case FIT_ATTR_NX: return answer(task.nx);
    case FIT_ATTR_X_HINT: return answer(task.xhint);
    case FIT_ATTR_NY: return answer(task.ny);
    case FIT_ATTR_Y_HINT: return answer(task.yhint);
    case FIT_ATTR_ORDER: return answer(task.order);
    case FIT_ATTR_TYPE: return answer(task.type);
    case FIT_ATTR_IC_TYPE: return answer(task.ictype);
    case FIT_ATTR_BC_TYPE: return answer(task.bctype);
    case FIT_ATTR_COEFFICIENT_HINT: return answer(task.coeffhint);
    case FIT_ATTR_CHECK_FLAG: return answer(task.checkflag);
    default: return FIT_BAD_ATTRIBUTE;
  }
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb;
using namespace zeb::fit;

DFStatus zeb_df_kernel_dNewTask1D(DFTask** task, i64 nx, const double* x, i64 xhint, i64 ny,
                                  const double* y, i64 yhint, u32 flags) {
  return new_task(task, nx, x, xhint, ny, y, yhint, flags);
}

DFStatus zeb_df_kernel_sNewTask1D(DFTask** task, i64 nx, const float* x, i64 xhint, i64 ny,
                                  const float* y, i64 yhint, u32 flags) {
  return new_task(task, nx, x, xhint, ny, y, yhint, flags);
}

// The arrays are freed before the record through which they are found; x, the values and the
// coefficients stay with the caller. Clearing the handle makes a second deletion through it return
// FIT_NO_TASK.
DFStatus zeb_df_kernel_DeleteTask(DFTask** task) {
  if (!*task) return FIT_NO_TASK;
  deallocate((*task)->yrows.row);
  deallocate((*task)->coeffrows.row);
  deallocate((*task)->cell_bins.bins);
  deallocate(*task);
  *task = nullptr;
  return FIT_OK;
}

DFStatus zeb_df_kernel_dEditPPSpline1D(DFTask* task, i64 order, i64 type, i64 bctype,
                                       const double* bcvals, i64 ictype, const double* icvals,
                                       double* scoeff, i64 scoeffhint) {
  return edit_spline(task, order, type, bctype, bcvals, ictype, icvals, scoeff, scoeffhint);
}

DFStatus zeb_df_kernel_sEditPPSpline1D(DFTask* task, i64 order, i64 type, i64 bctype,
                                       const float* bcvals, i64 ictype, const float* icvals,
                                       float* scoeff, i64 scoeffhint) {
  return edit_spline(task, order, type, bctype, bcvals, ictype, icvals, scoeff, scoeffhint);
}

DFStatus zeb_df_kernel_dEditPtr(DFTask* task, i64 id, const double* value) {
  return edit_pointer(task, id, value);
}

DFStatus zeb_df_kernel_sEditPtr(DFTask* task, i64 id, const float* value) {
  return edit_pointer(task, id, value);
}

DFStatus zeb_df_kernel_dQueryPtr(const DFTask* task, i64 id, double** out) {
  return query_pointer(task, id, out);
}

DFStatus zeb_df_kernel_sQueryPtr(const DFTask* task, i64 id, float** out) {
  return query_pointer(task, id, out);
}

// Both precisions share edit_row, which stores the pointer without reading an element.
DFStatus zeb_df_kernel_dEditIdxPtr(DFTask* task, i64 id, i64 index, const double* value) {
  return edit_row(task, id, index, value);
}

DFStatus zeb_df_kernel_sEditIdxPtr(DFTask* task, i64 id, i64 index, const float* value) {
  return edit_row(task, id, index, value);
}

DFStatus zeb_df_kernel_dQueryIdxPtr(const DFTask* task, i64 id, i64 index, double** out) {
  return query_row(task, id, index, out);
}

DFStatus zeb_df_kernel_sQueryIdxPtr(const DFTask* task, i64 id, i64 index, float** out) {
  return query_row(task, id, index, out);
}

DFStatus zeb_df_kernel_iEditVal(DFTask* task, i64 id, i64 value) {
  if (!task) return FIT_NO_TASK;
  return task->ready ? edit_integer(*task, id, value) : FIT_OK;
}

DFStatus zeb_df_kernel_iQueryVal(const DFTask* task, i64 id, void* out) {
  if (!task) return FIT_NO_TASK;
  if (!out) return FIT_NO_OUTPUT;
  return task->ready ? query_integer(*task, id, out) : FIT_OK;
}
