// Group and pooled means and covariances. Each group is an item of a parallel loop, which scans all
// labels for its members, writes its own results and adds its sums to the pooled ones.
#include <cmath>

#include "platform/memory.h"
#include "platform/threads.h"
#include "stats/covariance/group_sums.h"
#include "stats/covariance/subset.h"

namespace zeb::stats {
namespace {

constexpr i64 kMostSerialVariables = 10;
// Observations, of all groups together, beyond which the groups are summed by the running form.
constexpr i64 kMostForSums = 200'000;

// How the groups are summed: as sums of products, or as running means and scatter, which keep what
// their steps and sums round off where the plan for the weights says.
enum class Form { kSums, kRunning, kRunningKeepingBits };

// A covariance brings its mean.
constexpr SSEstimateMask kAnyPooled = QLX_SS_POOLED_MEAN | QLX_SS_POOLED_COV;
constexpr SSEstimateMask kAnyOfGroups = QLX_SS_GROUP_MEANS | QLX_SS_GROUP_COV;
constexpr SSEstimateMask kAnyCovariance = QLX_SS_POOLED_COV | QLX_SS_GROUP_COV;

// Of one group or of all.
template <class T>
struct Totals {
  T* sum;
  T* scatter;  // null if no covariance is wanted
  T weight = 0, degrees_of_freedom = 0;
};

template <class T>
class SSPooledCovContext {
 public:
  SSPooledCovContext(const SSTask& task, SSEstimateMask estimates, Threads threads)
      : task_(task),
        data_(observations<T>(task)),
        estimates_(estimates),
        threads_(threads),
        thread_count_(data_.p > kMostSerialVariables ? threads.max_count() : 1),
        scatter_size_(estimates & kAnyCovariance ? data_.p * data_.p : 0),
        memory_((thread_count_ + 1) * area_size()) {}

  // The weights are scaled so that their products stay in range, and the sums keep their bits where
  // the plan for the weights says; the estimates are those of the weights as they are.
  QlxStatus run(i64 largest_label) {
    if (!memory_) return QLX_SS_NO_MEMORY;
    if (const T* weights = reals<T>(task_.weights)) {
      WeightPlan<T> plan;
      if (!plan_weights(weights, data_.n, WeightPlan<T>::kProductsOfTwo, plan, scaled_weights_))
        return QLX_SS_NO_MEMORY;
      negative_ = plan.negative;
      may_bury_ = may_bury<T>(plan.span);
      // The running forms leave out the members before a group's first positive weight, which
      // with negative weights changes the sums: those keep the forms of ordinary weights.
      if (!negative_ && plan.keep_bits) form_ = Form::kRunningKeepingBits;
    }
    pooled_ = cleared_totals(thread_count_);
    if (largest_label < data_.n || task_.groupCovIndices) {
      threads_.parallel_for_dynamic(largest_label + 1, thread_count_, [&](i64 label, i64 thread) {
        process_group(label, label, thread);
      });
    } else {
      process_labels_in_use();
    }
    if (estimates_ & kAnyPooled) store_mean(pooled_, reals<T>(task_.pooledMean));
    if (estimates_ & QLX_SS_POOLED_COV)
      store_covariance(pooled_, task_.pooledCov, task_.pooledCovStorage, 0);
    return QLX_SS_OK;
  }

 private:
  // Each thread has an area, and the pool has one more: a sum, a scatter matrix, three rows, an
  // origin and the sums of a block for the kernels, and a gap so that no two threads write to one
  // cache line.
  i64 area_size() const {
    return 4 * data_.p + scatter_size_ + Origin<T>::size(data_.p) + BlockSums<T>::size(data_.p) +
           kAlignment / i64{sizeof(T)};
  }

  Totals<T> totals_of(i64 area) const {
    T* sum = &memory_[area * area_size()];
    return {sum, scatter_size_ ? sum + data_.p : nullptr};
  }

  Totals<T> cleared_totals(i64 area) const {
    const Totals<T> totals = totals_of(area);
    std::fill_n(totals.sum, data_.p + scatter_size_, T{0});
    return totals;
  }

