// Data given far from zero, against the exact values of those very numbers: the running method's
// mean and variance of NIST's univariate sets as doubles, float variances of integers near the
// top of the float range, and the covariances by the running method and about a given mean of
// correlated data moved far away, in one call, in uneven chunks and on several threads.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "stats/exact_sums.h"
#include "stats/fixture.h"
#include "stats/origin.h"
#include "stats/reference/reference_sets.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr Routine kRobust = {_qlxsSSRobustCovariance, _qlxdSSRobustCovariance};
constexpr Routine kOutliers = {_qlxsSSOutliersDetection, _qlxdSSOutliersDetection};
constexpr Routine kPooled = {_qlxsSSPooledCovariance, _qlxdSSPooledCovariance};
constexpr u64 kRunning = QLX_SS_METHOD_RUNNING, kGivenMean = QLX_SS_METHOD_GIVEN_MEAN;

template <class T>
constexpr double kEpsilon = std::numeric_limits<T>::epsilon();

// The mean and the variance of one variable's values, exactly, each about its first value.
struct ExactMoments {
  double mean, variance;
};

template <class T>
ExactMoments exact_moments(const std::vector<T>& values) {
  ExactCovariance sums(values[0], values[0]);
  for (const T x : values) sums.add(1, x, x);
  return {sums.mean_of_x(), sums.covariance()};
}

// The running method's mean and variance of one variable, with the observations cut before each
// of `cuts` into calls on a task that goes on.
template <class T>
std::pair<T, T> running_mean_and_variance(const std::vector<T>& values, std::vector<i64> cuts,
                                          int threads) {
  const Sample<T> sample = Sample<T>::of(values);
  Task<T> task(sample);
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2}) task.add_result(id, 1);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  cuts.push_back(sample.n);
  i64 first = 0;
  for (const i64 end : cuts) {
    task.set_data(sample.part(first, end));
    EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_CENTRAL2, kRunning, threads), QLX_SS_OK);
    first = end;
  }
  return {task[QLX_SS_ID_MEAN][0], task[QLX_SS_ID_CENTRAL2][0]};
}

struct NamedSet {
  std::string name;
  std::vector<double> values;
};

std::vector<NamedSet> univariate_sets() {
  std::vector<NamedSet> sets;
  const auto add = [&](const std::string& name, const std::vector<std::string>& decimals) {
    std::vector<double> values;
    for (const std::string& value : decimals) values.push_back(std::strtod(value.c_str(), nullptr));
    sets.push_back({name, values});
  };
  for (const ReferenceSet& set : reference_sets()) add(set.name, set.values);
  for (const GroupedSet& set : grouped_sets()) add(set.name, set.values());
  return sets;
}

// NIST's univariate sets, and its analysis-of-variance sets as one variable each, as doubles. The
// values as doubles are what the routine is given, and their own moments the answer: the
// mean within 10 ε of them and the variance within 10^-14, in one call, in three uneven chunks and
// on up to 16 threads, where the data lie as far as 10^12 from zero beside a spread of 0.1. The
// running mean rounds at each of its steps, at the size of the mean about the origin: of the 5000
// digits of PiDigits, about an origin of a whole digit, it loses 8 ε. What
// the variance loses is what the running steps lose on data near zero: 8 ε of NumAcc2, and of the
// SmLs sets' 18009 values 27 ε near 1.4 and 12 ε near 10^12.
TEST(FarFromZero, RunningKeepsTheMomentsOfNistsUnivariateSets) {
  for (const auto& [name, values] : univariate_sets()) {
    const ExactMoments exact = exact_moments(values);
    const i64 n = i64(values.size());
    for (const std::vector<i64>& cuts : {std::vector<i64>{}, {n / 3, n / 2 + 1}}) {
      for (const int threads : {1, 16}) {
        SCOPED_TRACE(testing::Message() << name << " in " << cuts.size() + 1 << " chunks on up to "
                                        << threads << " threads");
        const auto [mean, variance] = running_mean_and_variance(values, cuts, threads);
        EXPECT_LE(std::abs(mean - exact.mean), 10 * kEpsilon<double> * std::abs(exact.mean));
        EXPECT_LE(std::abs(variance - exact.variance), 1e-14 * exact.variance);
      }
    }
  }
}

