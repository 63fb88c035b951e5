// The basic estimates at the edges of what weights can be: one weight alone, and weights far apart
// fed in chunks, where the task carries its sums from call to call between scales.
#include <array>

#include "stats/exact_sums.h"
#include "stats/fixture.h"
#include "support/mpfr_number.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};

template <class T>
struct ChunkedCase {
  std::vector<T> weights, values;
  std::vector<i64> cuts;
};

// The mean of one variable by POWER_SUMS, carried from call to call in the sum buffer, in one call
// or in the chunks that the cuts make.
template <class T>
T mean_in_chunks(const ChunkedCase<T>& c, bool chunked) {
  const Sample<T> sample = Sample<T>::of(c.values, c.weights);
  Task<T> task(sample);
  task.add_result(QLX_SS_ID_MEAN, 1);
  task.add_result(QLX_SS_ID_SUM, 1);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  std::vector<i64> edges = {0, sample.n};
  if (chunked) edges.insert(edges.begin() + 1, c.cuts.begin(), c.cuts.end());
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    task.set_data(sample.part(edges[e], edges[e + 1]));
    EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN, QLX_SS_METHOD_POWER_SUMS), QLX_SS_OK);
  }
  return task[QLX_SS_ID_MEAN][0];
}

template <class T>
class WeightEdges : public testing::Test {};
TYPED_TEST_SUITE(WeightEdges, Reals);

// Light weights in an early chunk, heavier ones later, so far apart that the later calls' scale
// puts the total of the earlier ones below the normal numbers: a sum went back to its mean times
// the reciprocal of that total, which overflowed, and the mean became infinite or a NaN, where one
// call gives the mean that the heavy weights make.
TYPED_TEST(WeightEdges, ASumGoesBackToItsMeanAtTheScaleOfItsWeights) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const auto two_to = [](int exponent) { return std::ldexp(T(1), exponent); };
  const T least = std::numeric_limits<T>::denorm_min();
  const std::vector<ChunkedCase<T>> cases =
      kFloat ? std::vector<ChunkedCase<T>>{
                   {{two_to(-115), 0, 2, least, two_to(48), 0, two_to(-145), two_to(126)},
                    {529.6f, 409.3f, 0, 0, 0, 0, 0, 0},
                    {2, 5}},
                   {{two_to(-127), two_to(-135), two_to(-87), two_to(-87), two_to(88)},
                    {3, 1, 0, 0, 0},
                    {3}},
               }
             : std::vector<ChunkedCase<T>>{
                   {{two_to(-604), two_to(-511), 4 * least, two_to(-287), 0, 4 * least,
                     two_to(-1020), two_to(594), two_to(1011)},
                    {0, 0, -16, 0x1.e39p-285, 0, 0, 1000, 1000, 1000},
                    {4, 6}},
                   {{two_to(-600), two_to(-1000), two_to(600), 1}, {7, 3, 5, 1}, {2}},
               };
  for (const ChunkedCase<T>& c : cases) {
    const T one_call = mean_in_chunks(c, false), chunks = mean_in_chunks(c, true);
    ASSERT_TRUE(std::isfinite(one_call));
    T largest = 0;
    for (const T x : c.values) largest = std::max(largest, std::fabs(x));
    EXPECT_NEAR(chunks, one_call, 8 * std::numeric_limits<T>::epsilon() * largest)
        << "weights from " << c.weights[0];
  }
}

