// The robust mean and covariance: an S-estimator with the translated biweight. From a robust start,
// it weights each observation by its Mahalanobis distance and takes the weighted moments, until the
// weights settle. The distances are scaled so that their median is that of normal data.
#include "numeric/covariance.h"
#include "stats/basic/basic.h"
#include "stats/covariance/biweight.h"
#include "stats/covariance/robust_start.h"
#include "stats/order/distance_search.h"
#include "stats/order/quantiles.h"
#include "stats/order/radix_sort.h"
#include "stats/symmetric.h"

namespace zeb::stats {
namespace {

constexpr i64 kDistanceAreaBytes = 10'000'000;

template <class T>
struct Parameters {
  T breakdown;
  T alpha = T(0.001);
  T accuracy = T(0.001);
  i64 most_iterations = 100;
};

template <class T>
Parameters<T> read_parameters(const SSTask& task, i64 p, i64 n) {
  Parameters<T> parameters = {(T(n) - T(p)) * T{0.5} / T(n)};
  const T* given = given_parameters<T>(task, task.rcovParams, task.rcovParamN, 4);
  if (!given) return parameters;
  const T breakdown = given[0], alpha = given[1], accuracy = given[2];
  const std::optional<i64> most_iterations = as_count(given[3]);
  if (breakdown < parameters.breakdown) parameters.breakdown = breakdown;
  if (1 - double{alpha} < 1 && alpha < 1) parameters.alpha = alpha;
  if (accuracy > 0) parameters.accuracy = accuracy;
  if (most_iterations >= 0) parameters.most_iterations = *most_iterations;
  return parameters;
}

template <class T>
class BiweightSearch {
 public:
  // `shape` is a full matrix. Within an iteration it is replaced by its inverse. Each fit writes
  // its mean to `location` as one of the data, with the origin added back.
  BiweightSearch(const MovedObservations<T>& moved, T* location, T* shape, Threads threads)
      : moved_(moved),
        data_(moved.data()),
        location_(location),
        mean_(data_.p),
        shape_(shape),
        threads_(threads),
        law_(data_.p),
        shared_distances_(data_, threads, kDistanceAreaBytes, Cut::kRoundedUp),
        distances_(data_.n),
        weights_(data_.n),
        sorted_(2 * data_.n) {}

  QlxStatus run(Parameters<T> parameters) {
    if (!mean_ || !shared_distances_.ready() || !distances_ || !weights_ || !sorted_) {
      return QLX_SS_NO_MEMORY;
    }
    // Such a value would leave no weight anywhere: through the start's scales and projections it
    // reaches every distance. Refused at once, not after the start's medians.
    if (!moved_.all_finite()) return QLX_SS_TOO_FEW_INLIERS;
    const TranslatedBiweight<T> biweight =
        robust_constants(law_, parameters.breakdown, parameters.alpha);
    if (const QlxStatus status = start()) return status;

    std::fill_n(weights_.get(), data_.n, T{1});
    for (i64 iteration = 0; iteration < parameters.most_iterations; ++iteration) {
      if (const QlxStatus status = measure_distances()) return status;
      const auto [spread, change] = reweight(biweight, distance_scale());
      if (!(spread > 0)) return QLX_SS_TOO_FEW_INLIERS;
      if (const QlxStatus status = fit(T(data_.p), spread)) return status;
      if (!(change > parameters.accuracy * parameters.accuracy)) break;
    }
    return QLX_SS_OK;
  }

 private:
  // The plain moments of the observations that would be the inner 90% of normal data.
  QlxStatus start() {
    const T* squares = distances_.get();
    T median;
    if (const QlxStatus status = robust_init(data_, threads_, distances_.get())) return status;
    if (const QlxStatus status = medians(one_variable(squares, data_.n), threads_, &median))
      return status;
    const T cutoff = median * law_.square_quantile(T(0.9)) / law_.square_quantile(0.5);
    for (i64 i = 0; i < data_.n; ++i) weights_[i] = squares[i] < cutoff ? 1 : 0;
    if (std::count(weights_.get(), weights_.get() + data_.n, T{1}) == 0)
      return QLX_SS_TOO_FEW_INLIERS;
    return fit(1, std::nullopt);
  }

  // The weighted mean, and factor · Σ w (x - mean)(x - mean)ᵀ / divisor, by default over Σ w. The
  // sums are taken about the running mean: the power sums would lose twice the digits by which the
  // mean exceeds the spread. The copy is already about the median of all the observations, which
  // outliers on fewer than half of them cannot take, so no other origin is taken.
  QlxStatus fit(T factor, std::optional<T> divisor) {
    WeightSums<T> sums;
    const QlxStatus status =
        mean_and_covariance(data_, weights_.get(), QLX_SS_METHOD_RUNNING, threads_, mean_.get(),
                            shape_, &sums, OriginRule::kZero);
    if (status) return status;
    moved_.add_origin(mean_.get(), location_);
    if (!(sums.degrees_of_freedom() > 0)) return QLX_SS_TOO_FEW_INLIERS;
    const T scale = factor * sums.degrees_of_freedom() / divisor.value_or(sums.total);
    for (i64 k = 0; k < data_.p * data_.p; ++k) shape_[k] *= scale;
    return QLX_SS_OK;
  }

