// Prints what each statistics routine gives on fixed data, in both precisions, on the core's own
// threading table: a digest where the two systems must agree bit for bit, and the values
// themselves where the results rest on the core's linear algebra (digest.h).
#include <gtest/gtest.h>

#include <cmath>

#include "digest/digest.h"
#include "stats/covariance/matrix.h"
#include "stats/reference/reference_sets.h"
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

template <class T>
QlxStatus compute_any(Task<T>& task, Routine routine, SSEstimateMask estimates, u64 method) {
  return for_type<T>(routine.for_float, routine.for_double)(task.get(), estimates, method,
                                                            core_threads());
}

// A call on the tests' own data is meant to succeed, so that the systems are compared on results;
// the kinds of data below compare whatever status they get.
template <class T>
QlxStatus compute(Task<T>& task, Routine routine, SSEstimateMask estimates, u64 method) {
  const QlxStatus status = compute_any(task, routine, estimates, method);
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

// The results of the given ids, each on a line of its own, within the figure of the other
// system's; with `values` false, the status alone.
template <class T>
void print_near(const std::string& name, const Figure& figure, QlxStatus status, Task<T>& task,
                std::initializer_list<std::pair<const char*, int>> ids, bool values = true) {
  print_exact(name + "-status", status, task, {});
  if (!values) return;
  for (const auto& [result, id] : ids)
    print_within(named<T>(name + "-" + result), figure, task[id]);
}

template <class T>
class Statistics : public testing::Test {};
TYPED_TEST_SUITE(Statistics, Reals);

// The count itself, which must be the same on both.
TEST(Statistics, ThreadCount) {
  std::printf("digest threads %d\n", int(core_threads()->max_threads()));
}

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};

// The covariance, correlation and cross-product matrices, in full storage.
template <class T>
void ask_matrices(Task<T>& task, i64 p) {
  for (const auto& [id, storage] : {std::pair{QLX_SS_ID_COV, QLX_SS_ID_COV_STORAGE},
                                    {QLX_SS_ID_COR, QLX_SS_ID_COR_STORAGE},
                                    {QLX_SS_ID_CP, QLX_SS_ID_CP_STORAGE}}) {
    task.add_result(id, p * p);
    task.set_integers(storage, {QLX_SS_MATRIX_FULL});
  }
}

