// Prints what each statistics routine gives on fixed data, in both precisions, on the core's own
// threading table: a digest where the two systems must agree bit for bit, and the values
// themselves where the results rest on the core's linear algebra (digest.h).
#include <gtest/gtest.h>

#include <cmath>

#include "digest/digest.h"
#include "stats/covariance/matrix.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

// Skewed and correlated data, with means of the size of the spread, made by arithmetic alone: each
// operation rounds alike on both systems, as the C library's functions, and so the standard
// distributions, need not.
template <class T>
Sample<T> drawn(i64 p, i64 n, bool weighted = false) {
  std::mt19937 engine(p + n);
  const auto uniform = [&] { return (engine() + 0.5) / 0x1p32; };
  const auto skewed = [&] { return 3 * uniform() * uniform(); };
  Sample<T> sample = {p, n, {}, {}};
  for (i64 i = 0; i < n; ++i) {
    const double common = skewed();
    for (i64 j = 0; j < p; ++j) sample.cells.push_back(T(skewed() + common * (j % 3 - 1) / 2));
    if (weighted) sample.weights.push_back(i % 7 == 3 ? 0 : T(2 * uniform()));
  }
  return sample;
}

// The core's threading table shares sums out among its threads, so the results depend on how many
// there are; the two systems are compared at the same count.
const ThreadingTable* core_threads() { return zeb_core_threading_table(); }

// Every call is meant to succeed, so that the systems are compared on results.
template <class T>
QlxStatus compute(Task<T>& task, Routine routine, SSEstimateMask estimates, u64 method) {
  const QlxStatus status = for_type<T>(routine.for_float, routine.for_double)(
      task.get(), estimates, method, core_threads());
  EXPECT_EQ(status, QLX_SS_OK);
  return status;
}

template <class T>
std::string named(const std::string& name) {
  return (sizeof(T) == 4 ? "s" : "d") + name;
}

template <class T>
void print_exact(const std::string& name, QlxStatus status, Task<T>& task,
                 std::initializer_list<int> ids) {
  Digest digest;
  digest.add(status);
  for (const int id : ids) digest.add_all(task[id]);
  digest.print(named<T>(name));
}

// The results of the given ids, each on a line of its own, within `ulps` of the other system's.
template <class T>
void print_near(const std::string& name, double ulps, QlxStatus status, Task<T>& task,
                std::initializer_list<std::pair<const char*, int>> ids) {
  print_exact(name + "-status", status, task, {});
  for (const auto& [result, id] : ids) print_within(named<T>(name + "-" + result), ulps, task[id]);
}

template <class T>
class Statistics : public testing::Test {};
TYPED_TEST_SUITE(Statistics, Reals);

// The count itself, which must be the same on both.
TEST(Statistics, ThreadCount) {
  std::printf("digest threads %d\n", int(core_threads()->max_threads()));
}

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};