// One weight other than 0 among zeros, of any size, first, among them or last: its observation has
// no spread about its own mean and no pair of weights to divide by, and every method gives a
// variance, covariances and correlations of 0/0, as numpy's weighted covariance does, in one call
// and in chunks. By POWER_SUMS the mean and the raw moment rounded apart, and the variance and the
// covariance came out as infinities of either sign.
TYPED_TEST(WeightEdges, ALoneWeightLeavesNoVariance) {
  using T = TypeParam;
  constexpr SSEstimateMask kAsked = QLX_SS_MEAN | QLX_SS_CENTRAL2 | QLX_SS_COV | QLX_SS_COR;
  const T lone_weights[] = {3, T(0.1), std::numeric_limits<T>::denorm_min(), 1e30f};
  for (const T lone : lone_weights) {
    for (const i64 at : {0, 7, 19}) {
      Sample<T> sample = Sample<T>::random(2, 20);
      sample.weights.assign(sample.n, 0);
      sample.weights[at] = lone;
      for (const u64 method : {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_RUNNING}) {
        for (const i64 layout : kLayouts) {
          for (const bool chunked : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "a weight of " << lone << " at " << at << ", method " << method
                         << ", layout " << layout << (chunked ? ", in two chunks" : ""));
            Task<T> task(sample, layout);
            task.add_result(QLX_SS_ID_MEAN, 2);
            task.add_result(QLX_SS_ID_RAW2, 2);
            task.add_result(QLX_SS_ID_CENTRAL2, 2);
            for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_COR}) task.add_result(id, 4);
            task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
            task.set_integers(QLX_SS_ID_COR_STORAGE, {QLX_SS_MATRIX_FULL});
            task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
            const std::vector<i64> edges =
                chunked ? std::vector<i64>{0, 10, 20} : std::vector<i64>{0, 20};
            for (size_t e = 0; e + 1 < edges.size(); ++e) {
              task.set_data(sample.part(edges[e], edges[e + 1]), layout);
              ASSERT_EQ(task.compute(kBasic, kAsked, method), QLX_SS_OK);
            }
            for (i64 j = 0; j < 2; ++j) {
              // Power sums take the mean to a sum and back at each call.
              EXPECT_NEAR(task[QLX_SS_ID_MEAN][j], sample(at, j),
                          4 * std::numeric_limits<T>::epsilon() * std::fabs(sample(at, j)));
              EXPECT_TRUE(std::isnan(task[QLX_SS_ID_CENTRAL2][j])) << task[QLX_SS_ID_CENTRAL2][j];
            }
            for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_COR}) {
              for (const T cell : task[id]) EXPECT_TRUE(std::isnan(cell)) << id << ": " << cell;
            }
          }
        }
      }
    }
  }
}

// The mean, the variance and the covariance of a task in one call, or in the chunks that the cuts
// make.
template <class T>
struct Estimates {
  std::vector<T> mean, variance, covariance;
};

template <class T>
Estimates<T> estimates_of(const Sample<T>& sample, u64 method, std::vector<T> given = {},
                          std::vector<i64> cuts = {}) {
  Task<T> task(sample);
  task.add_result(QLX_SS_ID_MEAN, sample.p);
  task.add_result(QLX_SS_ID_RAW2, sample.p);
  task.add_result(QLX_SS_ID_CENTRAL2, sample.p);
  task.add_result(QLX_SS_ID_COV, sample.p * sample.p);
  task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  if (method == QLX_SS_METHOD_GIVEN_MEAN) task.set_reals(QLX_SS_ID_MEAN, given);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(sample.n);
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    task.set_data(sample.part(cuts[c], cuts[c + 1]));
    EXPECT_EQ(task.compute(kBasic, QLX_SS_MEAN | QLX_SS_CENTRAL2 | QLX_SS_COV, method), QLX_SS_OK);
  }
  return {task[QLX_SS_ID_MEAN], task[QLX_SS_ID_CENTRAL2], task[QLX_SS_ID_COV]};
}