// The matrices of power sums, whose cross products the core's BLAS adds up. A correlation with a
// variable whose variance is 0 divides what is left of a cross product by 0, an infinity or a NaN
// by how that rounds, and is compared only as not finite.
template <class T>
void print_cross_products(const std::string& name, const Figure& figure, QlxStatus status,
                          Task<T>& task, i64 p) {
  const std::vector<T>& covariance = task[QLX_SS_ID_COV];
  for (i64 i = 0; i < p; ++i) {
    for (i64 j = 0; j < p; ++j) {
      T& correlation = task[QLX_SS_ID_COR][i * p + j];
      const bool undefined = i != j && (covariance[i * p + i] == 0 || covariance[j * p + j] == 0);
      if (undefined && !std::isfinite(correlation)) correlation = NAN;
    }
  }
  print_near(name, figure, status, task,
             {{"cov", QLX_SS_ID_COV}, {"cor", QLX_SS_ID_COR}, {"cp", QLX_SS_ID_CP}});
}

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
      ask_matrices(task, p);
      const QlxStatus status = compute(task, kBasic, ~SSEstimateMask{0}, method);
      const std::string name = std::string("basic-") + (weighted ? "weighted-" : "") +
                               (method == QLX_SS_METHOD_RUNNING ? "running" : "power-sums");
      Digest moments;
      for (const int id : kMoments) moments.add_all(task[id]);
      moments.print(named<T>(name + "-moments"));
      if (method == QLX_SS_METHOD_RUNNING) {
        print_exact(name, status, task, {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP});
      } else {
        const Figure figure = {
            "power-sums",
            stated_on_page("README.md",
                           "at most {} ulps in the cross products of the power sums")[0]};
        print_cross_products(name, figure, status, task, p);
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

// How the routines below are called: `compute` on the tests' own data, where every call must
// succeed, and `compute_any` on the kinds of data, where a refusal is compared too.
template <class T>
using Call = QlxStatus (*)(Task<T>&, Routine, SSEstimateMask, u64);

constexpr Routine kDistances = {_qlxsSSMahDistance, _qlxdSSMahDistance};
constexpr Routine kOutliers = {_qlxsSSOutliersDetection, _qlxdSSOutliersDetection};
constexpr Routine kRobust = {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance};
constexpr Routine kPartial = {_qlxsSSPartialCovariance, _qlxdSSPartialCovariance};
constexpr Routine kParametrization = {_qlxsSSCorParametrization, _qlxdSSCorParametrization};
constexpr Routine kMissing = {_qlxsSSMissingValues, _qlxdSSMissingValues};

// The products go through the core's BLAS, and yet agree bit for bit.
template <class T>
void print_distances(const std::string& name, const Sample<T>& sample, Call<T> call) {
  Task<T> task(sample, kByObservation);
  DistanceRequest<T> request(task, sample.p, 0, sample.n, 0);
  Digest distances;
  distances.add(call(task, kDistances, 0, 0));
  distances.add_all(request.distances);
  distances.print(named<T>(name));
}

// The weights from either start, which must agree bit for bit.
template <class T>
void print_outliers(const std::string& name, const Sample<T>& sample, Call<T> call) {
  for (const T start : {T(QLX_SS_OUTLIER_START_MEDIAN), T(QLX_SS_OUTLIER_START_MAHALANOBIS)}) {
    Task<T> outliers(sample);
    outliers.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, sample.n);
    outliers.set_integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {3});
    outliers.set_reals(QLX_SS_ID_OUTLIER_PARAMS, {start, T(0.05), T(0.005)});
    print_exact(name + "-" + std::to_string(int(start)),
                call(outliers, kOutliers, 0, QLX_SS_METHOD_OUTLIERS), outliers,
                {QLX_SS_ID_OUTLIER_WEIGHTS});
  }
}

// After a failure the results hold intermediate values, which are compared too unless
// `after_failure` is false.
template <class T>
void print_robust(const std::string& name, const Figure& figure, const Sample<T>& sample,
                  Call<T> call, bool after_failure = true) {
  Task<T> robust(sample);
  robust.add_result(QLX_SS_ID_ROBUST_MEAN, sample.p);
  robust.add_result(QLX_SS_ID_ROBUST_COV, sample.p * sample.p);
  robust.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {kFull});
  robust.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {0});
  const QlxStatus status = call(robust, kRobust, 0, QLX_SS_METHOD_BIWEIGHT);
  print_near(name, figure, status, robust,
             {{"mean", QLX_SS_ID_ROBUST_MEAN}, {"cov", QLX_SS_ID_ROBUST_COV}},
             after_failure || status == QLX_SS_OK);
}

// The partial covariance and correlation of the variables whose index is 1 given those whose
// index is -1.
template <class T>
void print_partial(const std::string& name, const Figure& figure, const Sample<T>& sample,
                   const std::vector<T>& covariance, const std::vector<i64>& indices,
                   Call<T> call) {
  const i64 kept = std::ranges::count(indices, 1);
  Task<T> partial(sample);
  partial.set_reals(QLX_SS_ID_COV, covariance);
  partial.set_integers(QLX_SS_ID_COV_STORAGE, {kFull});
  partial.set_integers(QLX_SS_ID_PARTIAL_INDICES, indices);
  partial.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {kFull});
  partial.set_integers(QLX_SS_ID_PARTIAL_COR_STORAGE, {kFull});
  partial.add_result(QLX_SS_ID_PARTIAL_COV, kept * kept);
  partial.add_result(QLX_SS_ID_PARTIAL_COR, kept * kept);
  print_near(
      name, figure,
      call(partial, kPartial, QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR, QLX_SS_METHOD_DEFAULT),
      partial, {{"cov", QLX_SS_ID_PARTIAL_COV}, {"cor", QLX_SS_ID_PARTIAL_COR}});
}

