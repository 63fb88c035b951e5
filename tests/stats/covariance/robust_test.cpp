// The robust covariance, and the constants of its weight function.
#include <algorithm>

#include "stats/covariance/biweight.h"
#include "stats/covariance/matrix.h"
#include "stats/reference/far_groups.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

using stats::ChiLaw;

constexpr Routine kRobust = {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance};

template <class T>
void prepare(Task<T>& task, i64 p, std::vector<T> parameters = {}, i64 form = kFull) {
  task.add_result(QLX_SS_ID_ROBUST_MEAN, p);
  task.add_result(QLX_SS_ID_ROBUST_COV, form == kFull ? p * p : p * (p + 1) / 2);
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {form});
  task.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {std::ssize(parameters)});
  if (!parameters.empty()) task.set_reals(QLX_SS_ID_ROBUST_PARAMS, parameters);
}

template <class T>
Normal estimate(const Sample<T>& sample, std::vector<T> parameters = {}, i64 layout = kByVariable,
                int thread_count = 1) {
  Task<T> task(sample, layout, thread_count > 1);
  prepare(task, sample.p, parameters);
  EXPECT_EQ(task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT, thread_count), QLX_SS_OK);
  const auto &mean = task[QLX_SS_ID_ROBUST_MEAN], &cov = task[QLX_SS_ID_ROBUST_COV];
  return {{mean.begin(), mean.end()}, {sample.p, {cov.begin(), cov.end()}}};
}

void expect_alike(const Normal& actual, const Normal& expected, double tolerance) {
  expect_near(actual.mean, expected.mean, tolerance);
  expect_near(actual.covariance.cells, expected.covariance.cells, 4 * tolerance);  // variances to 4
}

// Every fifth observation, moved about `distance` across the main axis of the data.
template <class T>
Sample<T> contaminated(Sample<T> sample, T distance) {
  for (i64 i = 0; i < sample.n; i += 5) {
    for (i64 j = 0; j < sample.p; ++j) sample(i, j) += j % 2 ? -distance : distance;
  }
  return sample;
}

template <class T>
class Robust : public testing::Test {};
TYPED_TEST_SUITE(Robust, Reals);

// The values come from numerical integration against the chi-square density.
TYPED_TEST(Robust, BiweightConstants) {
  using T = TypeParam;
  const ChiLaw<T> three(3);
  EXPECT_NEAR(stats::robust_expected_rho<T>(three, {0, 4}), 1.0996, 1e-4);
  EXPECT_NEAR(stats::robust_expected_rho<T>(three, {2, 0}), 1.1988, 1e-4);
  EXPECT_NEAR(stats::robust_expected_rho<T>(three, {1.5, 2}), 1.3638, 1e-4);
  EXPECT_NEAR(stats::hard_rejection_radius(ChiLaw<T>(1), T(0.45)), 1.1750, 1e-4);

  const struct {
    i64 p;
    double breakdown, M, c;
  } cases[] = {{5, 0.4875, 0.806, 3.723},
               {2, 0.49, 3.717, 0},    // no biweight reaches this breakdown point
               {30, 0.35, 7.727, 0}};  // hard rejection exceeds it
  for (const auto& [p, breakdown, M, c] : cases) {
    const auto biweight = stats::robust_constants(ChiLaw<T>(p), T(breakdown), T(0.001));
    EXPECT_NEAR(biweight.M, M, 1e-3) << p;
    EXPECT_NEAR(biweight.c, c, 1e-3) << p;
  }
}