// Every estimate by each method that makes a pass, with and without weights, by variable and by
// observation. Power sums add the cross products up by the core's BLAS; the running kernel, and
// the moments by either method, use none of it.
TYPED_TEST(Statistics, Basic) {
  using T = TypeParam;
  constexpr int kMoments[] = {QLX_SS_ID_MEAN,         QLX_SS_ID_RAW2,        QLX_SS_ID_RAW3,
                              QLX_SS_ID_RAW4,         QLX_SS_ID_CENTRAL2,    QLX_SS_ID_CENTRAL3,
                              QLX_SS_ID_CENTRAL4,     QLX_SS_ID_KURTOSIS,    QLX_SS_ID_SKEWNESS,
                              QLX_SS_ID_VARIATION,    QLX_SS_ID_SUM,         QLX_SS_ID_RAW2_SUM,
                              QLX_SS_ID_RAW3_SUM,     QLX_SS_ID_RAW4_SUM,    QLX_SS_ID_CENTRAL2_SUM,
                              QLX_SS_ID_CENTRAL3_SUM, QLX_SS_ID_CENTRAL4_SUM};
  constexpr i64 p = 5;
  for (const bool weighted : {false, true}) {
    const auto sample = drawn<T>(p, 20000, weighted);
    for (const u64 method : {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_RUNNING}) {
      Task<T> task(sample, weighted ? kByObservation : kByVariable);
      for (const int id : kMoments) task.add_result(id, p);
      for (const auto& [id, storage] : {std::pair{QLX_SS_ID_COV, QLX_SS_ID_COV_STORAGE},
                                        {QLX_SS_ID_COR, QLX_SS_ID_COR_STORAGE},
                                        {QLX_SS_ID_CP, QLX_SS_ID_CP_STORAGE}}) {
        task.add_result(id, p * p);
        task.set_integers(storage, {QLX_SS_MATRIX_FULL});
      }
      const QlxStatus status = compute(task, kBasic, ~SSEstimateMask{0}, method);
      const std::string name = std::string("basic-") + (weighted ? "weighted-" : "") +
                               (method == QLX_SS_METHOD_RUNNING ? "running" : "power-sums");
      Digest moments;
      for (const int id : kMoments) moments.add_all(task[id]);
      moments.print(named<T>(name + "-moments"));
      if (method == QLX_SS_METHOD_RUNNING) {
        print_exact(name, status, task, {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP});
      } else {
        const double ulps = stated_on_page(
            "README.md", "at most {} ulps in the cross products of the power sums")[0];
        print_near(name, ulps, status, task,
                   {{"cov", QLX_SS_ID_COV}, {"cor", QLX_SS_ID_COR}, {"cp", QLX_SS_ID_CP}});
      }
    }
  }
}

// Quantiles, order statistics, the sort, extremes, the weighted median, absolute deviations and
// streaming quantiles, none of which uses the linear algebra.
TYPED_TEST(Statistics, OrderStatistics) {
  using T = TypeParam;
  constexpr i64 p = 4, n = 12000;
  const auto sample = drawn<T>(p, n, true);
  const std::vector<T> orders = {0, T(0.1), T(0.5), T(0.9), 1};
  const auto task_asking_quantiles = [&](int orders_id, int count_id, int result_id) {
    auto task = std::make_unique<Task<T>>(sample, kByObservation);
    task->set_integers(count_id, {i64(orders.size())});
    task->set_reals(orders_id, orders);
    task->add_result(result_id, i64(orders.size()) * p);
    return task;
  };

  auto quantiles =
      task_asking_quantiles(QLX_SS_ID_QUANT_ORDERS, QLX_SS_ID_QUANT_ORDER_COUNT, QLX_SS_ID_QUANTS);
  quantiles->add_result(QLX_SS_ID_ORDER_STATS, p * n);
  quantiles->set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {kByVariable});
  print_exact("quantiles",
              compute(*quantiles, {_qlxsSSQuantiles, _qlxdSSQuantiles},
                      QLX_SS_QUANTS | QLX_SS_ORDER_STATS, QLX_SS_METHOD_DEFAULT),
              *quantiles, {QLX_SS_ID_QUANTS, QLX_SS_ID_ORDER_STATS});

  auto median =
      task_asking_quantiles(QLX_SS_ID_QUANT_ORDERS, QLX_SS_ID_QUANT_ORDER_COUNT, QLX_SS_ID_QUANTS);
  print_exact("weighted-median", compute(*median, {_qlxsSSWMedian, _qlxdSSWMedian}, 0, 0), *median,
              {QLX_SS_ID_QUANTS});

  Task<T> task(sample, kByObservation);
  task.add_result(QLX_SS_ID_SORTED, p * n);
  task.set_integers(QLX_SS_ID_SORTED_STORAGE, {kByObservation});
  print_exact("sort", compute(task, {_qlxsSSSort, _qlxdSSSort}, 0, QLX_SS_METHOD_RADIX_SORT), task,
              {QLX_SS_ID_SORTED});
  task.add_result(QLX_SS_ID_MIN, p);
  task.add_result(QLX_SS_ID_MAX, p);
  print_exact(
      "minmax",
      compute(task, {_qlxsSSMinmax, _qlxdSSMinmax}, QLX_SS_MIN | QLX_SS_MAX, QLX_SS_METHOD_DEFAULT),
      task, {QLX_SS_ID_MIN, QLX_SS_ID_MAX});
  task.add_result(QLX_SS_ID_MEDIAN_ABS_DEV, p);
  task.add_result(QLX_SS_ID_MEAN_ABS_DEV, p);
  print_exact("absolute-deviations",
              compute(task, {_qlxsSSMAD, _qlxdSSMAD}, QLX_SS_MEDIAN_ABS_DEV | QLX_SS_MEAN_ABS_DEV,
                      QLX_SS_METHOD_DEFAULT),
              task, {QLX_SS_ID_MEDIAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV});

  auto streaming = task_asking_quantiles(QLX_SS_ID_STREAM_ORDERS, QLX_SS_ID_STREAM_ORDER_COUNT,
                                         QLX_SS_ID_STREAM_QUANTS);
  streaming->set_integers(QLX_SS_ID_STREAM_PARAM_COUNT, {1});
  streaming->set_reals(QLX_SS_ID_STREAM_PARAMS, {T(0.001)});
  print_exact("stream-quantiles",
              compute(*streaming, {_qlxsSSStreamQuantiles, _qlxdSSStreamQuantiles}, 0,
                      QLX_SS_METHOD_STREAM_ANSWER),
              *streaming, {QLX_SS_ID_STREAM_QUANTS});
}

