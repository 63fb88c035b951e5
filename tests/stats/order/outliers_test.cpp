// Mahalanobis distances, and the outlier detection that rests on them.
#include <algorithm>

#include "stats/fixture.h"
#include "stats/reference/far_groups.h"
#include "support/stated_figures.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kDistances = {_qlxsSSMahDistance, _qlxdSSMahDistance};
constexpr Routine kOutliers = {_qlxsSSOutliersDetection, _qlxdSSOutliersDetection};
constexpr int kStarts[] = {QLX_SS_OUTLIER_START_MAHALANOBIS, QLX_SS_OUTLIER_START_MEDIAN};

template <class T>
class Distances : public testing::Test {};
TYPED_TEST_SUITE(Distances, Reals);

// For that matrix the square of a distance is the sum of the squared steps from 0 through the
// deviations and back to 0.
TYPED_TEST(Distances, WithEnoughTooLittleAndNoWorkArea) {
  using T = TypeParam;
  for (const i64 p : {1, 6, 1025}) {
    const auto sample = Sample<T>::random(p, 12);
    for (const i64 work_size : {i64{0}, 2 * p * 7 - 1, 2 * p * 7, 2 * p * 7 + 5}) {
      Task<T> task(sample, kLayouts[work_size % 2]);
      const DistanceRequest<T> request(task, p, 3, 10, work_size);
      ASSERT_EQ(task.compute(kDistances, 0, 0), QLX_SS_OK);
      for (i64 i = 3; i < 10; ++i) {
        const auto t = [&](i64 k) { return k < 0 || k == p ? 0 : sample(i, k) - 1.0L; };
        Float80 square = 0;
        for (i64 k = 0; k <= p; ++k) square += (t(k) - t(k - 1)) * (t(k) - t(k - 1));
        EXPECT_NEAR(request.distances[i - 3] / std::sqrt(square), 1,
                    30 * std::numeric_limits<T>::epsilon());
      }
    }
  }
}

TEST(Distances, Faults) {
  Task<double> task(Sample<double>::random(1025, 2));
  const auto call = [&] { return task.compute(kDistances, 0, 0); };
  EXPECT_EQ(call(), QLX_SS_NO_DATA);
  DistanceRequest<double> request(task, 1025, 0, 2, 0);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, call);
  request.end = 3;
  EXPECT_EQ(call(), QLX_SS_BAD_COUNT);
}

bool is_planted(i64 i) { return i % 10 == 4; }

// Normal data along the diagonal. The planted tenth lies off it, but within every variable's range.
template <class T>
Sample<T> contaminated(i64 p, i64 n, bool weighted = false) {
  std::mt19937 engine(n);
  std::normal_distribution<double> normal;
  auto sample = Sample<T>::random(p, n, weighted);
  for (i64 i = 0; i < n; ++i) {
    const double along = 10 * normal(engine);
    for (i64 j = 0; j < p; ++j)
      sample(i, j) = T(along + normal(engine) + (is_planted(i) && j == 0 ? 20 : 0));
  }
  return sample;
}

template <class T>
void ask_outliers(Task<T>& task, i64 n, const std::vector<T>& parameters) {
  task.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, n);
  task.set_integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {i64(parameters.size())});
  task.set_reals(QLX_SS_ID_OUTLIER_PARAMS, parameters);
}

template <class T>
QlxStatus detect(Task<T>& task, i64 n, const std::vector<T>& parameters, int thread_count = 1) {
  ask_outliers(task, n, parameters);
  return task.compute(kOutliers, 0, QLX_SS_METHOD_OUTLIERS, thread_count);
}

template <class T>
class Outliers : public testing::Test {};
TYPED_TEST_SUITE(Outliers, Reals);