// Three floats c + 2, c + 3, c + 1 near 2^24, whose float steps are 1, have a variance of 1
// exactly, in any order, in one call or cut anywhere: their differences from the origin are exact.
TEST(FarFromZero, FloatVarianceOfThreeIntegersNearTheTopIsOne) {
  std::mt19937_64 engine(86);
  std::uniform_int_distribution<int> moved(1 << 20, (1 << 24) - 4);
  std::vector<int> shifts = {10'000'000};
  for (int k = 0; k < 200; ++k) shifts.push_back(moved(engine));
  for (const int c : shifts) {
    std::vector<float> values = {float(c + 2), float(c + 3), float(c + 1)};
    std::shuffle(values.begin(), values.end(), engine);
    for (const std::vector<i64>& cuts : {std::vector<i64>{}, {1}, {2}, {1, 2}}) {
      for (const int threads : {1, 16}) {
        const auto [mean, variance] = running_mean_and_variance(values, cuts, threads);
        ASSERT_EQ(variance, 1) << c << " in " << cuts.size() + 1 << " chunks";
        EXPECT_EQ(mean, float(c + 2));
      }
    }
  }
}

// Small integers moved near 2^24 in float, 64 variables of 2048 observations each, so that the
// pass takes up to 16 threads: their variances lie as near the exact ones as those of the same
// integers near 0, which float sums of 2048 terms round by some ε, in one call and in chunks.
TEST(FarFromZero, FloatVariancesOfMovedIntegersOnThreadsAndInChunks) {
  constexpr i64 kP = 64, kN = 2048;
  std::mt19937_64 engine(2027);
  std::uniform_int_distribution<int> moved(1 << 22, (1 << 24) - 16), small(-5, 5);
  Sample<float> far = {kP, kN, std::vector<float>(kP * kN), {}}, near = far;
  std::vector<int> shifts(kP);
  for (int& c : shifts) c = moved(engine);
  for (i64 i = 0; i < kN; ++i) {
    for (i64 j = 0; j < kP; ++j) {
      const int k = small(engine);
      far(i, j) = float(shifts[j] + k);
      near(i, j) = float(k);
    }
  }
  const auto variances = [&](const Sample<float>& sample, const std::vector<i64>& cuts,
                             int threads) {
    Task<float> task(sample);
    for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
      task.add_result(id, kP);
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
    i64 first = 0;
    for (const i64 end : cuts) {
      task.set_data(sample.part(first, end));
      EXPECT_EQ(task.compute(kBasic, QLX_SS_CENTRAL2, kRunning, threads), QLX_SS_OK);
      first = end;
    }
    return task[QLX_SS_ID_CENTRAL2];
  };
  for (const std::vector<i64>& cuts : {std::vector<i64>{kN}, {5, kN / 3, kN}}) {
    for (const int threads : {1, 2, 5, 16}) {
      SCOPED_TRACE(testing::Message()
                   << cuts.size() << " chunks on up to " << threads << " threads");
      const std::vector<float> moved_variances = variances(far, cuts, threads),
                               near_variances = variances(near, cuts, threads);
      for (i64 j = 0; j < kP; ++j) {
        const double exact = exact_moments(near.variable(j)).variance;
        const double near_error = std::abs(near_variances[j] - exact);
        EXPECT_LE(std::abs(moved_variances[j] - exact),
                  2 * near_error + 4 * kEpsilon<float> * exact)
            << j;
      }
    }
  }
}

