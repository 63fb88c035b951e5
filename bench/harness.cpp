#include "harness.h"
#include "beside_old.h"
#include "short_calls.h"
#include "threads.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

namespace zeb::bench {

namespace {

// The best of a few short runs is less disturbed by other processes than one long run. On the
// wall clock it takes more of them to find one in which no thread had to wait for a processor.
constexpr int kRepetitions = 5, kWallRepetitions = 40;
constexpr double kSecondsEach = 0.004;
// A disturbance may outlast all the runs of a benchmark, so the whole list is run in a few rounds,
// and each benchmark keeps its best. Only the last round prints.
constexpr int kRounds = 3;

struct Contender {
  std::string comparison, label;
  bool is_baseline;
  int64_t items;
  Clock clock;
  double nanoseconds = std::numeric_limits<double>::infinity();  // for each item
};

std::map<std::string, Contender> contenders;

std::vector<void (*)()>& suites() {
  static std::vector<void (*)()> all;
  return all;
}

// Collects the contenders of a comparison, and prints them when the next one begins.
class LineReporter : public benchmark::BenchmarkReporter {
 public:
  void print_lines(bool print) { print_ = print; }

  bool ReportContext(const Context&) override {
    if (print_)
      std::puts("Nanoseconds for each item; after a baseline, how many times faster we are.");
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Contender& contender = contenders.at(run.run_name.function_name);
      if (!line_.empty() && line_.back()->comparison != contender.comparison) Finalize();
      if (line_.empty() || line_.back() != &contender) line_.push_back(&contender);
      const double time =
          contender.clock == Clock::kWall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      contender.nanoseconds = std::min(contender.nanoseconds, time / contender.items);
    }
  }

  void Finalize() override {
    if (!print_) line_.clear();
    if (line_.empty()) return;
    const auto high_accuracy = std::ranges::find(line_, "HA", &Contender::label);
    const Contender* ours = high_accuracy == line_.end() ? line_.front() : *high_accuracy;
    std::printf("%-27s ", ours->comparison.c_str());
    for (const Contender* contender : line_) {
      std::printf(" %s%s %7.2f", contender->is_baseline ? "| " : " ", contender->label.c_str(),
                  contender->nanoseconds);
      if (contender->is_baseline)
        std::printf(" %5.2fx", contender->nanoseconds / ours->nanoseconds);
    }
    std::puts("");
    std::fflush(stdout);
    line_.clear();
  }

 private:
  std::vector<const Contender*> line_;
  bool print_ = true;
};

// The harness calls a benchmark many times; its data are made once, and dropped for the next one's.
const Work& prepared(const std::string& name, const Prepare& prepare) {
  static std::string current_name;
  static Work work;
  if (name != current_name) {
    work = nullptr;
    work = prepare();
    current_name = name;
  }
  return work;
}

}  // namespace

Comparison::Comparison(std::string name, int64_t items, Clock clock, int repetitions)
    : name_(std::move(name)), items_(items), clock_(clock), repetitions_(repetitions) {}

Comparison& Comparison::ours(const std::string& label, Prepare prepare) {
  add(label, false, std::move(prepare));
  return *this;
}

Comparison& Comparison::baseline(const std::string& label, Prepare prepare) {
  add(label, true, std::move(prepare));
  return *this;
}

void Comparison::add(const std::string& label, bool is_baseline, Prepare prepare) {
  const std::string name = name_ + "/" + label;
  contenders[name] = {name_, label, is_baseline, items_, clock_};
  auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    const Work& work = prepared(name, prepare);
    for (auto _ : state) work();
  });
  benchmark->MinTime(kSecondsEach)->Repetitions(kRepetitions);
  if (clock_ == Clock::kWall)
    benchmark->UseRealTime()->Repetitions(repetitions_ ? repetitions_ : kWallRepetitions);
}

Suite::Suite(void (*define)()) { suites().push_back(define); }

}  // namespace zeb::bench

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--serve") return zeb::bench::serve();
  // --beside-old MODULE [FILTER [PROCESSES]], and --beside-build MODULE [FILTER [PROCESSES]] for
  // another build of this commit's module; --beside-old-rows lists the rows that a filter chooses
  // from.
  if (argc >= 3 &&
      (std::string(argv[1]) == "--beside-old" || std::string(argv[1]) == "--beside-build")) {
    for (const auto define : zeb::bench::suites()) define();
    const std::string filter = argc > 3 ? argv[3] : ".";
    const int processes = std::max(1, argc > 4 ? std::atoi(argv[4]) : 3);
    return std::string(argv[1]) == "--beside-old"
               ? zeb::bench::beside_old(argv[2], filter, processes)
               : zeb::bench::beside_build(argv[2], filter, processes);
  }
  if (argc == 2 && std::string(argv[1]) == "--beside-old-rows") {
    for (const auto define : zeb::bench::suites()) define();
    return zeb::bench::print_beside_old_rows();
  }
  if (argc >= 2 && std::string(argv[1]) == "--short") {
    for (const auto define : zeb::bench::suites()) define();
    return zeb::bench::short_calls(argc > 2 ? argv[2] : ".", argc > 3 ? argv[3] : "");
  }
  if (argc == 6 && std::string(argv[1]) == "--short-part") {
    for (const auto define : zeb::bench::suites()) define();
    return zeb::bench::short_calls_part(argv[2], argv[3], argv[4], std::string(argv[5]) == "old");
  }
  if (argc == 6 && std::string(argv[1]) == "--repeat") {
    for (const auto define : zeb::bench::suites()) define();
    return zeb::bench::repeat_short_call(argv[2], std::string(argv[3]) == "libm",
                                         std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (argc == 9 && std::string(argv[1]) == "--beside-old-part") {
    for (const auto define : zeb::bench::suites()) define();
    return zeb::bench::beside_old_part(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]),
                                       std::atoi(argv[7]), std::string(argv[8]) == "1");
  }
  // --threads T times the routines that take threads alone, on T threads beside one; with
  // --after LIBRARY, in a process that loaded LIBRARY first, for all to see, as a program that
  // links another build of OpenBLAS does.
  std::vector<char*> arguments(argv, argv + argc);
  std::string only_threads = "--benchmark_filter=^threads/";
  if (argc >= 3 && std::string(argv[1]) == "--threads") {
    zeb::bench::thread_count() = std::atoi(argv[2]);
    if (zeb::bench::thread_count() < 1) return std::fprintf(stderr, "--threads takes a count\n"), 2;
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    if (arguments.size() >= 3 && std::string(arguments[1]) == "--after") {
      if (!dlopen(arguments[2], RTLD_NOW | RTLD_GLOBAL))
        return std::fprintf(stderr, "--after: %s\n", dlerror()), 2;
      arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    arguments.insert(arguments.begin() + 1, only_threads.data());
  }
  argc = int(arguments.size());
  benchmark::Initialize(&argc, arguments.data());
  for (const auto define : zeb::bench::suites()) define();
  zeb::bench::LineReporter reporter;
  for (int round = 1; round <= zeb::bench::kRounds; ++round) {
    reporter.print_lines(round == zeb::bench::kRounds);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  if (zeb::bench::thread_count()) zeb::bench::print_memory();
  benchmark::Shutdown();
}