TYPED_TEST(Outliers, ThePlantedOnesAndNoOthersAreFound) {
  using T = TypeParam;
  for (const int start : kStarts) {
    for (int variant = 0; variant < 8; ++variant) {
      const auto sample = contaminated<T>(5, 4099, variant & 1);
      Task<T> task(sample, kLayouts[variant >> 1 & 1], variant & 1);
      ASSERT_EQ(detect(task, sample.n, {T(start), T(1e-7), T(0.001)}, variant & 4 ? 4 : 1),
                QLX_SS_OK);
      std::vector<T> want;
      for (i64 i = 0; i < sample.n; ++i) want.push_back(is_planted(i) ? 0 : sample.weight(i));
      EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], want) << start << ", " << variant;
    }
  }
}

// Each block of distances gives the same weights and counts whichever thread measures it, and in
// whatever order. At 80,000 observations each thread's share of them is cut in two blocks.
TYPED_TEST(Outliers, BlocksDealtToAnyThreadGiveTheSameBits) {
  using T = TypeParam;
  const auto sample = contaminated<T>(8, 80'000, true);
  expect_the_same_bits_however_dealt<T>(
      sample, kOutliers, QLX_SS_METHOD_OUTLIERS,
      [&](Task<T>& task) {
        ask_outliers(task, sample.n, {T(QLX_SS_OUTLIER_START_MEDIAN), T(0.05), T(0.005)});
      },
      {QLX_SS_ID_OUTLIER_WEIGHTS});
}

// The weights and status of a search of `far`, a sample moved by c, and of `near`, the same values
// moved exactly near 0, with each start and layout.
template <class T>
void expect_the_same_outliers(const Sample<T>& far, const Sample<T>& near) {
  for (const int start : kStarts) {
    for (const i64 layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << "start " << start << ", layout " << layout);
      Task<T> at_c(far, layout), at_0(near, layout);
      const std::vector<T> parameters = {T(start), T(0.05), T(0.005)};
      EXPECT_EQ(detect(at_c, far.n, parameters), detect(at_0, near.n, parameters));
      EXPECT_EQ(at_c[QLX_SS_ID_OUTLIER_WEIGHTS], at_0[QLX_SS_ID_OUTLIER_WEIGHTS]);
    }
  }
}

// Data far from zero keep their outliers: the search takes them less an origin that lies among
// them, so that data moved by c give the weights that the same data moved exactly near 0 give.
// Taken as they were, the subsets' means and covariances lost the digits by which c exceeds the
// spread, and with them the distances near the threshold.
TYPED_TEST(Outliers, DataFarFromZeroKeepTheirOutliers) {
  using T = TypeParam;
  for (const bool weighted : {false, true}) {
    Sample<T> centred = contaminated<T>(3, 400, weighted);
    for (T& value : centred.cells) value /= 64;                         // exactly
    if (weighted) centred(7, 1) = std::numeric_limits<T>::quiet_NaN();  // searched without it
    for (const double c : std::is_same_v<T, float> ? std::vector{10.0, 1e2, 1e3, 1e4}
                                                   : std::vector{1e3, 1e6, 1e9, 1e12}) {
      SCOPED_TRACE(testing::Message() << "moved by " << c << (weighted ? ", weighted" : ""));
      Sample<T> far = centred, near = centred;
      for (size_t k = 0; k < centred.cells.size(); ++k) {
        far.cells[k] = T(centred.cells[k] + c);
        near.cells[k] = T(far.cells[k] - Float80(c));  // exactly
      }
      expect_the_same_outliers(far, near);
    }
  }
}

// NIST's groups near 10^12, whose spread a double holds to 3 or 4 digits, keep the outliers of
// the same doubles moved exactly near 0.
TEST(Outliers, NistGroupsNearTenToTheTwelveKeepTheirOutliers) {
  for (const auto& [name, far] : far_groups()) {
    SCOPED_TRACE(name);
    expect_the_same_outliers(far, near_zero(far));
  }
}

