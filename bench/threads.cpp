#include "threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "one_thread.h"
#include "platform/types.h"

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

// A thread that spins on one of the processors that the process may use, while it lives, as other
// work on the machine would. It starts once the threads of the teams before have had time to fall
// asleep, away from the caller's processor, so that the teams find it there as they wake.
class TakenProcessor : NonCopyable {
 public:
  TakenProcessor() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    spinner_ = std::thread([this] { spin(); });
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor_apart(), &one);
    pthread_setaffinity_np(spinner_.native_handle(), sizeof one, &one);
  }
  ~TakenProcessor() {
    stop_ = true;
    spinner_.join();
  }

 private:
  // The last of the process's processors that the caller is not on, or the caller's if it has no
  // other.
  static int processor_apart() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    sched_getaffinity(0, sizeof mine, &mine);
    const int callers = sched_getcpu();
    for (int processor = CPU_SETSIZE - 1; processor >= 0; --processor) {
      if (CPU_ISSET(processor, &mine) && processor != callers) return processor;
    }
    return callers;
  }

  void spin() const {
    while (!stop_.load(std::memory_order_relaxed)) {
    }
  }

  std::atomic<bool> stop_ = false;
  std::thread spinner_;
};

// The work run `calls` times in a row.
Prepare repeated(const Prepare& prepare, int64_t calls) {
  return [=]() -> Work {
    return [work = prepare(), calls] {
      for (int64_t call = 0; call < calls; ++call) work();
    };
  };
}

// The same, with a processor taken for as long as the benchmark keeps it.
Prepare repeated_with_one_taken(const Prepare& prepare, int64_t calls) {
  return [=]() -> Work {
    auto taken = std::make_shared<TakenProcessor>();
    return [work = repeated(prepare, calls)(), taken] { work(); };
  };
}

// A team on a processor that is taken may wait for it in one run and not in the next, as the
// system moves the threads. Each run is of so many values in calls one after another, so that it
// takes the mean over many teams, and a few runs of each are timed.
constexpr int64_t kItemsWithOneTaken = 2'000'000;
constexpr int kRunsWithOneTaken = 3;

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

void on_threads_and_one_taken(const std::string& name, int64_t items,
                              const std::function<Prepare(const ThreadingTable*)>& prepare,
                              int repetitions) {
  on_threads(name, items, prepare, repetitions);
  if (thread_count() < 2) return;
  const int64_t calls = std::max<int64_t>(1, kItemsWithOneTaken / items);
  const std::string threads = std::to_string(thread_count()) + " threads";
  Comparison("threads/" + name + " one taken", calls * items, Clock::kWall, kRunsWithOneTaken)
      .ours(threads + " one taken", repeated_with_one_taken(prepare(on_chosen_threads()), calls))
      .ours(threads, repeated(prepare(on_chosen_threads()), calls))
      .baseline("1 thread", repeated(prepare(one_thread()), calls));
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
