// Outlier detection by the BACON scheme of Billor, Hadi and Velleman. A basic subset starts as the
// 5p most central observations. Each iteration takes its mean and covariance and admits everything
// within a Mahalanobis distance set by the chi-square distribution, until its size settles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "numeric/covariance.h"
#include "simd/lanes.h"
#include "stats/basic/basic.h"
#include "stats/order/distance_search.h"
#include "stats/order/quantiles.h"

namespace zeb::stats {
namespace {

constexpr i64 kInitialPerVariable = 5, kTooFewPerVariable = 4;
constexpr int kMostIterations = 1000;

template <class T>
struct Parameters {
  bool mahalanobis_start = false;
  T alpha = T(0.05);
  T tolerance = T(0.005);
};

template <class T>
Parameters<T> read_parameters(const SSTask& task) {
  Parameters<T> parameters;
  const T* given = given_parameters<T>(task, task.outlParams, task.outlParamN, 3);
  if (!given) return parameters;
  const T start = given[0], alpha = given[1], tolerance = given[2];
  parameters.mahalanobis_start =
      start >= T{QLX_SS_OUTLIER_START_MAHALANOBIS} && start < T{QLX_SS_OUTLIER_START_MEDIAN};
  if (alpha >= 0 && alpha <= 1) parameters.alpha = alpha;
  if (tolerance > 0) parameters.tolerance = tolerance;
  return parameters;
}

// The root of the chi-square quantile, widened for small samples and for small subsets.
template <class T>
class Threshold {
 public:
  Threshold(i64 p, i64 n, T alpha)
      : root_(square_root(T(__qlxdChi2ICDF(double(p), 1 - double{alpha})))),
        half_(T(n + p + 1) / 2),
        widening_(1 + T(p + 1) / T(n - p) + 2 / T(n - 1 - 3 * p)) {}

  T for_subset(i64 size) const {
    return (widening_ + std::max(T{0}, (half_ - T(size)) / (half_ + T(size)))) * root_;
  }

  // (n + p + 1)/2
  T half() const { return half_; }

 private:
  T root_, half_, widening_;
};

// The nearest of the observations that are offered, in order from 0. Of equals the earlier stays.
template <class T>
class Nearest {
 public:
  struct Slot {
    i64 observation;
    T distance;
  };

  explicit Nearest(i64 count) : count_(count), slots_(count) {}

  bool ready() const { return bool(slots_); }
  std::span<const Slot> slots() const { return std::span(slots_.get(), count_); }

  // The observations of a piece, the first at distances[0].
  void offer(Range piece, std::span<const T> distances) {
    for (i64 i = 0; i < piece.size(); ++i) offer(piece.first + i, distances[i]);
  }

 private:
  void offer(i64 observation, T distance) {
    if (observation < count_) {
      slots_[observation] = {observation, distance};
      if (distance > slots_[farthest_].distance) farthest_ = observation;
    } else if (distance < slots_[farthest_].distance) {
      slots_[farthest_] = {observation, distance};
      farthest_ = std::ranges::max_element(slots(), {}, &Slot::distance) - slots().begin();
    }
  }

  i64 count_, farthest_ = 0;
  Scratch<Slot> slots_;
};

// The output is also the subset: a member's weight, or 0.
template <class T>
class SSOutliersContext {
 public:
  SSOutliersContext(const Observations<T>& data, const T* weights, T* subset, Threads threads)
      : data_(data),
        weights_(weights),
        subset_(subset),
        threads_(threads),
        nearest_(kInitialPerVariable * data.p),
        centre_(data.p),
        scatter_(data.p * data.p),
        distances_(data, threads, by_precision<T>(10'000'000, 5'000'000), Cut::kLastTakesTheRest),
        inside_counts_(distances_.thread_count()) {}