TYPED_TEST(Outliers, AlphaIsAboutTheShareOfCleanDataRejected) {
  using T = TypeParam;
  const auto sample = contaminated<T>(3, 5000);
  Task<T> task(sample);
  const auto kept = [&](const std::vector<T>& parameters, QlxStatus status = QLX_SS_OK) {
    EXPECT_EQ(detect(task, sample.n, parameters), status);
    return std::ranges::count(task[QLX_SS_ID_OUTLIER_WEIGHTS], 1);
  };
  // Trimming shrinks the covariance, so somewhat more than alpha goes.
  const i64 by_default = kept({2, T(0.05), T(0.005)});
  EXPECT_GT(by_default, 0.88 * 4500);
  EXPECT_LT(by_default, 0.96 * 4500);

  EXPECT_EQ(kept({1, 0.5}), by_default);
  EXPECT_EQ(kept({NAN, NAN, NAN}), by_default);
  EXPECT_EQ(kept({0.5, 1.5, 0}), by_default);
  EXPECT_EQ(kept({2, 0, 1}), sample.n);
  EXPECT_EQ(kept({2, T(1e-30), 1}), sample.n);
  EXPECT_EQ(kept({2, 1, T(0.005)}, QLX_SS_TOO_FEW_INLIERS), 0);
}

// Values that are not finite, and where they go: observation i, or i counted from the end if
// negative, and its variable j, or all variables if j is -1.
struct Spoilt {
  i64 observation, variable;
  double value;
};

template <class T>
Sample<T> spoil(Sample<T> sample, const std::vector<Spoilt>& values) {
  for (const auto& [observation, variable, value] : values) {
    const i64 i = observation < 0 ? sample.n + observation : observation;
    for (i64 j = 0; j < sample.p; ++j) {
      if (variable == j || variable == -1) sample(i, j) = T(value);
    }
  }
  return sample;
}

template <class T>
bool is_finite(const Sample<T>& sample, i64 i) {
  for (i64 j = 0; j < sample.p; ++j) {
    if (!std::isfinite(sample(i, j))) return false;
  }
  return true;
}

template <class T>
Sample<T> without_spoilt(const Sample<T>& sample) {
  Sample<T> rest = {sample.p, 0, {}, {}};
  for (i64 i = 0; i < sample.n; ++i) {
    if (!is_finite(sample, i)) continue;
    ++rest.n;
    for (i64 j = 0; j < sample.p; ++j) rest.cells.push_back(sample(i, j));
    if (!sample.weights.empty()) rest.weights.push_back(sample.weights[i]);
  }
  return rest;
}

// Such an observation is an outlier and has no part in any estimate, so that the others' weights
// are those found without it. The first 5p observations fill the initial subset, and in a small
// sample the last ones are in it too; the fifth is a planted outlier.
TYPED_TEST(Outliers, AnObservationWithANaNOrAnInfinityIsAnOutlier) {
  using T = TypeParam;
  constexpr double kNaN = NAN, kInf = INFINITY;
  std::vector<std::vector<Spoilt>> cases = {
      {{0, 0, kNaN}},
      {{4, 1, -kNaN}},
      {{-1, -1, kNaN}},
      {{1, 1, kInf}, {7, 0, -kInf}},
      {{0, -1, -kNaN}, {2, 0, kNaN}, {3, 1, kInf}, {9, 1, -kNaN}, {-2, 0, kNaN}, {-3, 1, -kNaN}},
      {},  // a tenth of the sample, of one sign in one variable, which would move its median
  };
  for (i64 i = 1; i <= 17; ++i) cases.back().push_back({-i, 1, kNaN});
  for (const auto& [p, n] : {std::pair<i64, i64>{2, 17}, {2, 170}, {5, 2100}}) {
    for (int variant = 0; variant < 32; ++variant) {
      const bool weighted = variant & 1;
      const i64 layout = kLayouts[variant >> 1 & 1];
      const int start = kStarts[variant >> 2 & 1], threads = variant & 8 ? 4 : 1;
      // One round shows the initial subset.
      const T tolerance = variant & 16 ? 10 : T(0.001);
      for (size_t row = 0; row < cases.size() - (n < 100); ++row) {
        SCOPED_TRACE(testing::Message() << p << " variables, " << n << " observations, variant "
                                        << variant << ", case " << row);
        const Sample<T> sample = spoil(contaminated<T>(p, n, weighted), cases[row]);
        const std::vector<T> parameters = {T(start), T(1e-4), tolerance};
        Task<T> task(sample, layout);
        const QlxStatus status = detect(task, n, parameters, threads);
        ASSERT_NE(status, QLX_SS_BAD_COUNT);

        const Sample<T> rest = without_spoilt(sample);
        Task<T> rest_task(rest, layout);
        EXPECT_EQ(detect(rest_task, rest.n, parameters, threads), status);
        std::vector<T> want;
        for (i64 i = 0, kept = 0; i < n; ++i)
          want.push_back(is_finite(sample, i) ? rest_task[QLX_SS_ID_OUTLIER_WEIGHTS][kept++] : 0);
        EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], want);
      }
    }
  }
}