template <class T>
void print_parametrization(const std::string& name, i64 p, const std::vector<T>& correlation,
                           Call<T> call) {
  const Figure figure = {"parametrization",
                         stated_on_page("README.md", "{} in `_qlxdSSCorParametrization`")[0]};
  Task<T> task(drawn<T>(p, 0));
  task.set_reals(QLX_SS_ID_COR, correlation);
  task.set_integers(QLX_SS_ID_COR_STORAGE, {kFull});
  task.add_result(QLX_SS_ID_PARAMETRIZED_COR, p * p);
  task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {kFull});
  print_near(name, figure, call(task, kParametrization, 0, QLX_SS_METHOD_SPECTRAL), task,
             {{"cor", QLX_SS_ID_PARAMETRIZED_COR}});
}

// Every fifth observation misses one value, marked as missing by a NaN with its sign set.
template <class T>
Sample<T> with_marks(Sample<T> sample) {
  for (i64 i = 0; i < sample.n; i += 5)
    sample(i, i / 5 % sample.p) = -std::numeric_limits<T>::quiet_NaN();
  return sample;
}

// The EM estimate and two imputations of the marked values. A NaN without the mark is an observed
// value, and not counted among the missing. After a failure, as print_robust.
template <class T>
void print_missing(const std::string& name, const Figure& figure, const Sample<T>& sample,
                   Call<T> call, bool after_failure = true) {
  Sample<T> marks = sample;
  for (T& value : marks.cells) value = std::isnan(value) && !std::signbit(value) ? 0 : value;
  Task<T> task(sample, kByObservation);
  ask_imputations(task, marks, 2, 3);
  const QlxStatus status = call(task, kMissing, 0, QLX_SS_METHOD_IMPUTATION);
  print_near(name, figure, status, task,
             {{"values", QLX_SS_ID_MISSING_VALUES}, {"estimates", QLX_SS_ID_MISSING_ESTIMATES}},
             after_failure || status == QLX_SS_OK);
}

// The pooled covariance and that of each of the groups, whose labels the observations take in
// turn, which use none of the linear algebra.
template <class T>
void print_pooled(const std::string& name, const Sample<T>& sample, i64 groups, Call<T> call) {
  Task<T> pooled(sample);
  ask_pooled(pooled, sample.p, sample.n, groups);
  print_exact(
      name,
      call(pooled, {_qlxsSSPooledCovariance, _qlxdSSPooledCovariance},
           QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, QLX_SS_METHOD_RUNNING),
      pooled,
      {QLX_SS_ID_GROUP_MEANS, QLX_SS_ID_GROUP_COV, QLX_SS_ID_POOLED_MEAN, QLX_SS_ID_POOLED_COV});
}

TYPED_TEST(Statistics, DistancesAndOutliers) {
  using T = TypeParam;
  const auto sample = with_outliers<T>(6, 5000);
  print_distances("distances", sample, compute<T>);
  print_outliers("outliers", sample, compute<T>);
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
  const Figure robust = {"robust", stated_on_page("README.md", "{} in the robust estimates")[0]};
  print_robust("robust", robust, sample, compute<T>);
  // And far from zero, moved by 10^9 (10^4 in float), where its sums lose only the data's rounding.
  auto far = with_outliers<T>(3, 200);
  for (T& value : far.cells) value += T(sizeof(T) == 4 ? 1e4 : 1e9);
  print_robust("robust-far", robust, far, compute<T>);

  // Of the 8 variables, 0, 3 and 7 are kept and 1, 4 and 6 given.
  const Figure partial = {"partial",
                          stated_on_page("README.md", "{} in the partial covariance")[0]};
  print_partial("partial", partial, sample, decaying(p).stored<T>(kFull),
                {1, -1, 0, 1, -1, 2, -1, 1}, compute<T>);

  // Labels 0, 1 and 2 in turn. At most 10 variables, so that each group is summed on one thread
  // and the results are those of every run.
  print_pooled("pooled", sample, 3, compute<T>);
}