  // `median`, for the median start, is that of the data less their origin.
  QlxStatus run(Parameters<T> parameters, const T* median) {
    if (!nearest_.ready() || !centre_ || !scatter_ || !distances_.ready() || !inside_counts_) {
      return QLX_SS_NO_MEMORY;
    }
    std::fill_n(subset_, data_.n, T{0});
    const QlxStatus status =
        parameters.mahalanobis_start ? start_from_mean() : start_from_median(median);
    if (status) return status;
    for (const auto& slot : nearest_.slots()) subset_[slot.observation] = weight(slot.observation);
    return iterate(parameters);
  }

 private:
  T weight(i64 observation) const { return weights_ ? weights_[observation] : 1; }
  Metric<T> metric() const { return {centre_.get(), scatter_.get()}; }

  // The data are already moved to their origin, so that the fits take no second one.
  QlxStatus fit_metric(const T* weights) {
    WeightSums<T>* const no_sums = nullptr;
    const QlxStatus status =
        mean_and_covariance(data_, weights, QLX_SS_METHOD_RUNNING, threads_, centre_.get(),
                            scatter_.get(), no_sums, OriginRule::kZero);
    if (status) return status;
    const QlxStatus rank = numeric::test_covariance_rank(data_.p, scatter_.get(), &singular_);
    if (rank) return rank;
    return numeric::invert_covariance(data_.p, scatter_.get());
  }

  QlxStatus start_from_mean() {
    if (const QlxStatus status = fit_metric(weights_)) return status;
    T distances[kPlainBlockLength];
    return measure_in_blocks(
        data_, metric(), {0, data_.n}, std::span<T>(distances), {},
        [&](Range piece, std::span<const T> distances) { nearest_.offer(piece, distances); });
  }

  // Here the distances are Euclidean, from the median.
  QlxStatus start_from_median(const T* median) {
    std::copy_n(median, data_.p, centre_.get());
    T distances[kPlainBlockLength];
    Range{0, data_.n}.for_each_piece(kPlainBlockLength, [&](Range piece) {
      euclidean_distances(data_, centre_.get(), piece, distances);
      nearest_.offer(piece, std::span<const T>(distances, piece.size()));
    });
    return QLX_SS_OK;
  }

  // Makes the subset all observations strictly within the threshold, and counts them. Each
  // block's visit writes its observations' weights, and adds to the count of the thread that
  // measured it: whichever thread that is, and in whatever order, the sum of the counts is the
  // same.
  QlxStatus admit_within(T threshold, i64& size) {
    const std::span counts(inside_counts_.get(), distances_.thread_count());
    std::ranges::fill(counts, InsideCount{});
    const auto admit = [&](i64 thread, Range piece, std::span<const T> distances) {
      T* subset = subset_ + piece.first;
      const T* weights = weights_ ? weights_ + piece.first : nullptr;
      i64 inside = 0;
      for (i64 i = 0; i < piece.size(); ++i) {
        const bool within = distances[i] < threshold;
        const T weight = weights ? weights[i] : 1;
        subset[i] = within ? weight : 0;
        inside += within;
      }
      counts[thread].value += inside;
    };
    const QlxStatus status = distances_.measure(metric(), admit);
    size = std::accumulate(counts.begin(), counts.end(), i64{0},
                           [](i64 sum, InsideCount count) { return sum + count.value; });
    return status;
  }

  QlxStatus iterate(Parameters<T> parameters) {
    const Threshold<T> threshold(data_.p, data_.n, parameters.alpha);
    i64 size = kInitialPerVariable * data_.p;
    for (int iteration = 0; iteration < kMostIterations; ++iteration) {
      const i64 previous = size;
      if (const QlxStatus status = fit_metric(subset_)) return status;
      if (const QlxStatus status = admit_within(threshold.for_subset(previous), size)) {
        return status;
      }
      const bool settled = T(std::abs(size - previous)) / T(previous) < parameters.tolerance;
      if (settled || size == 0 || size == data_.n) break;
    }
    if (size <= kTooFewPerVariable * data_.p) return QLX_SS_TOO_FEW_INLIERS;
    return singular_ && T(size) < threshold.half() ? QlxStatus{QLX_COV_SINGULAR} : QLX_SS_OK;
  }