  // For labels so far apart that counting through them might never end. The first observation of
  // each group stands for it.
  void process_labels_in_use() {
    const auto label_of = [&](i64 i) { return read_integer(task_, task_.groupIndices, i); };
    threads_.parallel_for_dynamic(data_.n, thread_count_, [&](i64 i, i64 thread) {
      i64 first = 0;
      while (label_of(first) != label_of(i)) ++first;
      if (first == i) process_group(label_of(i), i, thread);
    });
  }

  void process_group(i64 label, i64 item, i64 thread) {
    const Totals<T> totals = accumulate(label, thread);
    if (estimates_ & kAnyOfGroups) store_group(label, totals);
    // Without weight the degrees of freedom are 0/0, which would spoil the pool.
    if (estimates_ & kAnyPooled && totals.weight != 0)
      threads_.critical(item, thread, thread_count_, [&] { merge(totals); });
  }

  Totals<T> accumulate(i64 label, i64 thread) const {
    const WeightSums<T> weights = sum_group(label, thread, form_);
    const Totals<T> totals = totals_of(thread);
    return {totals.sum, totals.scatter, weights.total, weights.degrees_of_freedom()};
  }

  // Into the thread's area, in `form`, or where the sums cancel by the running form that keeps its
  // bits.
  WeightSums<T> sum_group(i64 label, i64 thread, Form form) const {
    const Totals<T> totals = cleared_totals(thread);
    T* rows = totals.sum + data_.p + scatter_size_;
    const Group<T> group = {task_, data_, label, rows, scaled_weights_.get()};
    Origin<T> origin(rows + 3 * data_.p, data_.p, task_.weights != nullptr);
    T *deviations = rows + data_.p, *lost = rows + 2 * data_.p;
    T* block = rows + 3 * data_.p + Origin<T>::size(data_.p);
    const auto run = [&]<bool kKeepBits>(std::bool_constant<kKeepBits>) {
      if (may_bury_)
        return SSGroupRun<kKeepBits, true>(group, totals.sum, totals.scatter, origin, deviations,
                                           lost);
      return SSGroupRun<kKeepBits, false>(group, totals.sum, totals.scatter, origin, deviations,
                                          lost);
    };
    switch (form) {
      case Form::kSums:
        if (const auto sums =
                SSGroupSums(group, totals.sum, totals.scatter, origin, !negative_, block))
          return *sums;
        return sum_group(label, thread, Form::kRunningKeepingBits);
      case Form::kRunning: return run(std::false_type{});
      case Form::kRunningKeepingBits: break;
    }
    return run(std::true_type{});
  }

  void merge(const Totals<T>& group) {
    for (i64 j = 0; j < data_.p; ++j) pooled_.sum[j] += group.sum[j];
    for (i64 k = 0; k < scatter_size_; ++k) pooled_.scatter[k] += group.scatter[k];
    pooled_.weight += group.weight;
    pooled_.degrees_of_freedom += group.degrees_of_freedom;
  }

  void store_group(i64 label, const Totals<T>& totals) const {
    const auto flagged = [&](i64 g) { return read_integer(task_, task_.groupCovIndices, g) == 1; };
    if (!flagged(label)) return;
    const i64 slot = Subset{label, flagged}.size();
    store_mean(totals, reals<T>(task_.groupMeans) + slot * data_.p);
    if (estimates_ & QLX_SS_GROUP_COV)
      store_covariance(totals, task_.groupCov, task_.groupCovStorage, slot);
  }

  // Unlike is_selected(), this tests all the bits of an index.
  auto included() const {
    return Subset{data_.p, [this](i64 j) {
                    return !task_.indices || read_integer(task_, task_.indices, j) != 0;
                  }};
  }

  void store_mean(const Totals<T>& totals, T* mean) const {
    const T inverse = 1 / totals.weight;
    included().for_each([&](Member j) { mean[j.variable] = totals.sum[j.variable] * inverse; });
  }