// Weights may be negative, and where their total is below 0 the routines do what the guide says:
// RUNNING and GIVEN_MEAN give the mean and the variance of one call as for any total, POWER_SUMS
// leaves its sums undivided, COV holds the centred sums undivided, the mean absolute deviation
// takes its means by POWER_SUMS, and chunks that go on from such a total are not one call.
TYPED_TEST(WeightEdges, ATotalBelowZeroGivesWhatTheGuideSays) {
  using T = TypeParam;
  const T most = 64 * std::numeric_limits<T>::epsilon();
  Sample<T> sample = Sample<T>::random(2, 30), negated = sample;
  for (i64 i = 0; i < sample.n; ++i) {
    negated.weights.push_back(T(1 + i % 3));
    sample.weights.push_back(-negated.weights.back());
  }
  T total = 0, squares = 0;
  for (const T w : sample.weights) total += w, squares += w * w;
  const Estimates<T> positive = estimates_of(negated, QLX_SS_METHOD_RUNNING);
  for (const u64 method : {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_GIVEN_MEAN}) {
    const Estimates<T> got = estimates_of(sample, method, positive.mean);
    for (i64 j = 0; j < sample.p; ++j) {
      if (method == QLX_SS_METHOD_RUNNING) {
        EXPECT_NEAR(got.mean[j], positive.mean[j], most);
      }
      const T centred_sum = got.covariance[j * sample.p + j];
      EXPECT_NEAR(centred_sum, positive.variance[j] * (total - squares / total),
                  most * std::fabs(centred_sum))
          << method;
      EXPECT_NEAR(got.variance[j], positive.variance[j], most * positive.variance[j]);
      const T in_chunks = estimates_of(sample, method, positive.mean, {10, 20}).variance[j];
      EXPECT_GT(std::fabs(in_chunks - got.variance[j]), 100 * most * got.variance[j]);
    }
  }
  const Estimates<T> power_sums = estimates_of(sample, QLX_SS_METHOD_POWER_SUMS);
  for (i64 j = 0; j < sample.p; ++j) {
    EXPECT_NEAR(power_sums.mean[j], positive.mean[j] * total, most * std::fabs(total));
  }

  Task<T> task(sample);
  task.add_result(QLX_SS_ID_MEAN_ABS_DEV, sample.p);
  ASSERT_EQ(task.compute({_qlxsSSMAD, _qlxdSSMAD}, QLX_SS_MEAN_ABS_DEV, QLX_SS_METHOD_DEFAULT),
            QLX_SS_OK);
  for (i64 j = 0; j < sample.p; ++j) {
    double weighted = 0, deviations = 0;
    for (i64 i = 0; i < sample.n; ++i) weighted += double(sample.weights[i]) * sample(i, j);
    for (i64 i = 0; i < sample.n; ++i)
      deviations += double(sample.weights[i]) * std::fabs(sample(i, j) - weighted);
    EXPECT_NEAR(task[QLX_SS_ID_MEAN_ABS_DEV][j], deviations, most * std::fabs(deviations));
  }
}

// Weights of one value whose multiples round, as 1/n, 0.1 and 1/3 do, with zeros among them or
// not, by each method in one call and in chunks, and by the pooled covariance, against exact
// rationals. Each addition to their total rounded the same way, and the total drifted by about n ε
// / 4, which the running steps and the divisor took: at 10^5 observations the variance lost up to
// 8600 ε, in float 8400 ε, where now they keep their bits, as weights far apart do.
TYPED_TEST(WeightEdges, ManyWeightsOfOneValueKeepTheirTotalsDigits) {
  using T = TypeParam;
  constexpr i64 kN = 100'000;
  const double most = 8 * std::sqrt(double(kN)) * std::numeric_limits<T>::epsilon();
  const Sample<T> data = Sample<T>::random(1, kN);
  for (const T value : {T(1) / T(kN), T(0.1), T(1) / T(3)}) {
    for (const bool with_zeros : {false, true}) {
      SCOPED_TRACE(testing::Message() << "weights of " << value << (with_zeros ? " and 0" : ""));
      Sample<T> sample = data;
      for (i64 i = 0; i < kN; ++i) sample.weights.push_back(with_zeros && i % 3 == 1 ? 0 : value);
      ExactCovariance exact;
      for (i64 i = 0; i < kN; ++i) exact.add(sample.weights[i], sample(i, 0), sample(i, 0));
      const double variance = exact.covariance(), mean = exact.mean_of_x();
      for (const u64 method :
           {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_GIVEN_MEAN}) {
        for (const std::vector<i64>& cuts : {std::vector<i64>{}, {kN / 3, 2 * kN / 3}}) {
          const Estimates<T> got = estimates_of(sample, method, {T(mean)}, cuts);
          EXPECT_NEAR(got.variance[0], variance, most * variance)
              << "method " << method << " in " << cuts.size() + 1 << " calls";
          if (method != QLX_SS_METHOD_GIVEN_MEAN) {
            EXPECT_NEAR(got.mean[0], mean, most * std::sqrt(variance)) << "method " << method;
          }
        }
      }
      Task<T> task(sample);
      ask_pooled(task, 1, kN, 1);
      ASSERT_EQ(task.compute({_qlxsSSPooledCovariance, _qlxdSSPooledCovariance},
                             QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, QLX_SS_METHOD_RUNNING),
                QLX_SS_OK);
      EXPECT_NEAR(task[QLX_SS_ID_POOLED_COV][0], variance, most * variance) << "pooled";
    }
  }
}