// Three correlated normal variables of n observations, moved by c, as T holds them.
// How far cross products about given centres of n observations may lie from the exact ones: 4 √n
// ε of the size of their terms. The core's linear algebra adds the products of the deviations, as
// OpenBLAS does in blocks and the DLL's plain loops one after another.
template <class T>
double products_bound(ExactCovariance& pair, i64 n) {
  return 4 * kEpsilon<T> * std::sqrt(double(n)) * pair.size_of_products_about_centres();
}

template <class T>
Sample<T> correlated(double c, i64 n = 1000) {
  std::mt19937_64 engine(1000);
  std::normal_distribution<double> normal;
  Sample<T> sample = {3, n, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    const double u = normal(engine), v = normal(engine), w = normal(engine);
    for (const double z : {u, 0.7 * u + 0.7 * v, 0.3 * v - 0.5 * u + 0.1 * w})
      sample.cells.push_back(T(c + z));
  }
  return sample;
}

template <class T>
class FarFromZeroCovariance : public testing::Test {};
using Reals = testing::Types<float, double>;
TYPED_TEST_SUITE(FarFromZeroCovariance, Reals);

template <class T>
std::vector<double> moved_by() {
  if constexpr (std::is_same_v<T, float>) return {10, 1e2, 1e3, 1e4};
  return {1e4, 1e6, 1e8};
}

// The covariance of the running method, in one call and in chunks, within 8 ε of the exact one,
// in units of the deviations of the two variables: as near as that of the same data near zero,
// whose float sums of 1000 terms lose 6 ε.
TYPED_TEST(FarFromZeroCovariance, RunningKeepsTheCovariance) {
  using T = TypeParam;
  for (const double c : moved_by<T>()) {
    const Sample<T> sample = correlated<T>(c);
    for (const i64 layout : kLayouts) {
      for (const std::vector<i64>& cuts : {std::vector<i64>{}, {1, 333, 700}}) {
        SCOPED_TRACE(testing::Message() << "moved by " << c << ", layout " << layout << ", "
                                        << cuts.size() + 1 << " chunks");
        Task<T> task(sample, layout);
        task.add_result(QLX_SS_ID_COV, 9);
        task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
        task.add_result(QLX_SS_ID_MEAN, 3);
        task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
        std::vector<i64> ends = cuts;
        ends.push_back(sample.n);
        i64 first = 0;
        for (const i64 end : ends) {
          task.set_data(sample.part(first, end), layout);
          ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kRunning), QLX_SS_OK);
          first = end;
        }
        double variances[3];
        for (i64 j = 0; j < 3; ++j) variances[j] = exact_moments(sample.variable(j)).variance;
        for (i64 j = 0; j < 3; ++j) {
          for (i64 k = 0; k < 3; ++k) {
            ExactCovariance pair(sample(0, j), sample(0, k));
            for (i64 i = 0; i < sample.n; ++i) pair.add(1, sample(i, j), sample(i, k));
            const double scale = std::sqrt(variances[j] * variances[k]);
            EXPECT_LE(std::abs(task[QLX_SS_ID_COV][j * 3 + k] - pair.covariance()),
                      8 * kEpsilon<T> * scale)
                << j << ", " << k;
          }
        }
      }
    }
  }
}