// Matrices that are not correlation matrices, of orders from 2 to 40.
TYPED_TEST(Statistics, CorParametrization) {
  using T = TypeParam;
  for (const i64 p : {2, 9, 40}) {
    const Matrix input = Matrix::of(
        p, [](i64 i, i64 j) { return i == j ? 1 : 0.95 * double((i * j + i + j) % 11 - 5) / 5; });
    print_parametrization("parametrization-" + std::to_string(p), p, input.stored<T>(kFull),
                          compute<T>);
  }
}

// Observations that miss about a fifth of their values.
TYPED_TEST(Statistics, MissingValues) {
  using T = TypeParam;
  const Figure imputation = {
      "imputation", stated_on_page("README.md", "{} in the imputation's values and estimates")[0]};
  print_missing("missing", imputation, with_marks(drawn<T>(5, 2000)), compute<T>);
}

// The drawn data with `percent` % of the observations, spread evenly, moved 30 in every variable.
template <class T>
Sample<T> with_gross_outliers(i64 p, i64 n, int percent) {
  auto sample = drawn<T>(p, n);
  const i64 count = (percent * n + 50) / 100;
  for (i64 k = 0; k < count; ++k) {
    for (i64 j = 0; j < p; ++j) sample(k * n / count, j) += 30;
  }
  return sample;
}

// The shares of the observations that are gross outliers, in percent.
constexpr int kShares[] = {0, 5, 20, 40};

template <class T>
struct Kind {
  std::string name;
  Sample<T> sample;
  int share;              // of gross outliers, one of kShares
  bool constant = false;  // whether a variable is constant
};

// Data that the robust estimates and the detection of outliers are made for, and data that they
// must refuse or survive: each share of gross outliers, the fewest observations that outlier
// detection takes and many more, and beside 5 % of outliers a constant variable, or a NaN or an
// infinity among the observations.
template <class T>
std::vector<Kind<T>> kinds_of_data() {
  std::vector<Kind<T>> kinds;
  for (const i64 p : {3, 8}) {
    for (const i64 n : {5 * p + 1, i64(2000)}) {
      const std::string size = std::to_string(p) + "x" + std::to_string(n);
      for (const int share : kShares) {
        kinds.push_back(
            {size + "-gross-" + std::to_string(share), with_gross_outliers<T>(p, n, share), share});
      }
      Kind<T> constant = {size + "-constant", with_gross_outliers<T>(p, n, 5), 5, true};
      for (i64 i = 0; i < n; ++i) constant.sample(i, 1) = T(2.5);
      Kind<T> nan = {size + "-nan", with_gross_outliers<T>(p, n, 5), 5};
      nan.sample(n / 2 + 1, p - 1) = std::numeric_limits<T>::quiet_NaN();
      Kind<T> infinity = {size + "-infinity", with_gross_outliers<T>(p, n, 5), 5};
      infinity.sample(n / 3, 0) = std::numeric_limits<T>::infinity();
      kinds.insert(kinds.end(), {constant, nan, infinity});
    }
  }
  return kinds;
}

// The figure of a share of outliers, of those that a page states for each of kShares in turn.
Figure of_share(const std::string& name, const std::vector<double>& figures, int share) {
  const auto at = std::ranges::find(kShares, share) - std::begin(kShares);
  return {name + "-" + std::to_string(share), figures.at(at)};
}

// The variables 1, 4, 7, ... given, the others kept.
std::vector<i64> every_third_given(i64 p) {
  std::vector<i64> indices;
  for (i64 j = 0; j < p; ++j) indices.push_back(j % 3 == 1 ? -1 : 1);
  return indices;
}