// The outliers push the median distance up, and with it the whole covariance by a factor.
TYPED_TEST(Robust, StaysPutUnderContamination) {
  using T = TypeParam;
  for (const i64 p : {1, 2, 5}) {
    SCOPED_TRACE(p);
    const Sample<T> clean = normal_sample<T>(p, 5000);
    const Normal truth = Normal::example(p);
    expect_alike(estimate(clean), truth, 0.1);

    const Normal moderate = estimate(contaminated<T>(clean, 20));
    const Float80 inflation = __qlxdChi2ICDF(p, 0.5 / 0.8) / __qlxdChi2ICDF(p, 0.5);
    const auto inflated = [&](i64 i, i64 j) { return inflation * truth.covariance(i, j); };
    expect_alike(moderate, {truth.mean, Matrix::of(p, inflated)}, 0.12);
    // However far they are, even if their distances overflow.
    expect_alike(estimate(contaminated(clean, std::numeric_limits<T>::max() / 1e6f)), moderate,
                 0.01);
  }
}

// Of 160 observations every fifth is moved, as regular steps through the data would take every
// observation of the origin's sample from those: the origin still lies among the others, and far
// outliers leave the estimate where near ones do.
TYPED_TEST(Robust, OutliersAtEveryFifthObservationLeaveTheOriginAmongTheRest) {
  using T = TypeParam;
  for (const i64 p : {1, 2, 5}) {
    SCOPED_TRACE(p);
    const Sample<T> clean = normal_sample<T>(p, 160);
    const Normal moderate = estimate(contaminated<T>(clean, 20));
    expect_alike(estimate(contaminated(clean, std::numeric_limits<T>::max() / 1e6f)), moderate,
                 0.01);
  }
}

// The estimate is the weighted mean and scatter under the weights that it gives itself.
TYPED_TEST(Robust, SolvesItsOwnEquations) {
  using T = TypeParam;
  constexpr i64 p = 5, n = 200, h = 103;
  constexpr Float80 M = 0.806, c = 3.723, kMedianDistance = 2.108;
  const Sample<T> sample = contaminated<T>(normal_sample<T>(p, n), 3);
  const Normal result = estimate<T>(sample, {1, 0, 1e-5, 100});

  Vector d(n), weights;
  for (i64 i = 0; i < n; ++i) {
    Normal rest = result;
    for (i64 j = 0; j < p; ++j) d[i] = std::hypot(d[i], rest.observe(j, sample(i, j)));
  }
  Vector sorted = d;
  std::ranges::sort(sorted);
  Float80 spread = 0;
  for (Float80 distance : d) {
    distance *= kMedianDistance / sorted[h - 1];
    const Float80 u = std::clamp((distance - M) / c, 0.0L, 1.0L);
    spread += weights.emplace_back((1 - u * u) * (1 - u * u)) * distance * distance;
  }
  const Moments moments(sample, [&](i64 i) { return weights[i]; });
  expect_alike(result, {moments.mean, moments.scatter_over(spread / p)}, 1e-3);
}

// The outliers are ordinary in each variable alone, so only the rotated start can see them.
TYPED_TEST(Robust, WithoutIterationsGivesThePlainMomentsOfTheInliers) {
  using T = TypeParam;
  Sample<T> sample = {2, 66, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    const double along = std::cos(i * 0.7), across = i % 11 == 0 ? 0.5 : 0.02 * std::sin(i * 0.7);
    sample.cells.insert(sample.cells.end(), {T(along + across), T(8 * (along - across))});
  }
  const Moments inliers(sample, [](i64 i) { return i % 11 != 0; });
  expect_alike(estimate<T>(sample, {1, 0, 0, 0.7}), {inliers.mean, inliers.scatter_over(60)},
               100 * kEpsilon<T>);
}

TYPED_TEST(Robust, ThreadsLayoutsAndFormsAgree) {
  using T = TypeParam;
  const Sample<T> sample = contaminated<T>(normal_sample<T>(6, 2003), 10);
  const std::vector<T> parameters = {0.4, 0.01, 1e-20, 4};
  const Normal serial = estimate(sample, parameters);
  for (const int thread_count : {1, 4, 7})
    expect_alike(estimate(sample, parameters, kByObservation, thread_count), serial,
                 500 * kEpsilon<T>);
  for (const i64 form : {kLower, kUpper}) {
    Task<T> task(sample);
    prepare(task, 6, parameters, form);
    ASSERT_EQ(task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT), QLX_SS_OK);
    EXPECT_EQ(task[QLX_SS_ID_ROBUST_COV], serial.covariance.stored<T>(form));
  }
}