// About a given mean g the covariance is Σ x yᵀ - W g gᵀ over W - W₂/W: about the mean as T holds
// it, about a g a deviation away, and with g changed between chunks, where the last call's g
// counts. Within products_bound() of the exact value, in units of the size of its terms, Σ (x -
// g)(y - g)ᵀ and g Σ (x - g)ᵀ: those of a g that is not the mean can be far larger than the
// covariance.
TYPED_TEST(FarFromZeroCovariance, GivenMeanGivesTheExactCrossProducts) {
  using T = TypeParam;
  for (const double c : moved_by<T>()) {
    const Sample<T> sample = correlated<T>(c);
    std::vector<T> means;
    for (i64 j = 0; j < 3; ++j) means.push_back(T(exact_moments(sample.variable(j)).mean));
    const auto moved = [&](double by) {
      std::vector<T> g = means;
      for (i64 j = 0; j < 3; ++j) g[j] = T(g[j] + by * (j + 1));
      return g;
    };
    const struct {
      const char* name;
      std::vector<i64> cuts;
      std::vector<std::vector<T>> means;  // for each chunk
    } cases[] = {
        {"the mean", {}, {means}},
        {"a g a deviation away", {}, {moved(1)}},
        {"the mean in chunks", {300, 301, 800}, {means, means, means, means}},
        {"g changed between chunks", {300, 301, 800}, {moved(0.5), moved(-2), means, moved(1)}}};
    for (const i64 layout : kLayouts) {
      for (const auto& [name, cuts, given] : cases) {
        SCOPED_TRACE(testing::Message()
                     << "moved by " << c << ", layout " << layout << ", " << name);
        Task<T> task(sample, layout);
        task.add_result(QLX_SS_ID_COV, 9);
        task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
        task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
        std::vector<i64> ends = cuts;
        ends.push_back(sample.n);
        i64 first = 0;
        for (size_t chunk = 0; chunk < ends.size(); ++chunk) {
          task.set_reals(QLX_SS_ID_MEAN, given[chunk]);
          task.set_data(sample.part(first, ends[chunk]), layout);
          ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kGivenMean), QLX_SS_OK);
          first = ends[chunk];
        }
        const std::vector<T>& g = given.back();
        for (i64 j = 0; j < 3; ++j) {
          for (i64 k = 0; k < 3; ++k) {
            ExactCovariance pair(g[j], g[k]);
            for (i64 i = 0; i < sample.n; ++i) pair.add(1, sample(i, j), sample(i, k));
            const double exact = pair.products_about_centres();
            EXPECT_LE(std::abs(task[QLX_SS_ID_COV][j * 3 + k] - exact),
                      products_bound<T>(pair, sample.n))
                << j << ", " << k << ": " << exact;
          }
        }
      }
    }
  }
}

// On up to 8 threads, each of which sums the deviations of its share, and with weights of 1 to 5:
// within products_bound() of the exact value too.
TEST(FarFromZero, GivenMeanGivesTheExactCrossProductsOnThreadsWithWeights) {
  for (const double c : {1e4, 1e8}) {
    auto sample = correlated<double>(c, 20'000);
    for (const bool weighted : {false, true}) {
      sample.weights.clear();
      for (i64 i = 0; weighted && i < sample.n; ++i) sample.weights.push_back(double(1 + i % 5));
      std::vector<double> g;
      for (i64 j = 0; j < 3; ++j) {
        ExactCovariance own(sample(0, j), sample(0, j));
        for (i64 i = 0; i < sample.n; ++i) own.add(sample.weight(i), sample(i, j), sample(i, j));
        g.push_back(own.mean_of_x());
      }
      for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "moved by " << c << (weighted ? ", weighted" : "")
                                        << ", on up to " << threads << " threads");
        Task<double> task(sample, kByObservation);
        task.add_result(QLX_SS_ID_COV, 9);
        task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
        task.set_reals(QLX_SS_ID_MEAN, g);
        ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kGivenMean, threads), QLX_SS_OK);
        for (i64 j = 0; j < 3; ++j) {
          for (i64 k = 0; k < 3; ++k) {
            ExactCovariance pair(g[j], g[k]);
            for (i64 i = 0; i < sample.n; ++i)
              pair.add(sample.weight(i), sample(i, j), sample(i, k));
            EXPECT_LE(std::abs(task[QLX_SS_ID_COV][j * 3 + k] - pair.products_about_centres()),
                      products_bound<double>(pair, sample.n))
                << j << ", " << k;
          }
        }
      }
    }
  }
}

// Two normal variables near 0, with some observations moved by `far`: those that `moved(i)` names.
Sample<double> moved_observations(i64 n, double far, auto moved, u32 seed = 5) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  Sample<double> sample = {2, n, {}, {}};
  for (i64 i = 0; i < n; ++i) {
    for (i64 j = 0; j < 2; ++j) sample.cells.push_back(normal(engine) + (moved(i) ? far : 0));
  }
  return sample;
}

