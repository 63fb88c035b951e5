// A sorted copy of each selected variable, or the data sorted in place.
#include "stats/observations.h"
#include "stats/order/radix_sort.h"
#include "stats/order/variables.h"

namespace zeb::stats {
namespace {

QlxStatus check_sort(const SSTask& task, u64 method) {
  if (const QlxStatus status = check_data(task)) return status;
  if (!task.sortedX) return QLX_SS_NO_SORTED;
  if (!task.sortedXStorage) return QLX_SS_NO_STORAGE;
  const u32 from = read_code(task.xStorage), to = read_code(task.sortedXStorage);
  // In place, each variable must go back to exactly the cells it was read from. Another layout
  // would scatter it over cells of other variables that may still be unread. So would a selection,
  // because output goes by slot: with variables 1 and 3 selected, variable 1 would land on
  // variable 0.
  if (task.sortedX == task.x) {
    if (is_by_variable(from) != is_by_variable(to)) return QLX_SS_NO_STORAGE;
    if (task.indices) return QLX_SS_SORT_IN_PLACE_WITH_INDICES;
  }
  if (!has_layout_bit(from) || !has_layout_bit(to)) return QLX_SS_BAD_STORAGE;
  return method & QLX_SS_METHOD_RADIX_SORT ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

template <class T>
QlxStatus sort(const SSTask& task, u64 method, Threads threads) {
  if (const QlxStatus status = check_sort(task, method)) return status;
  const Observations<T> data = observations<T>(task);
  const i64 p = data.p, n = data.n;
  const Table<T> out = {reals<T>(task.sortedX), p, n,
                        is_by_variable(read_code(task.sortedXStorage))};

  // A variable whose places in the output are scattered is sorted in the work area's second half.
  const i64 work_length = out.by_variable ? n : 2 * n, most = threads.max_count();
  // The budget is one GiB for each thread allowed, so only longer work areas lower the count: with
  // 8 threads allowed and areas of 2 GiB, 4 run.
  const i64 thread_count = std::min({most, p, threads_within<T>(most, work_length)});
  return for_selected_variables<T>(
      task, p, threads, thread_count, work_length, [&](i64 slot, i64 variable, T* work) {
        T* values = out.by_variable ? &out(0, slot) : work + n;
        // The addresses are equal when data laid out by variable are sorted in place, and there is
        // then nothing to copy.
        if (values != &data(0, variable)) data.copy_variable(variable, 0, n, values);
        sort_ascending(values, work, n);
        // The sorted values are dealt out p cells apart, which leaves the cells of the other slots
        // between them alone.
        if (!out.by_variable) one_variable(values, n).copy_variable(0, 0, n, &out(0, slot), p);
      });
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSSort(SSTask* task, SSEstimateMask, u64 method, const ThreadingTable* threading) {
  return stats::sort<double>(*task, method, Threads(threading));
}

QlxStatus _qlxsSSSort(SSTask* task, SSEstimateMask, u64 method, const ThreadingTable* threading) {
  return stats::sort<float>(*task, method, Threads(threading));
}
