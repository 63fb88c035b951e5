// Random data and a task that owns its arrays, for the statistics tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "platform/blas.h"
#include "support/allocations.h"
#include "support/threads.h"
#include "zeb/stats.h"

namespace zeb::test {

using Reals = testing::Types<float, double>;

inline constexpr i64 kByVariable = QLX_SS_STORAGE_BY_VARIABLE;
inline constexpr i64 kByObservation = QLX_SS_STORAGE_BY_OBSERVATION;
inline constexpr i64 kLayouts[] = {kByVariable, kByObservation};

// What result buffers hold until they are written.
inline constexpr float kUntouched = -777;

template <class T>
struct Sample {
  // Skewed and correlated, with means of the size of the spread.
  static Sample random(i64 p, i64 n, bool weighted = false) {
    std::mt19937 engine(p + n);
    std::gamma_distribution<double> gamma(2);
    Sample sample = {p, n, {}, {}};
    for (i64 i = 0; i < n; ++i) {
      const double common = gamma(engine);
      for (i64 j = 0; j < p; ++j)
        sample.cells.push_back(T(gamma(engine) + common * (j % 3 - 1) / 2));
      if (weighted) sample.weights.push_back(i % 7 == 3 ? 0 : T(gamma(engine)));
    }
    return sample;
  }

  static Sample of(std::vector<T> values, std::vector<T> weights = {}) {
    return {1, i64(values.size()), values, weights};
  }

  T& operator()(i64 i, i64 j) { return cells[i * p + j]; }
  T operator()(i64 i, i64 j) const { return cells[i * p + j]; }
  T weight(i64 i) const { return weights.empty() ? 1 : weights[i]; }

  std::vector<T> variable(i64 j) const {
    std::vector<T> values;
    for (i64 i = 0; i < n; ++i) values.push_back((*this)(i, j));
    return values;
  }

  std::vector<T> laid_out(i64 layout) const {
    if (layout == kByObservation) return cells;
    std::vector<T> values;
    for (i64 j = 0; j < p; ++j) {
      for (const T value : variable(j)) values.push_back(value);
    }
    return values;
  }

  Sample part(i64 first, i64 end) const {
    Sample part = {p, end - first, {cells.begin() + first * p, cells.begin() + end * p}, {}};
    if (!weights.empty()) part.weights.assign(weights.begin() + first, weights.begin() + end);
    return part;
  }

  i64 p, n;
  std::vector<T> cells;    // observation by observation
  std::vector<T> weights;  // may be empty
};

// The two precisions of a compute routine.
struct Routine {
  SSCompute *for_float, *for_double;
};

// Every array has exactly its size, so that the sanitizers see a step outside it.
template <class T>
class Task : NonCopyable {
 public:
  explicit Task(const Sample<T>& sample, i64 layout = kByVariable, bool wide = false)
      : wide_(wide) {
    const auto make = for_type<T>(__qlxsSSNewTask, __qlxdSSNewTask);
    const void* dimension = keep_integers(QLX_SS_ID_DIMENSION, {sample.p});
    EXPECT_EQ(make(&task_, dimension, nullptr, nullptr, nullptr, nullptr, nullptr, wide ? 2 : 0),
              QLX_SS_OK);
    set_data(sample, layout);
  }
  ~Task() { __qlxSSDeleteTask(&task_); }

  SSTask* operator->() { return task_; }
  SSTask* get() { return task_; }

  void set_data(const Sample<T>& sample, i64 layout = kByVariable) {
    set_integers(QLX_SS_ID_DIMENSION, {sample.p});
    set_integers(QLX_SS_ID_COUNT, {sample.n});
    set_integers(QLX_SS_ID_DATA_STORAGE, {layout});
    task_->x = nullptr;
    if (sample.n > 0) set_reals(QLX_SS_ID_DATA, sample.laid_out(layout));
    if (!sample.weights.empty()) set_reals(QLX_SS_ID_WEIGHTS, sample.weights);
  }

  void set_integers(int id, const std::vector<i64>& values) {
    EXPECT_EQ(__qlxiSSEditTask(task_, id, keep_integers(id, values)), QLX_SS_OK);
  }

  void set_reals(int id, const std::vector<T>& values) {
    const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
    EXPECT_EQ(edit(task_, id, (reals_[id] = std::vector(values)).data()), QLX_SS_OK);
  }

  void add_result(int id, i64 size) { set_reals(id, std::vector<T>(size, kUntouched)); }

  std::vector<T>& operator[](int id) { return reals_.at(id); }

  QlxStatus compute(Routine routine, SSEstimateMask estimates, u64 method, int thread_count = 1) {
    return compute(routine, estimates, method, threads(thread_count));
  }

  QlxStatus compute(Routine routine, SSEstimateMask estimates, u64 method,
                    const ThreadingTable* table) {
    return for_type<T>(routine.for_float, routine.for_double)(task_, estimates, method, table);
  }

 private:
  const void* keep_integers(int id, const std::vector<i64>& values) {
    if (wide_) return (wide_integers_[id] = values).data();
    return (narrow_integers_[id] = std::vector<i32>(values.begin(), values.end())).data();
  }

