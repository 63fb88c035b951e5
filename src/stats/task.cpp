// Making, checking and deleting a statistics task.
#include "stats/task.h"

#include "platform/memory.h"

namespace zeb::stats {
namespace {

constexpr u8 kStatisticsTask = 2;
constexpr u32 kFloat = 0, kDouble = 1;

// Fills and checks a task on the stack, so a refused argument leaves *handle as it was; only a
// failed allocation sets it to null. The pointers are stored as given, so later reads through them
// see the caller's current values.
QlxStatus new_task(SSTask** handle, u32 precision, const void* dimension, const void* count,
                   const void* storage, const void* x, const void* weights, const void* indices,
                   u32 int64_flag) {
  // Zeroes every field not set below, cleanupCount among them, so deleting a fresh task calls no
  // cleanup function.
  SSTask task = {};
  // Must precede the checks, since read_integer() takes the width of each integer from it.
  task.int64Flag = int64_flag;
  task.taskKind = kStatisticsTask;
  task.precision = precision;
  task.dimension = dimension;
  task.nObservations = count;
  task.xStorage = storage;
  task.x = x;
  task.weights = weights;
  task.indices = indices;

  if (!at_least(task, dimension, 1)) return QLX_SS_BAD_DIMENSION;
  // Without data, neither the storage code nor the count is looked at here; check_data() tests
  // them later.
  if (x) {
    if (!storage) return QLX_SS_NO_STORAGE;
    if (!is_exactly_a_layout(read_integer(task, storage))) return QLX_SS_BAD_STORAGE;
    if (!at_least(task, count, 1)) return QLX_SS_BAD_COUNT;
  }

  *handle = allocate<SSTask>();
  if (!*handle) return QLX_SS_NO_MEMORY;
  **handle = task;
  return QLX_SS_OK;
}

}  // namespace

// Needs room for p numbers, written in increasing order; with null indices it gives 0 to p - 1.
i64 list_selected(const SSTask& task, i64 p, i64* variables) {
  i64 count = 0;
  for (i64 j = 0; j < p; ++j) {
    if (is_selected(task, j)) variables[count++] = j;
  }
  return count;
}

QlxStatus check_data(const SSTask& task, i64 least_count) {
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  if (!at_least(task, task.nObservations, least_count)) return QLX_SS_BAD_COUNT;
  // With least_count 0 and null x, a count of 0 passes and a count of 5 ends here.
  if (!task.x && at_least(task, task.nObservations, 1)) return QLX_SS_NO_DATA;
  return task.xStorage ? QLX_SS_OK : QLX_SS_NO_STORAGE;
}

}  // namespace zeb::stats

using namespace zeb;
using namespace zeb::stats;

QlxStatus __qlxdSSNewTask(SSTask** task, const void* dimension, const void* nObservations,
                          const void* xStorage, const double* x, const double* weights,
                          const void* indices, u32 int64Flag) {
  return new_task(task, kDouble, dimension, nObservations, xStorage, x, weights, indices,
                  int64Flag);
}

QlxStatus __qlxsSSNewTask(SSTask** task, const void* dimension, const void* nObservations,
                          const void* xStorage, const float* x, const float* weights,
                          const void* indices, u32 int64Flag) {
  return new_task(task, kFloat, dimension, nObservations, xStorage, x, weights, indices, int64Flag);
}

QlxStatus __qlxSSDeleteTask(SSTask** handle) {
  // A second call through the same handle ends here, as the first leaves it null.
  if (!handle || !*handle) return QLX_SS_NO_TASK;
  SSTask* task = *handle;
  deallocate(task->workBuffer);
  // Each function is handed the task, so the task itself is freed after the last of them.
  for (i32 i = 0; i < task->cleanupCount; ++i) task->cleanupFns[i](task);
  deallocate(task);
  *handle = nullptr;
  return QLX_SS_OK;
}
