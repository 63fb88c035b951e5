// Summary statistics against GSL and std::sort. An item is one value of the data.
#include "zeb/stats.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>
#include <type_traits>
#include <vector>

#include "harness.h"
#include "one_thread.h"
#include "platform/blas.h"
#include "threads.h"

namespace zeb::bench {
namespace {

constexpr i64 kMillion = 1'000'000;
// Task points sortedXStorage at kByVariable, so it must stay an object that outlives each task,
// not become a macro or a local.
constexpr i64 kByVariable = QLX_SS_STORAGE_BY_VARIABLE,
              kByObservation = QLX_SS_STORAGE_BY_OBSERVATION;

// The engine is default-seeded on each call, so equal counts of one T give equal values: our
// routine and its baseline work on the same numbers.
template <class T>
std::vector<T> normal_values(i64 count) {
  std::mt19937 engine;
  std::normal_distribution<T> normal;
  std::vector<T> values(count);
  for (T& value : values) value = normal(engine);
  return values;
}

// p variables of n observations; p * n is the number of values, and so the item count of a
// comparison.
struct Shape {
  i64 p, n, layout = kByVariable;

  // {16, 1'000'000} gives "stats/variance/16x1000000/var". With one variable both layouts are the
  // same, so the suffix is dropped.
  std::string name(const std::string& what) const {
    const char* order = p == 1 ? "" : layout == kByVariable ? "/var" : "/obs";
    return "stats/" + what + "/" + std::to_string(p) + "x" + std::to_string(n) + order;
  }
};

// A task on normal data, with every buffer that the benchmarks use.
template <class T>
class Task : NonCopyable {
 public:
  explicit Task(Shape shape) : shape_(shape), x_(normal_values<T>(shape.p * shape.n)) {
    for_type<T>(__qlxsSSNewTask, __qlxdSSNewTask)(&task, &shape_.p, &shape_.n, &shape_.layout,
                                                  x_.data(), nullptr, nullptr, true);
    // Relies on the ids from mean to max being consecutive and each needing p values; one of
    // another size needs an add of its own, as below.
    for (int id = QLX_SS_ID_MEAN; id <= QLX_SS_ID_MAX; ++id) add(id, std::vector<T>(shape.p));
    add(QLX_SS_ID_ROBUST_MEAN, std::vector<T>(shape.p));
    for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_ROBUST_COV})
      add(id, std::vector<T>(shape.p * shape.p));
    for (const int id : {QLX_SS_ID_SORTED, QLX_SS_ID_OUTLIER_WEIGHTS})
      add(id, std::vector<T>(shape.n));
    for (const int id : {QLX_SS_ID_QUANT_ORDERS, QLX_SS_ID_STREAM_ORDERS})
      add(id, {0.25, 0.5, 0.75});
    for (const int id : {QLX_SS_ID_QUANTS, QLX_SS_ID_STREAM_QUANTS})
      add(id, std::vector<T>(3 * shape.p));
    add(QLX_SS_ID_STREAM_PARAMS, {T(0.01)});
    // The pointer is kept because set_robust_iterations changes the fourth value in place after
    // the task has been built.
    robust_parameters_ = add(QLX_SS_ID_ROBUST_PARAMS, {0.5, 0.001, 0.001, 100});  // the defaults
    // These fields are pointers, so they get the addresses of constants with static storage. kFull
    // matches the p * p buffers above.
    task->covStorage = task->rcovStorage = &kFull;
    task->sortedXStorage = &kByVariable;
    // Must equal the number of orders registered above; the quantile buffers hold 3 * p values to
    // match.
    task->quantOrderN = task->sqOrderN = &kThree;
    task->sqParamN = &kOne;
  }
  // Runs before the members are destroyed, so the data and buffers still exist while the task is
  // deleted.
  ~Task() { __qlxSSDeleteTask(&task); }

  // The robust covariance stops after so many iterations; 0 leaves only its start.
  void set_robust_iterations(T count) {
    // Writes into the buffer already registered, so no second edit of the task is made. The
    // parameter count is set only here; the constructor leaves rcovParamN alone.
    robust_parameters_[3] = count;
    task->rcovParamN = &kFour;
  }

  SSTask* task = nullptr;

 private:
  static constexpr i64 kFull = QLX_SS_MATRIX_FULL, kOne = 1, kThree = 3, kFour = 4;