  bool wide_;
  SSTask* task_ = nullptr;
  std::map<int, std::vector<T>> reals_;
  std::map<int, std::vector<i32>> narrow_integers_;
  std::map<int, std::vector<i64>> wide_integers_;
};

// The fields of a request for distances, which have no editor. The inverse covariance has 2 on
// its diagonal and -1 beside it; NaNs fill the half never read. The integers are 64 bits wide, and
// their low halves serve a 32-bit task.
template <class T>
struct DistanceRequest {
  DistanceRequest(Task<T>& task, i64 p, i64 first, i64 end, i64 work_size)
      : first(first),
        end(end),
        work_size(work_size),
        centre(p, 1),
        inverse(p * p),
        distances(end - first),
        work(work_size) {
    for (i64 k = 0; k < p; ++k) {
      for (i64 l = 0; l < p; ++l)
        inverse[k * p + l] = l < k ? NAN : l == k ? 2 : l == k + 1 ? -1 : 0;
    }
    task->mdFirst = &this->first;
    task->mdEnd = &this->end;
    task->mdMean = centre.data();
    task->mdInvCov = inverse.data();
    task->mdDist = distances.data();
    task->mdWork = work.data();
    task->mdWorkSize = &this->work_size;
  }

  i64 first, end, work_size;
  std::vector<T> centre, inverse, distances, work;
};

// Asks for `imputations` sets of the missing values, NaNs in the sample, each after `steps` steps,
// with the buffers of their values and of their estimates, in the task's precision.
template <class T>
void ask_imputations(Task<T>& task, const Sample<T>& sample, i64 imputations, i64 steps) {
  const i64 missing = std::ranges::count_if(sample.cells, [](T x) { return x != x; });
  const i64 estimates = imputations * steps * sample.p * (sample.p + 3) / 2;
  task.set_integers(QLX_SS_ID_MISSING_PARAM_COUNT, {5});
  task.set_reals(QLX_SS_ID_MISSING_PARAMS, {0, T(steps), 0, T(imputations), T(missing)});
  task.set_integers(QLX_SS_ID_MISSING_VALUES_SIZE, {imputations * missing});
  task.add_result(QLX_SS_ID_MISSING_VALUES, imputations * missing);
  task.set_integers(QLX_SS_ID_MISSING_ESTIMATES_SIZE, {estimates});
  task.add_result(QLX_SS_ID_MISSING_ESTIMATES, estimates);
}

// Asks for the pooled covariance and the covariance of every one of `groups` groups, whose labels
// the observations take in turn, with their means, all in full storage.
template <class T>
void ask_pooled(Task<T>& task, i64 p, i64 n, i64 groups) {
  std::vector<i64> labels;
  for (i64 i = 0; i < n; ++i) labels.push_back(i % groups);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, std::vector<i64>(groups, 1));
  task.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.add_result(QLX_SS_ID_GROUP_MEANS, groups * p);
  task.add_result(QLX_SS_ID_GROUP_COV, groups * p * p);
  task.add_result(QLX_SS_ID_POOLED_MEAN, p);
  task.add_result(QLX_SS_ID_POOLED_COV, p * p);
}

// One way to spoil a sound task, and the status that it must get.
struct Fault {
  void (*spoil)(Task<double>&);
  QlxStatus status;
};

template <auto kField>
void without(Task<double>& task) {
  task.get()->*kField = nullptr;
}

template <int kId, i64 kValue>
void with_integer(Task<double>& task) {
  task.set_integers(kId, {kValue});
}

// `prepare` completes a task on `sample`, after which `call` must succeed, but not after any fault.
inline void expect_statuses(const Sample<double>& sample, auto prepare, auto call,
                            std::vector<Fault> faults) {
  faults.push_back({[](Task<double>&) {}, QLX_SS_OK});
  for (size_t row = 0; row < faults.size(); ++row) {
    Task<double> task(sample);
    prepare(task);
    faults[row].spoil(task);
    EXPECT_EQ(call(task), faults[row].status) << "fault " << row;
  }
}

// A loop that deals its items as threads fall idle may give any item to any thread. On each count
// of threads, the results `ids` of a task on `sample` that `prepare` completes are the same with
// the items dealt backwards, each to another thread, as in order.
template <class T>
void expect_the_same_bits_however_dealt(const Sample<T>& sample, Routine routine, u64 method,
                                        auto prepare, std::initializer_list<int> ids) {
  for (const int thread_count : {1, 2, 3, 8}) {
    Task<T> in_order(sample, kByObservation), backwards(sample, kByObservation);
    prepare(in_order);
    prepare(backwards);
    ASSERT_EQ(backwards.compute(routine, 0, method, dealt_backwards(thread_count)), QLX_SS_OK);
    ASSERT_EQ(in_order.compute(routine, 0, method, thread_count), QLX_SS_OK);
    for (const int id : ids)
      EXPECT_EQ(backwards[id], in_order[id]) << id << " on " << thread_count << " threads";
  }
}

// The faults of the data that most routines report alike, and some more.
inline std::vector<Fault> data_faults_and(std::vector<Fault> faults) {
  faults.push_back({with_integer<QLX_SS_ID_DIMENSION, 0>, QLX_SS_BAD_DIMENSION});
  faults.push_back({with_integer<QLX_SS_ID_COUNT, -1>, QLX_SS_BAD_COUNT});
  faults.push_back({without<&SSTask::nObservations>, QLX_SS_BAD_COUNT});
  faults.push_back({without<&SSTask::x>, QLX_SS_NO_DATA});
  faults.push_back({without<&SSTask::xStorage>, QLX_SS_NO_STORAGE});
  return faults;
}

}  // namespace zeb::test