  Observations<T> data_;
  const T* weights_;
  T* subset_;
  Threads threads_;
  Nearest<T> nearest_;
  Scratch<T> centre_, scatter_;  // the scatter is a covariance matrix, and then its inverse
  // Whether the last subset's covariance was singular, and lifted to be inverted. The lift leaves
  // the subset no spread to speak of in some direction, so that every observation that deviates in
  // it lies far away: where the subset holds fewer than half the observations, as where tied
  // values leave one on a plane, they are outliers for that alone.
  bool singular_ = false;
  SharedDistances<T> distances_;
  // Each thread's count on a line of its own, so that the threads do not share a cache line.
  struct alignas(kAlignment) InsideCount {
    i64 value = 0;
  };
  Scratch<InsideCount> inside_counts_;
};

QlxStatus check_outliers(const SSTask& task, u64 method) {
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  const i64 p = read_integer(task, task.dimension);
  if (!task.nObservations || read_integer(task, task.nObservations) / kInitialPerVariable < p) {
    return QLX_SS_BAD_COUNT;
  }
  if (!task.x) return QLX_SS_NO_DATA;
  if (!task.xStorage || !is_exactly_a_layout(read_integer(task, task.xStorage))) {
    return QLX_SS_BAD_STORAGE;
  }
  if (!task.outlWeights) return QLX_SS_NO_OUTLIER_WEIGHTS;
  return method & QLX_SS_METHOD_OUTLIERS ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

// The value of variable j nearest `target`, the first of those as near; `target` where there is
// none.
template <class T>
T nearest_value(const Observations<T>& data, i64 j, T target) {
  T nearest = target, distance = kInfinity<T>;
  for (i64 i = 0; i < data.n; ++i) {
    if (std::fabs(data(i, j) - target) < distance) {
      distance = std::fabs(data(i, j) - target);
      nearest = data(i, j);
    }
  }
  return nearest;
}

// The observations whose values are all finite, copied in the same layout less their origin, with
// their weights and room for their outlier weights. Where all are finite, the weights are the
// caller's, and the outlier weights are written in place. All are copied first, as they mostly are
// all finite; only where the copy is not are the data looked at again.
template <class T>
class FiniteObservations {
 public:
  FiniteObservations(const Observations<T>& data, const T* weights, T* outlier_weights,
                     OriginRule origin)
      : moved_(data, weights, origin), weights_(weights), subset_(outlier_weights) {
    if (!moved_.ready()) return;
    all_finite_ = moved_.all_finite() || data.all_finite();
    if (!all_finite_) {
      moved_.keep_only(data, weights, [&](i64 i) { return is_finite(data, i); });
      if (!moved_.ready()) return;
    }
    ready_ = all_finite_ || copy_weights(data, weights);
  }

  // False if memory ran short.
  bool ready() const { return ready_; }

  const Observations<T>& data() const { return moved_.data(); }
  const T* weights() const { return weights_; }
  T* subset() const { return subset_; }

  // Moves a copy without an origin to the value of each variable nearest its median, by the weights
  // where there are any, and gives the median less that value, which the median start takes as its
  // centre: so its one selection gives the origin too. The origin is a value of the data, as a
  // median between two of them need not be, so that the copy of data far from zero is that of the
  // same data near it, and the fits take it as it is.
  QlxStatus move_near_median(Threads threads, T* median) {
    const Observations<T>& copy = data();
    const QlxStatus status = weights_ ? weighted_quantiles(copy, weights_, T{0.5}, median)
                                      : medians(copy, threads, median);
    if (status) return status;
    const Scratch<T> nearest(copy.p);
    if (!nearest) return QLX_SS_NO_MEMORY;
    for (i64 j = 0; j < copy.p; ++j) {
      nearest[j] = nearest_value(copy, j, median[j]);
      median[j] -= nearest[j];
    }
    moved_.move_to(nearest.get());
    return QLX_SS_OK;
  }

  // The outlier weights found for these, and 0 for the others.
  void write(T* outlier_weights, i64 n) const {
    if (all_finite_) return;
    for (i64 i = 0, kept = 0; i < n; ++i) outlier_weights[i] = finite_[i] ? subset_[kept++] : 0;
  }

 private:
  // False if memory ran short.
  bool copy_weights(const Observations<T>& data, const T* weights) {
    const i64 count = moved_.data().n;
    finite_ = Scratch<bool>(data.n);
    if (!finite_) return false;
    for (i64 i = 0; i < data.n; ++i) finite_[i] = is_finite(data, i);
    if (count == 0) return true;
    copied_subset_ = Scratch<T>(count);
    if (weights) copied_weights_ = Scratch<T>(count);
    if (!copied_subset_ || (weights && !copied_weights_)) return false;
    if (weights) {
      for (i64 i = 0, kept = 0; i < data.n; ++i) {
        if (finite_[i]) copied_weights_[kept++] = weights[i];
      }
    }
    weights_ = copied_weights_.get();
    subset_ = copied_subset_.get();
    return true;
  }

  static bool is_finite(const Observations<T>& data, i64 i) {
    for (i64 j = 0; j < data.p; ++j) {
      if (!std::isfinite(data(i, j))) return false;
    }
    return true;
  }

  MovedObservations<T> moved_;
  bool all_finite_ = false;
  Scratch<bool> finite_;
  Scratch<T> copied_weights_, copied_subset_;
  const T* weights_;
  T* subset_;
  bool ready_ = false;
};

// An observation with an infinity or a NaN is an outlier, and the others are searched as if it were
// not there: even at weight 0 it would spoil their sums.
template <class T>
QlxStatus detect_outliers(const SSTask& task, u64 method, Threads threads) {
  if (const QlxStatus status = check_outliers(task, method)) return status;
  const Observations<T> data = observations<T>(task);
  const T* weights = reals<T>(task.weights);
  // Such a weight spoils the moments of every subset that holds its observation, and through them
  // every distance, so that the search would find nothing or fail.
  if (weights && !one_variable(weights, data.n).all_finite()) return QLX_SS_BAD_WEIGHTS;
  T* outlier_weights = reals<T>(task.outlWeights);
  const Parameters<T> parameters = read_parameters<T>(task);
  // The median start's median gives the copy's origin, which outliers on fewer than half the
  // observations cannot take; the Mahalanobis start takes that of a sample, as a median of all the
  // observations would cost it a selection for each variable, more than its whole start.
  FiniteObservations<T> finite(
      data, weights, outlier_weights,
      parameters.mahalanobis_start ? OriginRule::kSample : OriginRule::kZero);
  if (!finite.ready()) return QLX_SS_NO_MEMORY;
  if (finite.data().n < kInitialPerVariable * data.p) return QLX_SS_BAD_COUNT;
  const Scratch<T> median(data.p);
  if (!median) return QLX_SS_NO_MEMORY;
  if (!parameters.mahalanobis_start) {
    if (const QlxStatus status = finite.move_near_median(threads, median.get())) return status;
  }
  SSOutliersContext<T> search(finite.data(), finite.weights(), finite.subset(), threads);
  const QlxStatus status = search.run(parameters, median.get());
  if (status != QLX_SS_NO_MEMORY && status != QLX_SS_BAD_WEIGHTS) {
    finite.write(outlier_weights, data.n);
  }
  return status;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSOutliersDetection(SSTask* task, SSEstimateMask, u64 method,
                                   const ThreadingTable* threading) {
  return stats::detect_outliers<double>(*task, method, Threads(threading));
}

QlxStatus _qlxsSSOutliersDetection(SSTask* task, SSEstimateMask, u64 method,
                                   const ThreadingTable* threading) {
  return stats::detect_outliers<float>(*task, method, Threads(threading));
}