  // Registers the copy held in buffers_, since the parameter is gone on return. A deque leaves its
  // earlier elements where they are as it grows, and the returned pointer lasts as long as the
  // Task.
  T* add(int id, std::vector<T> values) {
    T* stored = buffers_.emplace_back(values).data();
    for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask)(task, id, stored);
    return stored;
  }

  Shape shape_;
  std::vector<T> x_;
  std::deque<std::vector<T>> buffers_;
  T* robust_parameters_;
};

// The type_identity_t keeps `adjust` out of deduction, so a captureless lambda converts to the
// function pointer and T is double unless given.
template <class T = double>
Prepare ours(Shape shape, SSCompute* routine, SSEstimateMask estimates, u64 method,
             std::type_identity_t<void (*)(Task<T>&)> adjust = nullptr,
             const ThreadingTable* threads = one_thread()) {
  // Data and task are built in the outer call, and the Work repeats only the routine on them. Task
  // can't be copied, so copies of the Work share one through the shared_ptr.
  return [=]() -> Work {
    auto owner = std::make_shared<Task<T>>(shape);
    if (adjust) adjust(*owner);
    return [=] {
      // A failed call ends the run, so that its time can't pass for a result. The free that
      // follows belongs to every work, whatever the routine.
      if (routine(owner->task, estimates, method, threads) != QLX_SS_OK) std::abort();
      __qlxSQuantilesFreeBuffers(owner->task);
    };
  };
}

// work(variable, stride), where variable(j) points at the first value of variable j.
Prepare by_variables(Shape shape, auto work) {
  return [=]() -> Work {
    return [=, x = normal_values<double>(shape.p * shape.n)] {
      // For 16 variables of 1,000,000 observations, variable 3 starts at x[3,000,000] with stride
      // 1 by variable, and at x[3] with stride 16 by observation.
      const bool together = shape.layout == kByVariable;
      work([&](i64 j) { return &x[together ? j * shape.n : j]; }, together ? 1 : shape.p);
    };
  };
}

template <class T>
Prepare on_a_copy(auto work) {
  // The work changes its input, so each run starts by assigning the unsorted values again; without
  // that, later runs would sort sorted data. The assignment is part of the work.
  return [=]() -> Work {
    return [=, x = normal_values<T>(kMillion), copy = std::vector<T>()]() mutable {
      work(copy = x);
      keep(copy);
    };
  };
}

void compare_basic(const std::string& what, Shape shape, SSEstimateMask estimates, Prepare gsl) {
  Comparison(shape.name(what), shape.p * shape.n)
      .ours("running", ours(shape, _qlxdSSBasic, estimates, QLX_SS_METHOD_RUNNING))
      .ours("sums", ours(shape, _qlxdSSBasic, estimates, QLX_SS_METHOD_POWER_SUMS))
      .baseline("GSL", gsl);
}

