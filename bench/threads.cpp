#include "threads.h"

#include "one_thread.h"

namespace zeb::bench {

int64_t& thread_count() {
  static int64_t count = 0;
  return count;
}

namespace {

const ThreadingTable* on_chosen_threads() {
  static const ThreadingTable table = [] {
    ThreadingTable table = *zeb_core_threading_table();
    table.max_threads = [] { return thread_count(); };
    return table;
  }();
  return &table;
}

}  // namespace

void on_threads(const std::string& name, int64_t items,
                const std::function<Prepare(const ThreadingTable*)>& prepare, int repetitions) {
  if (thread_count() == 0) return;
  Comparison comparison("threads/" + name, items, Clock::kWall, repetitions);
  if (thread_count() == 1) {
    comparison.ours("1 thread", prepare(one_thread()));
  } else {
    comparison.ours(std::to_string(thread_count()) + " threads", prepare(on_chosen_threads()))
        .baseline("1 thread", prepare(one_thread()));
  }
}

}  // namespace zeb::bench