// Each block of distances, pair and variable comes out the same whoever takes it. At 80,000
// observations each thread's share of the distances is cut in two blocks.
TYPED_TEST(Robust, ItemsDealtToAnyThreadGiveTheSameBits) {
  expect_the_same_bits_however_dealt<TypeParam>(
      contaminated<TypeParam>(normal_sample<TypeParam>(8, 80'000), 6), kRobust,
      QLX_SS_METHOD_BIWEIGHT, [](auto& task) { prepare(task, 8); },
      {QLX_SS_ID_ROBUST_MEAN, QLX_SS_ID_ROBUST_COV});
}

// The means of data far from zero, against those of the same data moved exactly near 0, in units of
// ε c for data at c: the page's figure, and the largest error that a call is found to give.
struct MeansFarFromZero {
  double stated;
  double worst = 0;

  static MeansFarFromZero of(bool in_float) {
    const std::vector<double> stated = stated_on_page(
        "docs/statistics.md",
        "the covariance came out the same, bit for bit, as that of the same data moved exactly "
        "near 0, and the means within {} ε c (in float {} ε c) of theirs");
    return {stated[in_float]};
  }

  template <class T>
  void expect_alike(Normal far, const Normal& near, Float80 c) {
    EXPECT_EQ(far.covariance.cells, near.covariance.cells);
    const Float80 unit = kEpsilon<T> * c;
    for (Float80& mean : far.mean) mean -= c;
    expect_near(far.mean, near.mean, stated * unit);
    for (size_t j = 0; j < far.mean.size(); ++j)
      worst = std::max(worst, double(fabsl(far.mean[j] - near.mean[j]) / unit));
  }

  void expect_stated_by_the_run() const {
    EXPECT_GT(worst, stated / 2) << "the page's figure for the means is not the run's";
  }
};

// Data far from zero lose no more than their own rounding: the search takes them less an origin
// that lies among them, so that data moved by c give what the same data moved exactly near 0 give
// but for the rounding of the means at c. Taken as they are, their distances and scales lost the
// digits by which c exceeds the spread.
TYPED_TEST(Robust, DataFarFromZeroGiveWhatTheyGiveMovedExactlyNearZero) {
  using T = TypeParam;
  MeansFarFromZero means = MeansFarFromZero::of(kIsFloat<T>);
  const Sample<T> centred = contaminated<T>(normal_sample<T>(3, 200), 6);
  for (const double c :
       kIsFloat<T> ? std::vector{10.0, 1e2, 1e3, 1e4} : std::vector{1e3, 1e6, 1e9, 1e12}) {
    Sample<T> far = centred, near = centred;
    for (size_t k = 0; k < centred.cells.size(); ++k) {
      far.cells[k] = T(centred.cells[k] + c);
      near.cells[k] = T(far.cells[k] - Float80(c));  // exactly
    }
    for (const i64 layout : kLayouts) {
      for (const int thread_count : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "moved by " << c << ", layout " << layout << ", "
                                        << thread_count << " threads");
        means.expect_alike<T>(estimate(far, {}, layout, thread_count),
                              estimate(near, {}, layout, thread_count), c);
      }
    }
  }
  means.expect_stated_by_the_run();
}

// NIST's groups near 10^12, whose spread a double holds to 3 or 4 digits, give what the same
// doubles moved exactly near 0 give. Taken as they were, SmLs08's first group beside itself
// reversed gave a covariance of 0.0146 where it is 0.0284.
TEST(Robust, NistGroupsNearTenToTheTwelveGiveWhatTheyGiveNearZero) {
  MeansFarFromZero means = MeansFarFromZero::of(false);
  for (const auto& [name, far] : far_groups()) {
    const Sample<double> near = near_zero(far);
    for (const i64 layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << name << ", layout " << layout);
      means.expect_alike<double>(estimate(far, {}, layout), estimate(near, {}, layout),
                                 kGroupsCentre);
    }
  }
  means.expect_stated_by_the_run();
}