// The drawn data, with every seventh observation moved 30 along the first variable.
template <class T>
Sample<T> with_outliers(i64 p, i64 n) {
  auto sample = drawn<T>(p, n);
  for (i64 i = 0; i < n; i += 7) sample(i, 0) += 30;
  return sample;
}

TYPED_TEST(Statistics, DistancesAndOutliers) {
  using T = TypeParam;
  constexpr i64 p = 6, n = 5000;
  const auto sample = with_outliers<T>(p, n);
  Task<T> task(sample, kByObservation);
  DistanceRequest<T> request(task, p, 0, n, 0);
  // The products go through the core's BLAS, and yet agree bit for bit.
  Digest distances;
  distances.add(compute(task, {_qlxsSSMahDistance, _qlxdSSMahDistance}, 0, 0));
  distances.add_all(request.distances);
  distances.print(named<T>("distances"));

  for (const T start : {T(QLX_SS_OUTLIER_START_MEDIAN), T(QLX_SS_OUTLIER_START_MAHALANOBIS)}) {
    Task<T> outliers(sample);
    outliers.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, n);
    outliers.set_integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {3});
    outliers.set_reals(QLX_SS_ID_OUTLIER_PARAMS, {start, T(0.05), T(0.005)});
    print_exact("outliers-" + std::to_string(int(start)),
                compute(outliers, {_qlxsSSOutliersDetection, _qlxdSSOutliersDetection}, 0,
                        QLX_SS_METHOD_OUTLIERS),
                outliers, {QLX_SS_ID_OUTLIER_WEIGHTS});
  }
}

// Deviations 1, 2, 1, ... and correlations 0.6^|i - j|.
Matrix decaying(i64 p) {
  return Matrix::of(p, [](i64 i, i64 j) {
    double correlation = 1;
    for (i64 k = 0; k < std::abs(i - j); ++k) correlation *= 0.6;
    return (1 + i % 2) * (1 + j % 2) * correlation;
  });
}