// The observations at the ranks whose values the origin is the median of.
std::vector<bool> sampled_by_the_origin(i64 n) {
  i64 ranks[stats::kOriginSample];
  std::vector<bool> sampled(n);
  for (i64 k = 0; k < stats::sample_ranks(n, ranks); ++k) sampled[ranks[k]] = true;
  return sampled;
}

struct RobustEstimate {
  QlxStatus status;
  std::vector<double> mean, covariance;
};

RobustEstimate robust_estimate(const Sample<double>& sample) {
  Task<double> task(sample);
  task.add_result(QLX_SS_ID_ROBUST_MEAN, sample.p);
  task.add_result(QLX_SS_ID_ROBUST_COV, sample.p * sample.p);
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {0});
  const QlxStatus status = task.compute(kRobust, 0, QLX_SS_METHOD_BIWEIGHT);
  return {status, task[QLX_SS_ID_ROBUST_MEAN], task[QLX_SS_ID_ROBUST_COV]};
}

struct OutlierSearch {
  QlxStatus status;
  std::vector<double> weights;

  bool operator==(const OutlierSearch&) const = default;
};

OutlierSearch search_outliers(const Sample<double>& sample, int start) {
  Task<double> task(sample);
  task.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, sample.n);
  task.set_integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {3});
  task.set_reals(QLX_SS_ID_OUTLIER_PARAMS, {double(start), 0.05, 0.005});
  const QlxStatus status = task.compute(kOutliers, 0, QLX_SS_METHOD_OUTLIERS);
  return {status, task[QLX_SS_ID_OUTLIER_WEIGHTS]};
}

std::ostream& operator<<(std::ostream& out, const OutlierSearch& search) {
  return out << "status " << search.status << ", "
             << std::count(search.weights.begin(), search.weights.end(), 0.0) << " outliers";
}

// Outliers that the estimate rejects leave it where it is however far they lie, wherever they lie:
// at every observation whose value the origin's sample takes (32 of 1000), and at four tenths
// drawn at random, which take the origin's sample's median about once in twelve draws. Moved by
// 10^12 or 10^17 they give what the same outliers moved by 10^4 give: the origin is the median of
// all the observations. An origin that is an outlier's value leaves the inliers less it only the
// digits by which the outliers lie further than their spread: the sample's median at the sampled
// ranks gave a mean of 0 at 10^15, and failed with -4026 at 10^17; at the random draw of seed 36
// it gave a mean of -0.0045166015625 where it is -0.00449010.
TEST(FarFromZero, RobustCovarianceOfInliersWhoseOriginsSampleIsOutliers) {
  const std::vector<bool> sampled = sampled_by_the_origin(1000);
  std::mt19937 engine(36);
  std::vector<bool> drawn(1000);
  for (i64 i = 0; i < 1000; ++i) drawn[i] = std::uniform_real_distribution<double>()(engine) < 0.4;
  const struct {
    const char* name;
    const std::vector<bool>& moved;
    double far;
  } cases[] = {{"the sampled ranks", sampled, 1e15},
               {"the sampled ranks", sampled, 1e17},
               {"four tenths at random", drawn, 1e12}};
  for (const auto& [name, moved, far] : cases) {
    SCOPED_TRACE(testing::Message() << name << " moved by " << far);
    const auto is_moved = [&](i64 i) { return bool(moved[i]); };
    const RobustEstimate near = robust_estimate(moved_observations(1000, 1e4, is_moved, 36));
    const RobustEstimate actual = robust_estimate(moved_observations(1000, far, is_moved, 36));
    EXPECT_EQ(near.status, QLX_SS_OK);
    EXPECT_EQ(actual.status, QLX_SS_OK);
    if (near.status != QLX_SS_OK || actual.status != QLX_SS_OK) continue;
    for (i64 k = 0; k < 4; ++k) EXPECT_NEAR(actual.covariance[k], near.covariance[k], 1e-12) << k;
    for (i64 j = 0; j < 2; ++j) EXPECT_NEAR(actual.mean[j], near.mean[j], 1e-12) << j;
  }
}