// Each routine whose results rest on the core's linear algebra, and the detection of outliers, on
// every kind of data, held to the figures that README gives of them. The partial covariance and
// the parametrization take the data's matrices by the running method, which both systems give
// alike; the parametrization takes the correlations with 1 on the diagonal.
TYPED_TEST(Statistics, KindsOfData) {
  using T = TypeParam;
  const Figure cross_products = {
      "power-sums-kinds",
      stated_on_page("README.md", "in the cross products, of 2,000 observations, by up to {}")[0]};
  const Figure robust = {"robust-kinds",
                         stated_on_page("README.md", "in the robust estimates by up to {}")[0]};
  const std::vector<double> partial = stated_on_page(
      "README.md",
      "in the partial covariance, which cancels the given variables' share of the kept variables' "
      "covariance, by up to {}, {}, {} and {} ulps");
  const std::vector<double> imputation =
      stated_on_page("README.md", "in the imputation by up to {}, {}, {} and {} ulps");
  const Figure imputation_on_constant = {
      "imputation-constant",
      stated_on_page("README.md", "the imputation's differ by up to {} ulps")[0]};

  constexpr SSEstimateMask kMatrices = QLX_SS_MEAN | QLX_SS_COV | QLX_SS_COR | QLX_SS_CP;
  for (const auto& [kind, sample, share, constant] : kinds_of_data<T>()) {
    const i64 p = sample.p;
    Task<T> power_sums(sample), running(sample);
    for (Task<T>* task : {&power_sums, &running}) {
      task->add_result(QLX_SS_ID_MEAN, p);
      ask_matrices(*task, p);
    }
    print_cross_products("basic-power-sums-" + kind, cross_products,
                         compute_any(power_sums, kBasic, kMatrices, QLX_SS_METHOD_POWER_SUMS),
                         power_sums, p);
    print_exact("basic-running-" + kind,
                compute_any(running, kBasic, kMatrices, QLX_SS_METHOD_RUNNING), running,
                {QLX_SS_ID_MEAN, QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP});
    print_distances("distances-" + kind, sample, compute_any<T>);
    print_outliers("outliers-" + kind, sample, compute_any<T>);
    print_robust("robust-" + kind, robust, sample, compute_any<T>);
    print_partial("partial-" + kind, of_share("partial", partial, share), sample,
                  running[QLX_SS_ID_COV], every_third_given(p), compute_any<T>);
    std::vector<T> correlation = running[QLX_SS_ID_COR];
    for (i64 j = 0; j < p; ++j) correlation[j * p + j] = 1;
    print_parametrization("parametrization-" + kind, p, correlation, compute_any<T>);
    print_missing("missing-" + kind,
                  constant ? imputation_on_constant : of_share("imputation", imputation, share),
                  with_marks(sample), compute_any<T>);
  }
}

// Data far from zero, as times, positions and readings in fixed units are: 200 observations of 3
// variables, ten of them moved 6 in every variable, then moved by c and rounded, each value by one
// addition, which rounds alike on both systems.
template <class T>
Sample<T> moved_by(double c) {
  auto sample = drawn<T>(3, 200);
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j < sample.p; ++j)
      sample(i, j) = T(double(sample(i, j)) + (i % 20 == 7 ? 6 : 0) + c);
  }
  return sample;
}

// The moves of data, and the sizes of a weight among ones, that each precision is compared at.
template <class T>
std::vector<double> moves() {
  return sizeof(T) == 4 ? std::vector{10.0, 1e2, 1e3, 1e4} : std::vector{1e3, 1e5, 1e7, 1e9};
}
template <class T>
std::vector<double> heavy_weights() {
  return sizeof(T) == 4 ? std::vector{1e2, 1e4, 1e8, 1e12} : std::vector{1e4, 1e8, 1e16, 1e30};
}
template <class T>
constexpr double kLastComparedProducts = sizeof(T) == 4 ? 1e4 : 1e8;