TYPED_TEST(Statistics, Covariances) {
  using T = TypeParam;
  constexpr i64 p = 8;
  const auto sample = with_outliers<T>(p, 3000);

  Task<T> robust(sample);
  robust.add_result(QLX_SS_ID_ROBUST_MEAN, p);
  robust.add_result(QLX_SS_ID_ROBUST_COV, p * p);
  robust.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {kFull});
  robust.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {0});
  print_near("robust", stated_on_page("README.md", "{} in the robust estimates")[0],
             compute(robust, {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance}, 0,
                     QLX_SS_METHOD_BIWEIGHT),
             robust, {{"mean", QLX_SS_ID_ROBUST_MEAN}, {"cov", QLX_SS_ID_ROBUST_COV}});

  // Of the 8 variables, 0, 3 and 7 are kept and 1, 4 and 6 given.
  Task<T> partial(sample);
  partial.set_reals(QLX_SS_ID_COV, decaying(p).stored<T>(kFull));
  partial.set_integers(QLX_SS_ID_COV_STORAGE, {kFull});
  partial.set_integers(QLX_SS_ID_PARTIAL_INDICES, {1, -1, 0, 1, -1, 2, -1, 1});
  partial.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {kFull});
  partial.set_integers(QLX_SS_ID_PARTIAL_COR_STORAGE, {kFull});
  partial.add_result(QLX_SS_ID_PARTIAL_COV, 9);
  partial.add_result(QLX_SS_ID_PARTIAL_COR, 9);
  print_near("partial", stated_on_page("README.md", "{} in the partial covariance")[0],
             compute(partial, {_qlxsSSPartialCovariance, _qlxdSSPartialCovariance},
                     QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR, QLX_SS_METHOD_DEFAULT),
             partial, {{"cov", QLX_SS_ID_PARTIAL_COV}, {"cor", QLX_SS_ID_PARTIAL_COR}});

  // Labels 0, 1 and 2 in turn. At most 10 variables, so that each group is summed on one thread
  // and the results are those of every run.
  Task<T> pooled(sample);
  std::vector<i64> labels;
  for (i64 i = 0; i < sample.n; ++i) labels.push_back(i % 3);
  pooled.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  pooled.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 1, 1});
  pooled.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {kFull});
  pooled.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {kFull});
  pooled.add_result(QLX_SS_ID_GROUP_MEANS, 3 * p);
  pooled.add_result(QLX_SS_ID_GROUP_COV, 3 * p * p);
  pooled.add_result(QLX_SS_ID_POOLED_MEAN, p);
  pooled.add_result(QLX_SS_ID_POOLED_COV, p * p);
  print_exact(
      "pooled",
      compute(pooled, {_qlxsSSPooledCovariance, _qlxdSSPooledCovariance},
              QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, QLX_SS_METHOD_RUNNING),
      pooled,
      {QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_MEAN, QLX_SS_ID_POOLED_COV});
}

// Matrices that are not correlation matrices, of orders from 2 to 40.
TYPED_TEST(Statistics, CorParametrization) {
  using T = TypeParam;
  for (const i64 p : {2, 9, 40}) {
    Task<T> task(drawn<T>(p, 0));
    const Matrix input = Matrix::of(
        p, [](i64 i, i64 j) { return i == j ? 1 : 0.95 * double((i * j + i + j) % 11 - 5) / 5; });
    task.set_reals(QLX_SS_ID_COR, input.stored<T>(kFull));
    task.set_integers(QLX_SS_ID_COR_STORAGE, {kFull});
    task.add_result(QLX_SS_ID_PARAMETRIZED_COR, p * p);
    task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {kFull});
    print_near("parametrization-" + std::to_string(p),
               stated_on_page("README.md", "{} in `_qlxdSSCorParametrization`")[0],
               compute(task, {_qlxsSSCorParametrization, _qlxdSSCorParametrization}, 0,
                       QLX_SS_METHOD_SPECTRAL),
               task, {{"cor", QLX_SS_ID_PARAMETRIZED_COR}});
  }
}

// The EM estimate and two imputations of observations that miss about a fifth of their values.
TYPED_TEST(Statistics, MissingValues) {
  using T = TypeParam;
  constexpr i64 p = 5, n = 2000;
  auto sample = drawn<T>(p, n);
  for (i64 i = 0; i < n; i += 5) sample(i, i / 5 % p) = -std::numeric_limits<T>::quiet_NaN();
  Task<T> task(sample, kByObservation);
  ask_imputations(task, sample, 2, 3);
  print_near(
      "missing", stated_on_page("README.md", "{} in the imputation's values and estimates")[0],
      compute(task, {_qlxsSSMissingValues, _qlxdSSMissingValues}, 0, QLX_SS_METHOD_IMPUTATION),
      task, {{"values", QLX_SS_ID_MISSING_VALUES}, {"estimates", QLX_SS_ID_MISSING_ESTIMATES}});
}

}  // namespace
}  // namespace zeb::test