  // A distance that overflows may come out as a NaN of either sign. It is to rank last.
  QlxStatus measure_distances() {
    if (const QlxStatus status = numeric::test_covariance_rank(data_.p, shape_)) return status;
    if (const QlxStatus status = numeric::invert_covariance(data_.p, shape_)) return status;
    return shared_distances_.measure({mean_.get(), shape_},
                                     [&](i64, Range piece, std::span<const T> distances) {
                                       for (i64 i = 0; i < piece.size(); ++i) {
                                         const T d = distances[i];
                                         distances_[piece.first + i] = d == d ? d : kInfinity<T>;
                                       }
                                     });
  }

  // What takes the h-th smallest distance to its place in normal data. If that distance is 0, the
  // scaled ones are infinite or NaN, and no weight is left.
  T distance_scale() {
    const i64 n = data_.n, h = static_cast<i64>(T{0.5} * T(n + data_.p + 1));
    T* work = std::copy_n(distances_.get(), n, sorted_.get());
    sort_ascending(sorted_.get(), work, n);
    return law_.quantile(T(h) / T(n + 1)) / sorted_[h - 1];
  }

  struct Reweighting {
    T spread = 0;  // Σ w d²
    T change = 0;  // Σ (w - previous w)²
  };

  Reweighting reweight(TranslatedBiweight<T> biweight, T scale) {
    Reweighting sums;
    for (i64 i = 0; i < data_.n; ++i) {
      const T d = distances_[i] * scale, weight = biweight.weight(d);
      const T step = weight - std::exchange(weights_[i], weight);
      if (weight > 0) sums.spread += weight * d * d;
      sums.change += step * step;
    }
    return sums;
  }

  const MovedObservations<T>& moved_;
  Observations<T> data_;  // the moved copy
  T* location_;
  Scratch<T> mean_;  // of the moved copy
  T* shape_;
  Threads threads_;
  ChiLaw<T> law_;
  SharedDistances<T> shared_distances_;
  Scratch<T> distances_, weights_;
  Scratch<T> sorted_;  // with the sort's work area
};

QlxStatus check_robust(const SSTask& task, u64 method) {
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  if (!at_least(task, task.nObservations, 1)) return QLX_SS_BAD_COUNT;
  const i64 p = read_integer(task, task.dimension), n = read_integer(task, task.nObservations);
  if (n - p <= p) return QLX_SS_BAD_COUNT;
  if (const QlxStatus status = check_data(task)) return status;
  if (!is_exactly_a_layout(read_integer(task, task.xStorage))) return QLX_SS_BAD_STORAGE;
  if (!task.rmean) return QLX_SS_NO_ROBUST_MEAN;
  if (!task.rcov) return QLX_SS_NO_ROBUST_COV;
  if (const QlxStatus status = check_matrix_storage(task, task.rcovStorage)) return status;
  return method & QLX_SS_METHOD_BIWEIGHT ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

template <class T>
QlxStatus robust_covariance(const SSTask& task, u64 method, Threads threads) {
  if (const QlxStatus status = check_robust(task, method)) return status;
  const Observations<T> data = observations<T>(task);
  const SymmetricMatrix<T> result = stored_matrix(reals<T>(task.rcov), data.p, task.rcovStorage);
  const bool packed = result.form != MatrixForm::kFull;
  const Scratch<T> unpacked = packed ? Scratch<T>(data.p * data.p) : Scratch<T>();
  const SymmetricMatrix<T> shape = {packed ? unpacked.get() : result.cells, data.p};
  if (!shape.cells) return QLX_SS_NO_MEMORY;

  const MovedObservations<T> moved(data, nullptr, OriginRule::kAll);
  if (!moved.ready()) return QLX_SS_NO_MEMORY;
  BiweightSearch<T> search(moved, reals<T>(task.rmean), shape.cells, threads);
  if (const QlxStatus status = search.run(read_parameters<T>(task, data.p, data.n))) return status;
  if (packed) result.fill(shape);
  return QLX_SS_OK;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSRobustCovariance(SSTask* task, SSEstimateMask, u64 method,
                                  const ThreadingTable* threading) {
  return stats::robust_covariance<double>(*task, method, Threads(threading));
}

QlxStatus _qlxsSSRobustCovariance(SSTask* task, SSEstimateMask, u64 method,
                                  const ThreadingTable* threading) {
  return stats::robust_covariance<float>(*task, method, Threads(threading));
}