// As the guide says, POWER_SUMS keeps no digit of a variance or a covariance that rests on the
// light weights beside one far heavier: with one weight 10^300 (float 10^12) among 1999 ones both
// lie at least half their size from the exact ones, which RUNNING keeps.
TYPED_TEST(WeightEdges, PowerSumsKeepNoDigitOfTheSpreadOfWeightsThatOneOutweighs) {
  using T = TypeParam;
  Sample<T> sample = Sample<T>::random(2, 2000);
  sample.weights.assign(sample.n, 1);
  sample.weights[1000] = T(std::is_same_v<T, float> ? 1e12 : 1e300);
  ExactCovariance variance, covariance;
  for (i64 i = 0; i < sample.n; ++i) {
    variance.add(sample.weights[i], sample(i, 0), sample(i, 0));
    covariance.add(sample.weights[i], sample(i, 0), sample(i, 1));
  }
  const Estimates<T> got = estimates_of(sample, QLX_SS_METHOD_POWER_SUMS);
  EXPECT_GE(std::fabs(got.variance[0] / variance.covariance() - 1), 0.5) << got.variance[0];
  EXPECT_GE(std::fabs(got.covariance[1] / covariance.covariance() - 1), 0.5) << got.covariance[1];
}

// The central moments of the second to the fourth order of one variable by RUNNING, on `threads`
// threads, in one call or in the chunks that the cuts make.
template <class T>
std::array<T, 3> running_central_moments(const Sample<T>& sample, int threads,
                                         std::vector<i64> cuts = {}) {
  Task<T> task(sample);
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_RAW3, QLX_SS_ID_RAW4,
                       QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3, QLX_SS_ID_CENTRAL4})
    task.add_result(id, 1);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(sample.n);
  std::sort(cuts.begin(), cuts.end());
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    if (cuts[c] == cuts[c + 1]) continue;
    task.set_data(sample.part(cuts[c], cuts[c + 1]));
    EXPECT_EQ(task.compute(kBasic, QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 | QLX_SS_CENTRAL4,
                           QLX_SS_METHOD_RUNNING, threads),
              QLX_SS_OK);
  }
  return {task[QLX_SS_ID_CENTRAL2][0], task[QLX_SS_ID_CENTRAL3][0], task[QLX_SS_ID_CENTRAL4][0]};
}

// Σ w (x − m)^order / W, with m the weighted mean, in exact sums, or Σ w |x − m|^order / W, the
// size of the terms of the moment, where `of_sizes`.
template <class T>
double exact_central_moment(const Sample<T>& sample, int order, bool of_sizes = false) {
  using Exact = MpfrNumber<4096>;
  Exact total, weighted;
  for (i64 i = 0; i < sample.n; ++i) {
    total = total + double(sample.weights[i]);
    weighted = weighted + Exact(double(sample.weights[i])) * double(sample(i, 0));
  }
  const Exact mean = weighted / total;
  Exact sum;
  for (i64 i = 0; i < sample.n; ++i) {
    Exact deviation = Exact(double(sample(i, 0))) - mean;
    if (of_sizes && compare(deviation, Exact(0)) < 0) deviation = Exact(0) - deviation;
    Exact power = double(sample.weights[i]);
    for (int k = 0; k < order; ++k) power = power * deviation;
    sum = sum + power;
  }
  return (sum / total).rounded();
}