// The initial subset needs 5p observations with finite values: here all of them.
TYPED_TEST(Outliers, FewerThan5pFiniteObservationsAreTooFew) {
  using T = TypeParam;
  const auto sample = contaminated<T>(2, 12);
  for (const int start : kStarts) {
    for (const i64 layout : kLayouts) {
      Task<T> task(spoil(sample, {{3, 1, NAN}, {11, 0, -INFINITY}}), layout);
      EXPECT_EQ(detect(task, 12, {T(start), T(0.05), T(0.005)}), QLX_SS_OK);
      std::vector<T> want(12, 1);
      want[3] = want[11] = 0;
      EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], want);

      std::vector<Spoilt> all;
      for (i64 i = 0; i < 12; ++i) all.push_back({i, i % 2, i % 3 ? NAN : -NAN});
      for (const auto& spoilt :
           {std::vector<Spoilt>{{3, -1, -NAN}, {4, 0, NAN}, {0, 1, INFINITY}}, all}) {
        task.set_data(spoil(sample, spoilt), layout);
        EXPECT_EQ(detect(task, 12, {T(start), T(0.05), T(0.005)}), QLX_SS_BAD_COUNT);
        EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], std::vector<T>(12, kUntouched));
      }
    }
  }
}

// 200 observations of 3 standard normal variables, of weight 1, with gross outliers at 5 and 50.
template <class T>
Sample<T> with_gross_outliers() {
  std::mt19937 engine(200);
  std::normal_distribution<double> normal;
  Sample<T> sample = {3, 200, {}, std::vector<T>(200, 1)};
  for (i64 i = 0; i < sample.n; ++i) {
    for (i64 j = 0; j < sample.p; ++j)
      sample.cells.push_back(T(normal(engine) + (i == 5 || i == 50) * 30));
  }
  return sample;
}

// Gross outliers, which a weight that is not a number would hide: the search would end with success
// and no outlier, or with a failure of the eigenvalues.
TYPED_TEST(Outliers, WeightsThatAreNotFiniteAreRefused) {
  using T = TypeParam;
  const Sample<T> sample = with_gross_outliers<T>();
  for (const int start : kStarts) {
    const std::vector<T> parameters = {T(start), T(0.001), T(0.005)};
    Task<T> task(sample);
    ASSERT_EQ(detect(task, sample.n, parameters), QLX_SS_OK);
    for (const i64 i : {5, 50}) EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS][i], 0) << i;

    for (const auto& [row, weight] : {std::pair<i64, double>{0, NAN},
                                      {100, NAN},
                                      {100, -NAN},
                                      {0, INFINITY},
                                      {199, -INFINITY}}) {
      SCOPED_TRACE(testing::Message()
                   << "start " << start << ", weight " << weight << " at " << row);
      Sample<T> spoilt = sample;
      spoilt.weights[row] = T(weight);
      for (const i64 layout : kLayouts) {
        Task<T> task(spoilt, layout, layout == kByObservation);
        EXPECT_EQ(detect(task, sample.n, parameters), QLX_SS_BAD_WEIGHTS);
        EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], std::vector<T>(sample.n, kUntouched));
      }
    }
  }
}