// 50 observations of 3 variables with weights of 1 but one, the first or the one in the middle.
template <class T>
Sample<T> one_heavy(double weight, i64 heavy) {
  auto sample = drawn<T>(3, 50);
  sample.weights.assign(sample.n, 1);
  sample.weights[heavy] = T(weight);
  return sample;
}

// The routines that sum products about the data's origin, on data moved far from it, whatever
// status each gets: the pooled and group covariance, the robust estimates and the imputation. What
// a failure leaves in the results is what is left of sums that cancelled, and only its status is
// compared.
TYPED_TEST(Statistics, FarFromZero) {
  using T = TypeParam;
  const Figure robust = {"robust", stated_on_page("README.md", "{} in the robust estimates")[0]};
  const Figure imputation = {
      "imputation-moved",
      stated_on_page(
          "README.md",
          "imputed values and estimates of the DLL differ from Linux's by up to {} ulps")[0]};
  for (const double c : moves<T>()) {
    const std::string moved = "moved-" + std::to_string(int(std::log10(c)));
    const auto sample = moved_by<T>(c);
    print_pooled(moved + "-pooled", sample, 2, compute_any<T>);
    print_robust(moved + "-robust", robust, sample, compute_any<T>, false);
    print_missing(moved + "-missing", imputation, with_marks(sample), compute_any<T>, false);
  }
}

// One weight far above the others, first or in the middle of the data, through the weighted basic
// estimates by each method that makes a pass and through the group covariance. The power sums'
// products, through the core's BLAS, are compared up to the weight at which the heavy
// observation's square hides the spread of the others: beyond it what is left is rounding, which
// the two systems' linear algebra does differently, and a variance may come out negative on
// one and positive on the other.
TYPED_TEST(Statistics, OneHeavyWeight) {
  using T = TypeParam;
  const Figure cross_products = {
      "power-sums-heavy",
      stated_on_page(
          "README.md",
          "the power sums' cross products of the DLL differ from Linux's by up to {} ulps")[0]};
  constexpr SSEstimateMask kAsked =
      QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2 | QLX_SS_COV | QLX_SS_COR | QLX_SS_CP;
  for (const double weight : heavy_weights<T>()) {
    for (const i64 heavy : {0, 25}) {
      const std::string name =
          "heavy-" + std::to_string(int(std::log10(weight))) + "-at-" + std::to_string(heavy);
      const auto sample = one_heavy<T>(weight, heavy);
      for (const u64 method : {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS}) {
        Task<T> task(sample, kByObservation);
        for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
          task.add_result(id, sample.p);
        ask_matrices(task, sample.p);
        const QlxStatus status = compute_any(task, kBasic, kAsked, method);
        if (method == QLX_SS_METHOD_RUNNING) {
          print_exact(name + "-running", status, task,
                      {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2, QLX_SS_ID_COV,
                       QLX_SS_ID_COR, QLX_SS_ID_CP});
        } else {
          print_exact(name + "-power-sums-moments", status, task,
                      {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2});
          if (weight <= kLastComparedProducts<T>)
            print_cross_products(name + "-power-sums", cross_products, status, task, sample.p);
        }
      }
      print_pooled(name + "-pooled", sample, 2, compute_any<T>);
    }
  }
}

