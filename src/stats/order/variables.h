// Sharing out the variables of a task, each to be worked on as a whole.
#pragma once

#include "platform/memory.h"
#include "platform/threads.h"
#include "stats/task.h"

namespace zeb::stats {

// The most threads whose work areas, `length` values each, fit a number of GiB. At least one.
template <class T>
i64 threads_within(i64 gibibytes, i64 length) {
  return std::max<i64>(1, (gibibytes << 30) / i64{sizeof(T)} / length);
}

// body(slot, variable, work) for each selected variable, in parallel. `slot` is its place among the
// selected ones, and `work` has room for `work_length` values.
template <class T>
QlxStatus for_selected_variables(const SSTask& task, i64 p, Threads threads, i64 thread_count,
                                 i64 work_length, auto body) {
  i64 work_size;
  if (__builtin_mul_overflow(thread_count, work_length, &work_size)) return QLX_SS_NO_MEMORY;
  const Scratch<T> work(work_size);
  const Scratch<i64> variables(p);
  if (!work || !variables) return QLX_SS_NO_MEMORY;
  threads.parallel_for(
      list_selected(task, p, variables.get()), thread_count,
      [&](i64 slot, i64 thread) { body(slot, variables[slot], &work[thread * work_length]); });
  return QLX_SS_OK;
}

}  // namespace zeb::stats