// A light weight among ones counts as the format holds it, up to 2^1021 (float 2^125) below them,
// as far as the means and covariances of the search keep it, also where an observation with a NaN
// is left out first.
TYPED_TEST(Outliers, WeightsFarApartCountAsTheFormatHoldsThem) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  const Sample<T> sample = with_gross_outliers<T>();
  for (const int gap :
       {Limits::max_exponent / 2 - 30, Limits::max_exponent / 2 + 10, Limits::max_exponent - 3}) {
    for (const bool with_nan : {false, true}) {
      Sample<T> light = sample;
      light.weights[7] = std::ldexp(T{1}, -gap);
      if (with_nan) light(120, 1) = std::numeric_limits<T>::quiet_NaN();
      for (const int start : kStarts) {
        SCOPED_TRACE(testing::Message()
                     << "2^-" << gap << ", start " << start << (with_nan ? ", a NaN" : ""));
        const std::vector<T> parameters = {T(start), T(0.001), T(0.005)};
        Task<T> task(light);
        ASSERT_EQ(detect(task, light.n, parameters), QLX_SS_OK);
        for (const i64 i : {5, 50}) EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS][i], 0) << i;
        EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS][7], light.weights[7]);
      }
    }
  }
}

// Weights as users bring them leave the gross outliers found, from either start, in both layouts.
// The heavy weight lies on an observation of the bulk.
TYPED_TEST(Outliers, TheWeightsUsersBringFindTheGrossOutliers) {
  using T = TypeParam;
  for (const WeightFamily& family : weight_families<T>()) {
    Sample<T> sample = with_gross_outliers<T>();
    std::mt19937 engine(7);
    sample.weights = weights_of<T>(family, sample.n, engine);
    // Those of 5 and 50 must count for them to be found.
    for (const i64 i : {5, 50}) sample.weights[i] = std::max(sample.weights[i], sample.weights[7]);
    for (const int start : kStarts) {
      for (const i64 layout : kLayouts) {
        SCOPED_TRACE(testing::Message() << family.name << " " << family.parameter << ", start "
                                        << start << ", layout " << layout);
        Task<T> task(sample, layout);
        const QlxStatus status = detect(task, sample.n, {T(start), T(0.001), T(0.005)});
        // Weights that leave few observations of any weight, nine in ten of them 0 or importance
        // weights of a few, may leave the subset's covariance singular, or too few of the 15
        // nearest the centre to span the data and most observations off it: the search's own
        // statuses, never a refusal of the weights. Where it ends, the weights are written.
        const bool few = family.kind == WeightKind::kManyZeros ||
                         (family.kind == WeightKind::kImportance && family.parameter > 10);
        if (few) {
          ASSERT_NE(status, QLX_SS_BAD_WEIGHTS);
          if (status != QLX_SS_OK && status != QLX_SS_TOO_FEW_INLIERS) continue;
        } else {
          ASSERT_EQ(status, QLX_SS_OK);
        }
        for (const i64 i : {5, 50}) EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS][i], 0) << i;
      }
    }
  }
}

// Observations of {0, 1, 2}³ whose 15 nearest the median, the initial subset, all lie on the plane
// z = 1, with the centre left out of the others so that none of them enters it.
template <class T>
Sample<T> on_a_lattice() {
  Sample<T> sample = {3, 200, {}, {}};
  const auto add = [&](int x, int y, int z) {
    sample.cells.insert(sample.cells.end(), {T(x), T(y), T(z)});
  };
  for (int i = 0; i < 7; ++i) add(1, 1, 1);
  for (int i = 0; i < 2; ++i) {
    add(0, 1, 1), add(2, 1, 1), add(1, 0, 1), add(1, 2, 1);
  }
  for (int i = 15, point = 0; i < sample.n; ++i, point = (point + 1) % 27) {
    if (point == 13) point = 14;  // the centre
    add(point / 9, point / 3 % 3, point % 3);
  }
  return sample;
}

