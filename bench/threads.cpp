#include "threads.h"

#include <cstdio>
#include <vector>

#include "one_thread.h"

namespace zeb::bench {

int64_t& thread_count() {
  static int64_t count = 0;
  return count;
}

namespace {

struct Timed {
  std::string name;
  int64_t items;
  std::function<Prepare(const ThreadingTable*)> prepare;
};

std::vector<Timed>& timed() {
  static std::vector<Timed> all;
  return all;
}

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
  timed().push_back({name, items, prepare});
  Comparison comparison("threads/" + name, items, Clock::kWall, repetitions);
  if (thread_count() == 1) {
    comparison.ours("1 thread", prepare(one_thread()));
  } else {
    comparison.ours(std::to_string(thread_count()) + " threads", prepare(on_chosen_threads()))
        .baseline("1 thread", prepare(one_thread()));
  }
}

// The bytes that the core lent at once at most during one run of the work, beyond those lent
// before.
double most_scratch(const Prepare& prepare) {
  const Work work = prepare();
  zeb_core_peak_bytes();
  const int64_t before = zeb_core_live_bytes();
  work();
  return double(zeb_core_peak_bytes() - before);
}

void print_memory() {
  for (const auto& [name, items, prepare] : timed()) {
    if (!name.starts_with("stats/")) continue;
    const double data = 8.0 * double(items);
    const int64_t count = thread_count();
    std::printf("memory/%s   %lld thread%s %.2f | 1 thread %.2f\n", name.c_str(),
                static_cast<long long>(count), count == 1 ? "" : "s",
                most_scratch(prepare(on_chosen_threads())) / data,
                most_scratch(prepare(one_thread())) / data);
  }
}

}  // namespace zeb::bench
