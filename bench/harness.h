// Benchmarks as comparisons: our routines and their baselines are timed in one run, and reported on
// one line with the time per item and the ratios.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeb::bench {

// The code that is timed. Its captures hold its data.
using Work = std::function<void()>;

// Makes the data and returns the work. It is called only if the benchmark is selected.
using Prepare = std::function<Work()>;

enum class Clock { kThread, kWall };  // work on several threads needs the wall clock

class Comparison {
 public:
  // `items` is how many elements, values or sites one run of the work handles. Work on the wall
  // clock is timed in `repetitions` runs, or the usual count if 0: work that takes seconds needs
  // fewer.
  Comparison(std::string name, int64_t items, Clock clock = Clock::kThread, int repetitions = 0);

  Comparison& ours(const std::string& label, Prepare prepare);

  // Is reported as how many times faster ours is: the one labelled HA, or else the first.
  Comparison& baseline(const std::string& label, Prepare prepare);

 private:
  void add(const std::string& label, bool is_baseline, Prepare prepare);

  std::string name_;
  int64_t items_;
  Clock clock_;
  int repetitions_;
};

// At namespace scope, has `define` called before the run:
//   const Suite suite([] { Comparison("rng/MT19937", 4096).ours(...).baseline(...); });
struct Suite {
  explicit Suite(void (*define)());
};

// Answers the requests of tools/reports/beside_numpy.py on the standard input, until it closes.
int serve();

// Keeps the compiler from dropping the computation of a value, or of what a pointer leads to.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace zeb::bench