// Weights that users bring, each with its own name: x = 1, 2, 3, 4 with a light weight first or
// last; importance weights that spread over as many binades as exp(-L u) of u uniform does, formed
// exactly from powers of two; and one weight of 1e300 (float 1e30) among 49 ones, first, in the
// middle and last.
template <class T>
std::vector<std::pair<std::string, Sample<T>>> weights_users_bring() {
  std::vector<std::pair<std::string, Sample<T>>> kinds;
  const T light = T(sizeof(T) == 4 ? 1e-20 : 1e-160);
  for (const bool last : {false, true}) {
    std::vector<T> weights = {1, 1, 1};
    weights.insert(last ? weights.end() : weights.begin(), light);
    kinds.push_back({last ? "light-last" : "light-first", Sample<T>::of({1, 2, 3, 4}, weights)});
  }
  const std::vector<double> spreads =
      sizeof(T) == 4 ? std::vector{30.0, 60.0, 80.0} : std::vector{350.0, 500.0, 700.0};
  for (const double spread : spreads) {
    auto sample = drawn<T>(3, 1000);
    std::mt19937 engine{unsigned(spread)};
    const i64 binades = i64(spread / 0.6931471805599453);
    for (i64 i = 0; i < sample.n; ++i) {
      const double fraction = (engine() + 0.5) / 0x1p32;
      sample.weights.push_back(T(std::ldexp(1 + fraction, -i64(engine() % (binades + 1)) - 1)));
    }
    sample.weights[sample.n / 2] = 1;
    kinds.push_back({"importance-" + std::to_string(int(spread)), sample});
  }
  for (const i64 heavy : {0, 25, 49}) {
    auto sample = drawn<T>(3, 50);
    sample.weights.assign(sample.n, 1);
    sample.weights[heavy] = T(sizeof(T) == 4 ? 1e30 : 1e300);
    kinds.push_back({"huge-at-" + std::to_string(heavy), sample});
  }
  return kinds;
}

const char* method_name(u64 method) {
  return method == QLX_SS_METHOD_RUNNING      ? "running"
         : method == QLX_SS_METHOD_POWER_SUMS ? "power-sums"
                                              : "given-mean";
}

// The basic estimates by each method that makes a pass, `GIVEN_MEAN` about the mean that `RUNNING`
// found, in one call or, where `chunk_counts` asks, in as many chunks of a task that carries the
// accumulated weights; each row digests every call's status and the results. Only the moments are
// compared where the cross products pass through the core's BLAS.
template <class T>
void print_each_method(const std::string& name, const Sample<T>& sample,
                       const std::vector<i64>& chunk_counts, Call<T> call) {
  constexpr SSEstimateMask kAsked =
      QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2 | QLX_SS_COV | QLX_SS_COR | QLX_SS_CP;
  const bool chunked = chunk_counts.size() > 1;
  std::vector<T> running_mean;
  for (const u64 method :
       {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_GIVEN_MEAN}) {
    for (const i64 chunks : chunk_counts) {
      Task<T> task(sample, kByObservation);
      for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
        task.add_result(id, sample.p);
      ask_matrices(task, sample.p);
      if (chunked) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      if (method == QLX_SS_METHOD_GIVEN_MEAN) task.set_reals(QLX_SS_ID_MEAN, running_mean);
      Digest digest;
      for (i64 c = 0; c < chunks; ++c) {
        task.set_data(sample.part(c * sample.n / chunks, (c + 1) * sample.n / chunks),
                      kByObservation);
        digest.add(call(task, kBasic, kAsked, method));
      }
      const bool running = method == QLX_SS_METHOD_RUNNING;
      if (running && chunks == 1) running_mean = task[QLX_SS_ID_MEAN];
      for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
        digest.add_all(task[id]);
      if (chunked) digest.add_all(task[QLX_SS_ID_ACCUM_WEIGHTS]);
      if (running) {
        for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP}) digest.add_all(task[id]);
      }
      digest.print(named<T>(name + "-" + method_name(method) +
                            (chunked ? "-in-" + std::to_string(chunks) : "")));
    }
  }
}

// The weighted median and the weighted mean absolute deviation of each variable.
template <class T>
void print_weighted_order(const std::string& name, const Sample<T>& sample) {
  Task<T> median(sample, kByObservation);
  median.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {1});
  median.set_reals(QLX_SS_ID_QUANT_ORDERS, {T(0.5)});
  median.add_result(QLX_SS_ID_QUANTS, sample.p);
  print_exact(name + "-weighted-median",
              compute_any(median, {_qlxsSSWMedian, _qlxdSSWMedian}, 0, 0), median,
              {QLX_SS_ID_QUANTS});
  Task<T> deviation(sample, kByObservation);
  deviation.add_result(QLX_SS_ID_MEAN_ABS_DEV, sample.p);
  print_exact(
      name + "-mean-deviation",
      compute_any(deviation, {_qlxsSSMAD, _qlxdSSMAD}, QLX_SS_MEAN_ABS_DEV, QLX_SS_METHOD_DEFAULT),
      deviation, {QLX_SS_ID_MEAN_ABS_DEV});
}