// The origin lies among the inliers wherever the outliers lie in the data: the same observations,
// three tenths of them far away, give the same estimates but for their rounding whether the
// outliers come first, among the others or last. An origin taken from the first observations alone
// lay among those outliers, and the inliers' values less it kept only the digits by which the
// outliers lie further away than the spread.
TYPED_TEST(Robust, TheOriginLiesAmongTheInliersWhereverTheOutliersLie) {
  using T = TypeParam;
  Sample<T> spread = normal_sample<T>(3, 500);
  const auto is_outlier = [](i64 i) { return i % 10 < 3; };
  for (i64 i = 0; i < spread.n; ++i) {
    for (i64 j = 0; j < spread.p; ++j) spread(i, j) += is_outlier(i) ? T(1e6) : T(0);
  }
  const auto reordered = [&](bool outliers_first) {
    Sample<T> sample = {spread.p, spread.n, {}, {}};
    for (const bool outliers : {outliers_first, !outliers_first}) {
      for (i64 i = 0; i < spread.n; ++i) {
        if (is_outlier(i) != outliers) continue;
        for (i64 j = 0; j < spread.p; ++j) sample.cells.push_back(spread(i, j));
      }
    }
    return sample;
  };
  const Normal expected = estimate(spread);
  const Float80 largest = std::ranges::max(expected.covariance.cells, {}, fabsl);
  for (const bool outliers_first : {true, false}) {
    SCOPED_TRACE(outliers_first ? "outliers first" : "outliers last");
    const Normal actual = estimate(reordered(outliers_first));
    expect_near(actual.mean, expected.mean, 1000 * kEpsilon<T>);
    expect_near(actual.covariance.cells, expected.covariance.cells, 1000 * kEpsilon<T> * largest);
  }
}

// q variables of normal data, and then a variable that `extra(i, sample)` gives for observation i.
template <class T>
Sample<T> with_variable(const Sample<T>& sample, auto extra) {
  Sample<T> wider = {sample.p + 1, sample.n, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j < sample.p; ++j) wider.cells.push_back(sample(i, j));
    wider.cells.push_back(T(extra(i, sample)));
  }
  return wider;
}

// A constant variable, or a copy of another, deviates from its mean by exactly 0, or exactly as
// its original does, so that the repair of the singular covariance moves no distance along it. The
// other variables' block is that of data spanning all p dimensions, and so comes out smaller by the
// guide's factors.
TYPED_TEST(Robust, AConstantOrCopiedVariableLeavesTheOthersSmallerByTheGuidesFactor) {
  using T = TypeParam;
  const std::vector<double> factors = stated_on_page(
      "docs/statistics.md",
      "by a factor of {} with one other variable, {} with two, {} to {} with three, {} to {} with "
      "five and {} with eight");
  const struct {
    i64 others;
    double least, most;
  } cases[] = {{1, factors[0], factors[0]},
               {2, factors[1], factors[1]},
               {3, factors[2], factors[3]},
               {5, factors[4], factors[5]},
               {8, factors[6], factors[6]}};
  for (const auto& [q, least, most] : cases) {
    SCOPED_TRACE(testing::Message() << q << " other variables");
    const Sample<T> sample = normal_sample<T>(q, 2000);
    const Normal alone = estimate(sample);
    const Normal constant = estimate(with_variable(sample, [](i64, auto&) { return 2.5; }));
    for (i64 j = 0; j <= q; ++j) {
      EXPECT_EQ(constant.covariance(q, j), 0) << j;
      EXPECT_EQ(constant.covariance(j, q), 0) << j;
    }
    for (i64 j = 0; j < q; ++j) {
      const Float80 factor = constant.covariance(j, j) / alone.covariance(j, j);
      EXPECT_GE(factor, least - 0.005) << j;
      EXPECT_LE(factor, most + 0.005) << j;
    }
  }

  // The running covariance takes a pair's product as (c d_j) d_k, which rounds by which of the two
  // is the copy: its covariance with a third variable is its original's to within that rounding.
  for (const i64 n : {777, 1999, 2000}) {
    const Sample<T> sample = normal_sample<T>(2, n);
    const Normal copied = estimate(with_variable(sample, [](i64 i, auto& x) { return x(i, 0); }));
    for (i64 j = 0; j < 3; ++j) {
      const Float80 scale = std::sqrt(copied.covariance(0, 0) * copied.covariance(j, j));
      EXPECT_NEAR(copied.covariance(2, j), copied.covariance(0, j), 4 * kEpsilon<T> * scale)
          << n << " observations, " << j;
    }
  }
}