// Outlier detection from the median keeps the outliers of the sampled ranks moved by 10^4 where
// they lie at 10^17: its median of all the observations is the origin, which outliers on 32 of
// 1000 cannot take. From the Mahalanobis start the origin is the median of the sample, as the
// header says, and those outliers take it.
TEST(FarFromZero, OutlierDetectionWhereTheOriginsSampleIsOutliers) {
  const std::vector<bool> sampled = sampled_by_the_origin(1000);
  const auto is_moved = [&](i64 i) { return bool(sampled[i]); };
  const auto searched = [&](double far, int start) {
    return search_outliers(moved_observations(1000, far, is_moved), start);
  };
  const OutlierSearch near = searched(1e4, QLX_SS_OUTLIER_START_MEDIAN);
  EXPECT_EQ(near.status, QLX_SS_OK);
  EXPECT_EQ(searched(1e17, QLX_SS_OUTLIER_START_MEDIAN), near);
  EXPECT_EQ(searched(1e4, QLX_SS_OUTLIER_START_MAHALANOBIS).status, QLX_SS_OK);
  EXPECT_NE(searched(1e17, QLX_SS_OUTLIER_START_MAHALANOBIS),
            searched(1e4, QLX_SS_OUTLIER_START_MAHALANOBIS));
}

// Two normal variables of 1000 observations, of weight `heavy` near 0, but those that is_light(i)
// names, of weight `light` and moved by 10^12, which by default add nothing that a double holds:
// the mean and the variance of the first variable, exactly, and the data, rounded to T.
template <class T = double>
struct HeavyAmongLight {
  Sample<T> sample;
  double mean, variance;
};

template <class T = double>
HeavyAmongLight<T> heavy_among_light(auto is_light, double light = 1e-300, double heavy = 1) {
  const Sample<double> moved = moved_observations(1000, 1e12, is_light, 7);
  HeavyAmongLight<T> found = {{moved.p, moved.n, {}, {}}, 0, 0};
  Sample<T>& sample = found.sample;
  for (const double value : moved.cells) sample.cells.push_back(T(value));
  ExactCovariance exact;
  for (i64 i = 0; i < sample.n; ++i) {
    sample.weights.push_back(T(is_light(i) ? light : heavy));
    exact.add(sample.weights[i], sample(i, 0), sample(i, 0));
  }
  found.mean = exact.mean_of_x();
  found.variance = exact.covariance();
  return found;
}

// The running mean and variance of the first variable within 8 ε of those of the heavy ones.
void expect_running_moments_of_the_heavy_ones(auto is_light) {
  const HeavyAmongLight<> data = heavy_among_light(is_light);
  Task<double> task(data.sample, kByObservation);
  task.add_result(QLX_SS_ID_MEAN, 2);
  task.add_result(QLX_SS_ID_COV, 4);
  task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_COV, kRunning), QLX_SS_OK);
  EXPECT_NEAR(task[QLX_SS_ID_MEAN][0], data.mean, 8 * kEpsilon<double>);
  EXPECT_NEAR(task[QLX_SS_ID_COV][0], data.variance, 8 * kEpsilon<double> * data.variance);
}

// Weights as importance sampling brings them: one observation in a hundred near 0 with weight 1,
// the first among them, and the rest 10^12 away with weight 10^-300, which add nothing that a
// double holds. The running mean and variance are those of the heavy ones, within a few ε of
// exact, as the power sums and numpy's two passes give them: the origin lies among the heavy
// ones, whose differences from it are exact. An origin among the light ones, as the median of a
// sample by count gives, left the heavy ones less it rounded at 10^12 ε, and a mean 1.2e-5 from
// exact. (Where a light one comes first, the running mean starts at it, and the first heavy
// step's difference from it rounds at the light one's distance whatever the origin.)
TEST(FarFromZero, RunningMomentsOfHeavyWeightsAmongLightOnesFarAway) {
  const auto is_light = [](i64 i) { return i % 100 != 0; };
  expect_running_moments_of_the_heavy_ones(is_light);
}