// A subset whose covariance is singular has its diagonal lifted by a hundredth of an eigenvalue, so
// that an observation that deviates where the subset has no spread lies far away. A constant
// variable, or one constant but for the planted outliers, deviates there only with them. Tied
// values can leave the subset on a plane that most observations are off: those of the lattice were
// two thirds flagged, with success. Fewer than half left on such a subset are refused.
TYPED_TEST(Outliers, ASingularSubsetIsRepairedUnlessMostObservationsAreOffIt) {
  using T = TypeParam;
  const auto plain = contaminated<T>(2, 400);
  Sample<T> constant = {3, plain.n, {}, {}}, stuck = constant;
  std::vector<T> want;
  for (i64 i = 0; i < plain.n; ++i) {
    constant.cells.insert(constant.cells.end(), {plain(i, 0), plain(i, 1), T(2.5)});
    stuck.cells.insert(stuck.cells.end(), {plain(i, 0), plain(i, 1), T(is_planted(i) ? 9 : 2.5)});
    want.push_back(!is_planted(i));
  }
  for (const int start : kStarts) {
    for (const Sample<T>* sample : {&constant, &stuck}) {
      Task<T> task(*sample);
      ASSERT_EQ(detect(task, sample->n, {T(start), T(1e-7), T(0.001)}), QLX_SS_OK) << start;
      EXPECT_EQ(task[QLX_SS_ID_OUTLIER_WEIGHTS], want) << start;
    }
  }

  const Sample<T> lattice = on_a_lattice<T>();
  Task<T> task(lattice);
  ASSERT_EQ(detect(task, lattice.n, {T(QLX_SS_OUTLIER_START_MEDIAN), T(0.05), T(0.005)}),
            QLX_COV_SINGULAR);
  const std::vector<T>& weights = task[QLX_SS_ID_OUTLIER_WEIGHTS];
  const i64 kept = std::ranges::count(weights, T{1});
  EXPECT_EQ(kept + std::ranges::count(weights, T{0}), lattice.n);
  EXPECT_EQ(kept, stated_on_page("docs/statistics.md", "the search kept {}, all on it")[0]);
  EXPECT_LT(kept, (lattice.n + lattice.p + 1) / 2);
  for (i64 i = 0; i < lattice.n; ++i) {
    if (weights[i] == 1) {
      EXPECT_EQ(lattice(i, 2), 1) << i;
    }
  }
}

TEST(Outliers, Faults) {
  const auto prepare = [](Task<double>& task) { task.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, 10); };
  const auto call = [](Task<double>& task) {
    return task.compute(kOutliers, 0, QLX_SS_METHOD_OUTLIERS);
  };
  expect_statuses(
      contaminated<double>(2, 10), prepare, call,
      {{with_integer<QLX_SS_ID_DIMENSION, 0>, QLX_SS_BAD_DIMENSION},
       {with_integer<QLX_SS_ID_COUNT, 9>, QLX_SS_BAD_COUNT},
       {without<&SSTask::nObservations>, QLX_SS_BAD_COUNT},
       {without<&SSTask::x>, QLX_SS_NO_DATA},
       {without<&SSTask::xStorage>, QLX_SS_BAD_STORAGE},
       {without<&SSTask::outlWeights>, QLX_SS_NO_OUTLIER_WEIGHTS},
       {[](auto& task) { std::ranges::fill(task[QLX_SS_ID_DATA], 0); }, QLX_COV_SINGULAR}});

  for (const double start : kStarts) {
    Task<double> spoilt(spoil(contaminated<double>(4, 100, true), {{5, 2, NAN}}));
    expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
      return detect(spoilt, 100, {start, 0.05, 0.1});
    });
    Task<double> task(contaminated<double>(4, 100));
    expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] {
      return detect(task, 100, {start, 0.05, 0.1});
    });
    EXPECT_EQ(task.compute(kOutliers, 0, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
  }
}

}  // namespace
}  // namespace zeb::test
