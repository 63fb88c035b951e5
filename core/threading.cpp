// The stand-in core's threading table, on OpenMP.
#include <omp.h>

#include <algorithm>
#include <mutex>

#include "zeb/core.h"

namespace {

int64_t max_threads() { return omp_get_max_threads(); }

int team_size(int64_t count, int64_t threads) {
  return static_cast<int>(std::max<int64_t>(1, std::min(count, threads ? threads : max_threads())));
}

void parallel_for(int64_t count, int64_t threads, void* context, ThreadingBody body) {
#pragma omp parallel for num_threads(team_size(count, threads)) schedule(static)
  for (int64_t item = 0; item < count; ++item) body(item, omp_get_thread_num(), threads, context);
}

void parallel_for_dynamic(int64_t count, int64_t threads, void* context, ThreadingBody body) {
#pragma omp parallel for num_threads(team_size(count, threads)) schedule(dynamic)
  for (int64_t item = 0; item < count; ++item) body(item, omp_get_thread_num(), threads, context);
}

// A loop and not a bare region: a nested team may be smaller than was asked for.
void for_each_thread(int64_t threads, void* context, ThreadingBody body) {
#pragma omp parallel for num_threads(team_size(threads, threads)) schedule(static)
  for (int64_t thread = 0; thread < threads; ++thread) body(thread, thread, threads, context);
}

void critical(int64_t item, int64_t thread, int64_t threads, void* context, ThreadingBody body) {
  static std::recursive_mutex mutex;
  const std::lock_guard lock(mutex);
  body(item, thread, threads, context);
}

}  // namespace

const ThreadingTable* zeb_core_threading_table() {
  static constexpr ThreadingTable kTable = {parallel_for, parallel_for_dynamic, for_each_thread,
                                            critical, max_threads};
  return &kTable;
}