// Integers of which more than half are 1: the start's scale of that variable is 0, so that the
// start keeps the observations that it keeps with a constant in its place, but the iterations
// weigh its spread as any other's.
TYPED_TEST(Robust, AVariableMostlyTiedAtItsMedianHasNoPartInTheStart) {
  using T = TypeParam;
  const auto tied = [](i64 i, auto&) { return i % 5 == 0 ? 0 : i % 5 == 1 ? 2 : 1; };
  const Sample<T> sample = contaminated<T>(normal_sample<T>(2, 2000), 10);
  const std::vector<T> only_the_start = {0.5, 0.001, 0.001, 0};
  const Normal constant =
      estimate(with_variable(sample, [](i64, auto&) { return 1; }), only_the_start);
  const Normal beside = estimate(with_variable(sample, tied), only_the_start);
  for (i64 j = 0; j < 2; ++j) {
    EXPECT_EQ(beside.mean[j], constant.mean[j]);
    for (i64 k = 0; k < 2; ++k) EXPECT_EQ(beside.covariance(j, k), constant.covariance(j, k));
  }
  EXPECT_GT(estimate(with_variable(sample, tied)).covariance(2, 2), 0);

  Sample<T> all_tied = {3, 200, {}, {}};
  for (i64 k = 0; k < 600; ++k) all_tied.cells.push_back(T(tied(k * 7 % 200 + k / 200, sample)));
  Task<T> task(all_tied);
  prepare(task, 3);
  EXPECT_EQ(task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT), QLX_SS_TOO_FEW_INLIERS);
}

// q variables of normal data with a constant one put in at `place`.
template <class T>
Sample<T> with_constant_at(const Sample<T>& sample, i64 place) {
  Sample<T> wider = {sample.p + 1, sample.n, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j <= sample.p; ++j)
      wider.cells.push_back(j == place ? T(2.5) : sample(i, j - (j > place)));
  }
  return wider;
}

// A constant variable's pairs with the others are exactly 0, so that its axis is its own, which its
// scale of 0 makes 0: it adds nothing to the start's distances, wherever it stands. A part of the
// others that the eigen-solver's rounding left in that axis would come out of its standardization
// as a whole coordinate more, one of rounding, which moves with the variable's place.
TYPED_TEST(Robust, TheStartIsTheSameWhereverAConstantVariableStands) {
  using T = TypeParam;
  const std::vector<T> only_the_start = {0.5, 0.001, 0.001, 0};
  for (const i64 q : {2, 7, 12}) {
    const Sample<T> sample = contaminated<T>(normal_sample<T>(q, 2000), 10);
    const Normal last = estimate(with_constant_at(sample, q), only_the_start);
    for (const i64 place : {i64{0}, q / 2}) {
      SCOPED_TRACE(testing::Message() << q << " other variables, the constant at " << place);
      const Normal moved = estimate(with_constant_at(sample, place), only_the_start);
      const auto at = [&](i64 j) { return j + (j >= place); };
      for (i64 j = 0; j < q; ++j) {
        EXPECT_EQ(moved.mean[at(j)], last.mean[j]) << j;
        for (i64 k = 0; k < q; ++k)
          EXPECT_EQ(moved.covariance(at(j), at(k)), last.covariance(j, k)) << j << ", " << k;
      }
    }
  }
}

