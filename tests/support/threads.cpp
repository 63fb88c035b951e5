/*
 * Deals a loop's items to plain threads, or runs them all on the caller in reverse order. The
 * tables are constant; only the thread count they report, one atomic that both share, changes
 * between calls.
 */
#include "support/threads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zeb::test {
namespace {

std::atomic<int64_t> thread_count = 1;

int64_t max_threads() { return thread_count; }

void parallel_for(int64_t count, int64_t threads, void* context, ThreadingBody body) {
  // Zero `threads` means the reported count. Of 10 items on a team of 4, thread 1 runs 1, 5 and 9.
  const int64_t team = std::max<int64_t>(1, std::min(count, threads ? threads : max_threads()));
  const auto share = [=](int64_t thread) {
    for (int64_t item = thread; item < count; item += team) body(item, thread, threads, context);
  };
  std::vector<std::jthread> workers;
  // The caller itself is thread 0, and the destructor of `workers` joins the rest before the call
  // returns.
  for (int64_t thread = 1; thread < team; ++thread) workers.emplace_back(share, thread);
  share(0);
}

void parallel_for_backwards(int64_t count, int64_t threads, void* context, ThreadingBody body) {
  const int64_t team = std::max<int64_t>(1, std::min(count, threads ? threads : max_threads()));
  // With a team of 2, item 4 gets index 1 here but 0 in parallel_for.
  for (int64_t item = count - 1; item >= 0; --item) body(item, (item + 1) % team, threads, context);
}

void for_each_thread(int64_t threads, void* context, ThreadingBody body) {
  parallel_for(threads, threads, context, body);
}

void critical(int64_t item, int64_t thread, int64_t threads, void* context, ThreadingBody body) {
  // Recursive, so that a body may enter it again on its own thread.
  static std::recursive_mutex mutex;
  const std::lock_guard lock(mutex);
  body(item, thread, threads, context);
}

}  // namespace

const ThreadingTable* threads(int count) {
  static constexpr ThreadingTable kTable = {parallel_for, parallel_for, for_each_thread, critical,
                                            max_threads};
  thread_count = count;
  return &kTable;
}

const ThreadingTable* dealt_backwards(int count) {
  static constexpr ThreadingTable kTable = {parallel_for, parallel_for_backwards, for_each_thread,
                                            critical, max_threads};
  thread_count = count;
  return &kTable;
}

}  // namespace zeb::test