// A g far from the data in the first chunk and the mean in the second: the cross products are
// those about the mean, within products_bound() of exact, as where g stays the mean. Products
// about the first g would hold W |g|² and round away the data's own, and moving them to the second
// g left a cross product of 0.679 1.7e-8 off where g was 10^4 away, and 2.7 off at 10^8; the
// module of 78ff6f7 left them 7.6e-9 and 0.36 off.
TEST(FarFromZero, GivenMeanMovedFromAFarGToTheMeanKeepsTheCrossProducts) {
  const Sample<double> sample = correlated<double>(0);
  std::vector<double> means;
  for (i64 j = 0; j < 3; ++j) means.push_back(exact_moments(sample.variable(j)).mean);
  for (const double far : {1e4, 1e8}) {
    SCOPED_TRACE(testing::Message() << "the first g " << far << " away");
    Task<double> task(sample, kByObservation);
    task.add_result(QLX_SS_ID_COV, 9);
    task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
    std::vector<double> first = means;
    for (double& g : first) g += far;
    for (const auto& [g, from, to] :
         {std::tuple{first, i64{0}, sample.n / 2}, std::tuple{means, sample.n / 2, sample.n}}) {
      task.set_reals(QLX_SS_ID_MEAN, g);
      task.set_data(sample.part(from, to), kByObservation);
      ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kGivenMean), QLX_SS_OK);
    }
    ExactCovariance pair(means[0], means[1]);
    for (i64 i = 0; i < sample.n; ++i) pair.add(1, sample(i, 0), sample(i, 1));
    EXPECT_LE(std::abs(task[QLX_SS_ID_COV][1] - pair.products_about_centres()),
              products_bound<double>(pair, sample.n))
        << pair.products_about_centres();
  }
}

// About a given mean g the cross products are Σ w x xᵀ − W g gᵀ, whose exact value for 1, 2, 3, 4
// lies below the least finite number about g = 10^200 (in float 10^30), and is −∞ about an
// infinite g: either way the covariance is −∞, in one call, in a call that may go on and in two
// chunks; with a NaN among the values it is NaN. The module of 78ff6f7 gives −∞ in one call, and
// NaN in two, whose second takes −W g gᵀ = −∞ back in as +∞ before it adds its own. The
// deviations' form met infinities of opposite signs there and gave NaN: one call's products about
// g itself, Σ w (x − g)² = +∞, less their centring s sᵀ / W = +∞, s = Σ w (x − g); a call that may
// go on, about the data's origin, s sᵀ / W = +∞ beside s gᵀ + g sᵀ = −∞.
template <class T>
void expect_the_covariance_about(T g) {
  for (const i64 chunks : {0, 1, 2}) {
    for (const bool spoilt : {false, true}) {
      SCOPED_TRACE(testing::Message() << "g " << g << (sizeof(T) == 4 ? " in float, " : ", ")
                                      << chunks << " chunks" << (spoilt ? ", a NaN" : ""));
      Sample<T> data = Sample<T>::of({1, 2, 3, 4});
      if (spoilt) data(1, 0) = std::numeric_limits<T>::quiet_NaN();
      Task<T> task(data);
      task.set_reals(QLX_SS_ID_MEAN, {g});
      task.add_result(QLX_SS_ID_COV, 1);
      task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
      if (chunks > 0) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
      for (i64 chunk = 0; chunk < std::max<i64>(chunks, 1); ++chunk) {
        if (chunks == 2) task.set_data(data.part(2 * chunk, 2 * chunk + 2));
        ASSERT_EQ(task.compute(kBasic, QLX_SS_COV, kGivenMean), QLX_SS_OK);
      }
      if (spoilt) {
        EXPECT_TRUE(std::isnan(task[QLX_SS_ID_COV][0])) << task[QLX_SS_ID_COV][0];
      } else {
        EXPECT_EQ(task[QLX_SS_ID_COV][0], -std::numeric_limits<T>::infinity());
      }
    }
  }
}