void basic_estimates(i64 layout) {
  const Shape tall = {16, kMillion, layout}, wide = {64, 20'000, layout};
  compare_basic("variance", tall, QLX_SS_CENTRAL2,
                by_variables(tall, [=](auto variable, i64 stride) {
                  // The mean is computed first and handed to the variance, so GSL reads each
                  // variable twice.
                  for (i64 j = 0; j < tall.p; ++j) {
                    keep(gsl_stats_variance_m(variable(j), stride, tall.n,
                                              gsl_stats_mean(variable(j), stride, tall.n)));
                  }
                }));
  compare_basic("covariance", wide, QLX_SS_COV, by_variables(wide, [=](auto variable, i64 stride) {
                  std::vector<double> means;
                  for (i64 j = 0; j < wide.p; ++j) {
                    // Appended before the inner loop, which reads means[k] up to k = j. Only one
                    // triangle is computed: 64 * 65 / 2 = 2080 covariances.
                    means.push_back(gsl_stats_mean(variable(j), stride, wide.n));
                    for (i64 k = 0; k <= j; ++k)
                      keep(gsl_stats_covariance_m(variable(j), stride, variable(k), stride, wide.n,
                                                  means[j], means[k]));
                  }
                }));
}

// Each routine that shares its work among threads, on T of them beside one, and some again at
// sizes where they share it otherwise. A job of seconds is timed in fewer runs. Outlier detection
// and the robust covariance, of many teams, also with one of the T processors taken.
void threaded_routines() {
  const auto timed = [](Shape shape, const std::string& what, SSCompute* routine,
                        SSEstimateMask estimates, u64 method, OnThreads* compare = on_threads) {
    // 16 x 1,000,000 is 16 million values and passes 3; 64 x 20,000 is 1.28 million and passes 0.
    const bool long_job = shape.p * shape.n > 5 * kMillion;
    compare(
        shape.name(what), shape.p * shape.n,
        [=](const ThreadingTable* threads) {
          return ours(shape, routine, estimates, method, nullptr, threads);
        },
        long_job ? 3 : 0);
  };
  for (const i64 layout : {kByVariable, kByObservation}) {
    timed({16, kMillion, layout}, "kurtosis", _qlxdSSBasic, QLX_SS_KURTOSIS, QLX_SS_METHOD_RUNNING);
  }
  timed({64, 20'000}, "covariance", _qlxdSSBasic, QLX_SS_COV, QLX_SS_METHOD_RUNNING);
  // Above 181 variables the power sums' products of the whole data are shared out by columns.
  for (const Shape shape : {Shape{64, 20'000}, Shape{500, kMillion / 10}}) {
    timed(shape, "covariance by sums", _qlxdSSBasic, QLX_SS_COV, QLX_SS_METHOD_POWER_SUMS);
  }
  // The mean buffer is the one Task filled with zeros; no earlier call here computes a mean into
  // it.
  timed({500, kMillion / 10}, "covariance about a mean", _qlxdSSBasic, QLX_SS_COV,
        QLX_SS_METHOD_GIVEN_MEAN);
  timed({16, kMillion / 10}, "quantiles", _qlxdSSQuantiles, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT);
  timed({8, kMillion / 10, kByObservation}, "outliers", _qlxdSSOutliersDetection, 0,
        QLX_SS_METHOD_OUTLIERS, on_threads_and_one_taken);
  // Its iterations are short at 10^4 observations, each a team of its own.
  for (const i64 n : {kMillion / 100, kMillion}) {
    timed({8, n, kByObservation}, "robust", _qlxdSSRobustCovariance, 0, QLX_SS_METHOD_BIWEIGHT,
          on_threads_and_one_taken);
  }
}

template <class T>
void sorting(const std::string& name) {
  // Task registers a buffer for sorted values apart from its data, while std::sort works in place
  // and needs the fresh copy.
  Comparison("stats/sort/" + name, kMillion)
      .ours("radix", ours<T>({1, kMillion}, for_type<T>(_qlxsSSSort, _qlxdSSSort), 0,
                             QLX_SS_METHOD_RADIX_SORT))
      .baseline("std::sort", on_a_copy<T>([](auto& x) { std::sort(x.begin(), x.end()); }));
}

void quartiles() {
  Comparison("stats/quartiles", kMillion)
      .ours("exact", ours({1, kMillion}, _qlxdSSQuantiles, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT))
      .ours("streaming",
            ours({1, kMillion}, _qlxdSSStreamQuantiles, 0, QLX_SS_METHOD_STREAM_ANSWER))
      .baseline("GSL", on_a_copy<double>([](auto& x) {
                  // The quantile function below requires ascending data, so GSL's time is a full
                  // sort and then three lookups.
                  gsl_sort(x.data(), 1, x.size());
                  for (const double order : {0.25, 0.5, 0.75})
                    keep(gsl_stats_quantile_from_sorted_data(x.data(), 1, x.size(), order));
                }));
}

const Suite suite([] {
  basic_estimates(kByVariable);
  basic_estimates(kByObservation);
  sorting<float>("float");
  sorting<double>("double");
  quartiles();
  threaded_routines();
  // With 8 variables these are 80,000, 800,000 and 8 million values, all on one thread.
  for (const i64 n : {kMillion / 100, kMillion / 10, kMillion}) {
    const Shape shape = {8, n, kByObservation};
    Comparison(shape.name("outliers"), shape.p * n)
        .ours("1 thread", ours(shape, _qlxdSSOutliersDetection, 0, QLX_SS_METHOD_OUTLIERS));
    // How much of the time the start takes.
    Comparison(shape.name("robust"), shape.p * n)
        .ours("1 thread", ours(shape, _qlxdSSRobustCovariance, 0, QLX_SS_METHOD_BIWEIGHT))
        .baseline("start only", ours(shape, _qlxdSSRobustCovariance, 0, QLX_SS_METHOD_BIWEIGHT,
                                     [](Task<double>& task) { task.set_robust_iterations(0); }));
  }
});

}  // namespace
}  // namespace zeb::bench