// Every weighted routine on the weights that users bring, whatever status each gets.
TYPED_TEST(Statistics, WeightsUsersBring) {
  using T = TypeParam;
  for (const auto& [kind, sample] : weights_users_bring<T>()) {
    const std::string name = "weights-" + kind;
    print_each_method(name, sample, {1, 4}, compute_any<T>);
    print_weighted_order(name, sample);
    print_pooled(name + "-pooled", sample, 2, compute_any<T>);
    print_outliers(name + "-outliers", sample, compute_any<T>);
  }
}

// NIST's set as the type holds its decimals.
template <class T>
Sample<T> of_decimals(const std::vector<std::string>& decimals) {
  std::vector<T> values;
  for (const std::string& decimal : decimals) {
    values.push_back(T(sizeof(T) == 4 ? std::strtof(decimal.c_str(), nullptr)
                                      : std::strtod(decimal.c_str(), nullptr)));
  }
  return Sample<T>::of(values);
}

// Three correlated variables of sums of twelve uniform numbers less 6, nearly normal, moved by c,
// each value by one addition.
template <class T>
Sample<T> correlated_moved_by(double c) {
  std::mt19937 engine(1000);
  const auto normal = [&] {
    double sum = -6;
    for (int k = 0; k < 12; ++k) sum += (engine() + 0.5) / 0x1p32;
    return sum;
  };
  Sample<T> sample = {3, 1000, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    double before = 0;
    for (i64 j = 0; j < sample.p; ++j) {
      before = 0.8 * before + 0.6 * normal();
      sample.cells.push_back(T(before + c));
    }
  }
  return sample;
}

// Data given far from zero: NIST's NumAcc3 and NumAcc4, whose variance is 0.01; the three values
// 10000001 to 10000003 of NumAcc1, exact in float; correlated normal variables moved by 10^4 to
// 10^8 (float 10 to 10^4); and, for the robust covariance, the first group of SmLs08, 201 values
// near 10^12 (float 10^6), beside the same values reversed as a second variable.
TYPED_TEST(Statistics, GivenFarFromZero) {
  using T = TypeParam;
  for (const char* set : {"NumAcc1", "NumAcc3", "NumAcc4"})
    print_each_method(std::string("far-") + set, of_decimals<T>(reference_set(set).values), {1},
                      compute<T>);
  const std::vector<double> moves =
      sizeof(T) == 4 ? std::vector{10.0, 1e2, 1e3, 1e4} : std::vector{1e4, 1e6, 1e8};
  for (const double c : moves) {
    print_each_method("far-correlated-" + std::to_string(int(std::log10(c))),
                      correlated_moved_by<T>(c), {1}, compute<T>);
  }
  const Figure robust = {"robust", stated_on_page("README.md", "{} in the robust estimates")[0]};
  std::vector<std::string> group = grouped_set("SmLs08").groups[0];
  if (sizeof(T) == 4) {
    for (std::string& value : group) value.erase(1, 6);  // 10^6 + 0.4 in place of 10^12 + 0.4
  }
  const Sample<T> one = of_decimals<T>(group);
  Sample<T> two = {2, one.n, {}, {}};
  for (i64 i = 0; i < one.n; ++i)
    two.cells.insert(two.cells.end(), {one.cells[i], one.cells[one.n - 1 - i]});
  print_robust("far-smls08-robust", robust, two, compute_any<T>);
}

}  // namespace
}  // namespace zeb::test