// Values that rise along the data, with one weight `heavy` among ones at `at`.
template <class T>
Sample<T> rising_with_one_heavy_weight(i64 n, i64 at, T heavy) {
  Sample<T> sample = {1, n, {}, std::vector<T>(n, 1)};
  for (i64 i = 0; i < n; ++i) sample.cells.push_back(T(i) / T(n));
  sample.weights[at] = heavy;
  return sample;
}

// A weight that outweighs the rest by more than the square root of the range, on one to eight
// threads, in one call and in chunks cut at it, against exact rationals. The plan scales the heavy
// weight to about 1, so that the threads that hold light weights alone have totals below the
// square root of the least normal number, and the merge of two such threads took the product of
// their totals: it underflowed, the sums of the deviations between the threads' means were lost,
// and the variance came out 10 % low.
TYPED_TEST(WeightEdges, ThreadsMergeTheLightWeightsBesideAHeavyOne) {
  using T = TypeParam;
  constexpr i64 kN = 80'000;
  for (const i64 at : {i64{0}, kN / 2, kN - 1}) {
    const Sample<T> sample =
        rising_with_one_heavy_weight<T>(kN, at, T(std::is_same_v<T, float> ? 1e30 : 1e300));
    ExactCovariance exact;
    for (i64 i = 0; i < kN; ++i) exact.add(sample.weights[i], sample(i, 0), sample(i, 0));
    const double variance = exact.covariance();
    for (const int threads : {1, 4, 8}) {
      for (const std::vector<i64>& cuts :
           {std::vector<i64>{}, {at, std::min(at + 1, kN), kN * 3 / 4}}) {
        EXPECT_NEAR(running_central_moments(sample, threads, cuts)[0], variance,
                    8 * std::sqrt(double(kN)) * std::numeric_limits<T>::epsilon() * variance)
            << "the heavy weight at " << at << ", " << threads << " threads, " << cuts.size() + 1
            << " calls";
      }
    }
  }
}

// The third and fourth central moments by RUNNING of light weights before a weight 10^200 (float
// 10^25) times heavier, in the middle or last, on one to eight threads, in one call and in chunks
// cut beside it. At the plan's scale the light ones' totals lie far below the range whose powers up
// to the fourth the running steps and the merge took, and the fourth moment came out a NaN on one
// thread, the third too on four, with success, where each lies within a few ε √n of the size of
// its terms.
TYPED_TEST(WeightEdges, TheHigherMomentsOfLightWeightsBeforeAHeavyOneAreFinite) {
  using T = TypeParam;
  constexpr i64 kN = 80'000;
  const double most = 8 * std::sqrt(double(kN)) * std::numeric_limits<T>::epsilon();
  for (const i64 at : {kN / 2, kN - 1}) {
    const Sample<T> sample =
        rising_with_one_heavy_weight<T>(kN, at, T(std::is_same_v<T, float> ? 1e25 : 1e200));
    const double exact[] = {exact_central_moment(sample, 3), exact_central_moment(sample, 4)};
    const double sizes[] = {exact_central_moment(sample, 3, true), exact[1]};
    for (const int threads : {1, 4, 8}) {
      for (const std::vector<i64>& cuts : {std::vector<i64>{}, {kN / 4, at, at + 1}}) {
        const std::array<T, 3> moments = running_central_moments(sample, threads, cuts);
        for (const int order : {3, 4}) {
          const T moment = moments[order - 2];
          const bool same_sign = std::signbit(moment) == std::signbit(exact[order - 3]);
          const auto where = [&] {
            return testing::Message() << "order " << order << ", the heavy weight at " << at << ", "
                                      << threads << " threads, " << cuts.size() + 1 << " calls";
          };
          EXPECT_TRUE(std::isfinite(moment) && moment != 0 && same_sign)
              << moment << ", " << where();
          EXPECT_NEAR(moment, exact[order - 3], most * sizes[order - 3]) << where();
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