TYPED_TEST(Robust, OddParameters) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  const Sample<T> sample = normal_sample<T>(4, 40);
  const auto result = [&](std::vector<T> parameters) {
    return estimate(sample, parameters).covariance.cells;
  };
  const Vector usual = result({});
  EXPECT_EQ(result({0.1, 0.1, 0.1}), usual);
  EXPECT_EQ(result({NAN, NAN, NAN, NAN}), usual);
  EXPECT_EQ(result({0.6, 1, 0, -1}), usual);
  EXPECT_EQ(result({INFINITY, 1e-30, -1, 1e30}), usual);

  // One iteration runs even if the square of the accuracy is out of range.
  const Vector once = result({1, 0, 0, 1});
  EXPECT_NE(once, result({1, 0, 0, 0}));
  EXPECT_EQ(result({1, 0, Limits::min(), 1}), once);
  EXPECT_EQ(result({1, 0, Limits::max(), 9}), once);
  for (const T breakdown : {T{0}, T{-1}, -Limits::infinity()})
    EXPECT_GT(result({breakdown, 0, 0, 9})[0], 0);
}

// The start's medians would rank a NaN by its sign bit, and its sums, like the moments, would take
// in an infinity or a NaN even at weight 0. Such data are refused before anything is written.
TYPED_TEST(Robust, DataThatAreNotAllFiniteAreRefused) {
  using T = TypeParam;
  constexpr i64 p = 3, n = 2003;
  const Sample<T> clean = contaminated<T>(normal_sample<T>(p, n), 10);
  const struct {
    i64 observation, variable;
    T value;
  } cases[] = {{0, 0, NAN}, {n - 1, p - 1, -NAN}, {1000, 1, INFINITY}, {5, 0, -INFINITY}};
  for (const auto& [observation, variable, value] : cases) {
    for (int variant = 0; variant < 8; ++variant) {
      SCOPED_TRACE(testing::Message() << value << " at " << observation << ", variant " << variant);
      Sample<T> sample = clean;
      sample(observation, variable) = value;
      Task<T> task(sample, kLayouts[variant & 1]);
      prepare<T>(task, p, {0.4, 0.01, 0.001, T(variant & 2 ? 0 : 100)},
                 variant & 4 ? kFull : kLower);
      EXPECT_EQ(task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT, variant & 4 ? 4 : 1),
                QLX_SS_TOO_FEW_INLIERS);
      for (const int result : {QLX_SS_ID_ROBUST_MEAN, QLX_SS_ID_ROBUST_COV}) {
        EXPECT_EQ(std::ranges::count(task[result], T{kUntouched}), std::ssize(task[result]));
      }
    }
  }
}

// Loops of the caller's table that a quantile call makes, told apart from the others by their
// body, which a plain quantile call shows first. Each item of such a loop is one variable's median.
template <class T>
struct CountedMedians {
  static inline ThreadingBody quantile_body = nullptr;
  static inline i64 medians = 0;

  static void parallel_for(i64 count, i64 threads, void* context, ThreadingBody body) {
    if (!quantile_body) quantile_body = body;
    if (body == quantile_body) medians += count;
    test::threads(1)->parallel_for(count, threads, context, body);
  }