TEST(FarFromZero, GivenMeanCovarianceAboutAHugeOrInfiniteMeanIsMinusInfinity) {
  for (const double g : {1e200, std::numeric_limits<double>::infinity()})
    expect_the_covariance_about(g);
  for (const float g : {1e30f, std::numeric_limits<float>::infinity()})
    expect_the_covariance_about(g);
}

// The same weights with a light observation first: the running mean and variance are still those
// of the heavy ones, within a few ε of exact, as 78ff6f7's module gives them. The running mean
// starts at the light observation, and a step that added its deviation from the mean would round
// at 10^12 ε in the first heavy step (the mean came back 0.6322394 where it is 0.6322471): a
// weight that outweighs all before it takes the moments before times their share instead.
TEST(FarFromZero, RunningMomentsOfHeavyWeightsAfterALightOneFarAway) {
  const auto is_light = [](i64 i) { return i % 100 != 37; };
  expect_running_moments_of_the_heavy_ones(is_light);
}

// The same weights with the light observations first, more of them than a group's origin takes
// its median of: the pooled mean and covariance of one group are those of all the observations,
// within a few ε of exact, in both layouts. The first members' origin is a light observation's
// value, about which the heavy ones' deviations round at 10^12 ε, and which took the mean 2.0e-6
// and the covariance 6.8e-5 off; a heavy member beside which the light ones before it weigh
// nothing now takes the origin to its own values. A heavy weight of 49, whose reciprocal times
// itself rounds below 1, shows the running step that takes the light ones' mean times its share,
// where a step by the difference would leave 2^-53 of their distance; light weights of 10^-20 are
// summed by products, which cancel about the light origin and send the group to the running form.
// In float the light weights are 10^-36, and the heavy ones' products about the light origin, at
// the plan's scale of 2^52, overflowed: the mean came back -9.0e4 or -1.2e5 and the covariance NaN.
template <class T>
void expect_the_pooled_moments_of_all(double light, double heavy) {
  const auto light_first = [](i64 i) { return i < 64 || i % 10 != 3; };
  const HeavyAmongLight<T> data = heavy_among_light<T>(light_first, light, heavy);
  for (const i64 layout : kLayouts) {
    SCOPED_TRACE(testing::Message()
                 << "weights " << light << " and " << heavy << (sizeof(T) == 4 ? " in float" : "")
                 << ", layout " << layout);
    Task<T> task(data.sample, layout);
    ask_pooled(task, 2, data.sample.n, 1);
    ASSERT_EQ(task.compute(kPooled, QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, kRunning), QLX_SS_OK);
    EXPECT_NEAR(task[QLX_SS_ID_POOLED_MEAN][0], data.mean, 8 * kEpsilon<T>);
    EXPECT_NEAR(task[QLX_SS_ID_POOLED_COV][0], data.variance, 8 * kEpsilon<T> * data.variance);
  }
}

TEST(FarFromZero, PooledCovarianceOfHeavyWeightsAfterLightOnesFarAway) {
  const struct {
    double light, heavy;
  } cases[] = {{1e-300, 1}, {1e-300, 49}, {1e-20, 1}}, in_float[] = {{1e-36, 1}, {1e-36, 49}};
  for (const auto [light, heavy] : cases) expect_the_pooled_moments_of_all<double>(light, heavy);
  for (const auto [light, heavy] : in_float) expect_the_pooled_moments_of_all<float>(light, heavy);
}

}  // namespace
}  // namespace zeb::test