  // A slot has room for all p variables, but a packed matrix closes up over those left out.
  void store_covariance(const Totals<T>& totals, void* buffer, const void* storage,
                        i64 slot) const {
    SymmetricMatrix<T> result = stored_matrix(reals<T>(buffer), data_.p, storage);
    result.cells += slot * result.size();
    const bool packed = result.form != MatrixForm::kFull;
    if (packed) result.p = included().size();

    const SymmetricMatrix<T> scatter = {totals.scatter, data_.p};
    const T inverse = 1 / totals.degrees_of_freedom;
    const auto place = [=](Member j) { return packed ? j.slot : j.variable; };
    included().for_each_pair([&](Member i, Member j) {
      result.set(place(i), place(j), scatter(i.variable, j.variable) * inverse);
    });
  }

  const SSTask& task_;
  Observations<T> data_;
  SSEstimateMask estimates_;
  Threads threads_;
  i64 thread_count_, scatter_size_;
  Scratch<T> memory_, scaled_weights_;
  Form form_ = data_.n > kMostForSums ? Form::kRunning : Form::kSums;
  bool negative_ = false;  // whether a weight is below 0
  bool may_bury_ = false;  // whether a member may bury those before it
  Totals<T> pooled_ = {};
};

QlxStatus check_pooled(const SSTask& task, SSEstimateMask estimates, u64 method) {
  if (const QlxStatus status = check_data(task)) return status;
  if (!has_layout_bit(read_code(task.xStorage))) return QLX_SS_BAD_STORAGE;
  if (!task.groupIndices) return QLX_SS_NO_GROUP_INDICES;
  if (estimates & kAnyPooled && !task.pooledMean) return QLX_SS_NO_POOLED_MEAN;
  if (estimates & QLX_SS_POOLED_COV) {
    if (!task.pooledCovStorage) return QLX_SS_NO_STORAGE;
    if (!task.pooledCov) return QLX_SS_NO_POOLED_COV;
  }
  if (estimates & kAnyOfGroups) {
    if (!task.groupCovIndices) return QLX_SS_NO_GROUP_INDICES;
    if (!task.groupMeans) return QLX_SS_NO_GROUP_MEANS;
  }
  if (estimates & QLX_SS_GROUP_COV) {
    if (!task.groupCovStorage) return QLX_SS_NO_STORAGE;
    if (!task.groupCov) return QLX_SS_NO_GROUP_COV;
  }
  return method & QLX_SS_METHOD_RUNNING ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

// None if a label is negative or a flag is neither 0 nor 1.
std::optional<i64> largest_label(const SSTask& task) {
  const i64 n = read_integer(task, task.nObservations);
  i64 largest = 0;
  for (i64 i = 0; i < n; ++i) {
    const i64 label = read_integer(task, task.groupIndices, i);
    if (label < 0) return std::nullopt;
    largest = std::max(largest, label);
  }
  for (i64 label = 0; task.groupCovIndices && label <= largest; ++label) {
    const i64 flag = read_integer(task, task.groupCovIndices, label);
    if (flag != 0 && flag != 1) return std::nullopt;
  }
  return largest;
}

template <class T>
QlxStatus pooled_covariance(const SSTask& task, SSEstimateMask estimates, u64 method,
                            Threads threads) {
  if (const QlxStatus status = check_pooled(task, estimates, method)) return status;
  const std::optional<i64> largest = largest_label(task);
  if (!largest) return QLX_SS_BAD_GROUP_INDICES;
  return SSPooledCovContext<T>(task, estimates, threads).run(*largest);
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSPooledCovariance(SSTask* task, SSEstimateMask estimates, u64 method,
                                  const ThreadingTable* threading) {
  return stats::pooled_covariance<double>(*task, estimates, method, Threads(threading));
}

QlxStatus _qlxsSSPooledCovariance(SSTask* task, SSEstimateMask estimates, u64 method,
                                  const ThreadingTable* threading) {
  return stats::pooled_covariance<float>(*task, estimates, method, Threads(threading));
}