  static i64 of(SSCompute* compute, Task<T>& task, u64 method) {
    ThreadingTable table = *threads(1);
    table.parallel_for = parallel_for;
    if (!quantile_body) {
      Task<T> median_task(Sample<T>::of({3, 1, 2}));
      median_task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {1});
      median_task.set_reals(QLX_SS_ID_QUANT_ORDERS, {0.5});
      median_task.add_result(QLX_SS_ID_QUANTS, 1);
      EXPECT_EQ(for_type<T>(_qlxsSSQuantiles, _qlxdSSQuantiles)(median_task.get(), QLX_SS_QUANTS,
                                                                QLX_SS_METHOD_DEFAULT, &table),
                QLX_SS_OK);
    }
    medians = 0;
    EXPECT_EQ(compute(task.get(), 0, method, &table), QLX_SS_OK);
    return medians;
  }
};

// Two for each variable and two for each of the p(p - 1)/2 pairs' sums and differences, two for
// each axis of the rotated data, and one of the distances. The iterations take none.
TYPED_TEST(Robust, TheStartTakesTwoMediansForEachPairOfVariablesOrAxis) {
  using T = TypeParam;
  for (const i64 p : {1, 2, 3, 5, 8}) {
    for (const T iterations : {T{0}, T{100}}) {
      const Sample<T> sample = contaminated<T>(normal_sample<T>(p, 300), 10);
      Task<T> task(sample, p % 2 ? kByVariable : kByObservation);
      prepare<T>(task, p, {0.5, 0.001, 0.001, iterations});
      const SSCompute* robust = for_type<T>(kRobust.for_float, kRobust.for_double);
      EXPECT_EQ(CountedMedians<T>::of(robust, task, QLX_SS_METHOD_BIWEIGHT), 2 * p * p + 2 * p + 1)
          << p << " variables";
    }
  }
}

TEST(Robust, Statuses) {
  const auto sample = normal_sample<double>(2, 5);
  const auto complete = [](Task<double>& task) { prepare(task, 2, {}, kLower); };
  const auto call = [](Task<double>& task) {
    return task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT);
  };
  expect_statuses(
      sample, complete, call,
      data_faults_and({
          {with_integer<QLX_SS_ID_COUNT, 4>, QLX_SS_BAD_COUNT},
          {with_integer<QLX_SS_ID_DATA_STORAGE, kByVariable | kByObservation>, QLX_SS_BAD_STORAGE},
          {without<&SSTask::rmean>, QLX_SS_NO_ROBUST_MEAN},
          {without<&SSTask::rcov>, QLX_SS_NO_ROBUST_COV},
          {without<&SSTask::rcovStorage>, QLX_SS_NO_STORAGE},
          {with_integer<QLX_SS_ID_ROBUST_COV_STORAGE, 3>, QLX_SS_BAD_STORAGE},
          {without<&SSTask::rcovParamN>, QLX_SS_OK},
          {[](auto& task) {
             task.set_data(Sample<double>::of({4, 4, 4, 4, 9}));
           },
           QLX_SS_TOO_FEW_INLIERS},
          {[](auto& task) {
             prepare<double>(task, 2, {1, 1 - 1e-9, 0, 1});
           },
           QLX_SS_TOO_FEW_INLIERS},
          {[](auto& task) { task[QLX_SS_ID_DATA][3] = NAN; }, QLX_SS_TOO_FEW_INLIERS},
          // Only the middle value keeps a weight.
          {[](auto& task) {
             task.set_data(Sample<double>::of({-3, -2, 0.01, 2, 3}));
             prepare<double>(task, 1, {1, 0.9, 0, 1});
           },
           QLX_SS_TOO_FEW_INLIERS},
      }));

  Task<double> task(sample);
  prepare<double>(task, 2, {1, 0, 0, 1}, kLower);
  EXPECT_EQ(task.compute(kRobust, 0, 0x7), QLX_SS_BAD_METHOD);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] { return call(task); });
}

}  // namespace
}  // namespace zeb::test
