// What the guide says of the count that a task carries and of the divisor of its variances: where
// a float count stops, what an empty chunk gives, which weights the divisor serves and what the
// plain sums of weights lose.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "stats/exact_sums.h"
#include "stats/fixture.h"
#include "stats/large/samples.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr SSEstimateMask kVariance = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2;
constexpr u64 kMethods[] = {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS};

// A task of one variable that carries its mean, variance and pair of sums of weights from call to
// call.
template <class T>
struct Stream {
  explicit Stream(const Sample<T>& first) : task(first) {
    for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
      task.add_result(id, 1);
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  }

  QlxStatus feed(const Sample<T>& chunk, u64 method) {
    task.set_data(chunk);
    return task.compute(kBasic, kVariance, method);
  }

  std::vector<T> state() {
    return {task[QLX_SS_ID_MEAN][0], task[QLX_SS_ID_CENTRAL2][0], task[QLX_SS_ID_ACCUM_WEIGHTS][0],
            task[QLX_SS_ID_ACCUM_WEIGHTS][1]};
  }

  Task<T> task;
};

template <class T>
class CountsAndDivisors : public testing::Test {};
TYPED_TEST_SUITE(CountsAndDivisors, Reals);

// A float task's count by RUNNING, which adds each observation in turn, stops where 2^24 + 1 rounds
// back to 2^24, as the guide says, whether the observations come in one call or after it; by the
// power sums and a given mean the count goes on as the type rounds it; in double every count goes
// on.
TYPED_TEST(CountsAndDivisors, AFloatCountStopsAtTwoToTheTwentyFourthByTheRunningMethod) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const double stops = stated_on_page("docs/statistics.md",
                                      "`accumWeights` of a stream of floats without weights holds "
                                      "{} however many observations follow")[0];
  constexpr i64 kLimit = i64{1} << 24, kMore = 5;
  ASSERT_EQ(stops, double(kLimit));
  const Sample<T> all = Sample<T>::of(std::vector<T>(kLimit + kMore, T(2)));
  for (const u64 method :
       {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_GIVEN_MEAN}) {
    const double want = !kFloat                           ? double(all.n)
                        : method == QLX_SS_METHOD_RUNNING ? stops
                                                          : double(T(all.n));
    for (const i64 first : {kLimit, kLimit + kMore, kLimit - 1, i64{4096}}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", first call " << first);
      Stream<T> stream(all);
      ASSERT_EQ(stream.feed(all.part(0, first), method), QLX_SS_OK);
      if (first < all.n) {
        ASSERT_EQ(stream.feed(all.part(first, all.n), method), QLX_SS_OK);
      }
      EXPECT_EQ(double(stream.state()[2]), want);
      EXPECT_EQ(double(stream.state()[3]), want);
      if (method == QLX_SS_METHOD_RUNNING) {
        EXPECT_EQ(stream.state()[0], T(2));
      }
    }
  }
}

// An empty chunk of a call that goes on is refused as a task's creation refuses one, and leaves
// the estimates and the pair as they were, so that the stream goes on as if it had not come.
TYPED_TEST(CountsAndDivisors, AnEmptyChunkThatGoesOnIsRefusedAndChangesNothing) {
  using T = TypeParam;
  const double status = stated_on_page("docs/statistics.md",
                                       "a chunk of no observations in a call that goes on is "
                                       "refused with `QLX_SS_BAD_COUNT` (-{}")[0];
  ASSERT_EQ(status, -double(QLX_SS_BAD_COUNT));
  const Sample<T> sample = Sample<T>::random(1, 300, true);
  for (const u64 method : kMethods) {
    Stream<T> chunked(sample), whole(sample);
    ASSERT_EQ(chunked.feed(sample.part(0, 100), method), QLX_SS_OK);
    const auto before = chunked.state();
    EXPECT_EQ(chunked.feed(sample.part(100, 100), method), QLX_SS_BAD_COUNT);
    EXPECT_EQ(chunked.state(), before);
    ASSERT_EQ(chunked.feed(sample.part(100, 300), method), QLX_SS_OK);

    ASSERT_EQ(whole.feed(sample.part(0, 100), method), QLX_SS_OK);
    ASSERT_EQ(whole.feed(sample.part(100, 300), method), QLX_SS_OK);
    EXPECT_EQ(chunked.state(), whole.state()) << method;
  }
}

// The variance's divisor W − W₂/W serves reliability weights; counts of repeated observations
// want W − 1, and the guide's conversion from the pair gives it: the variance of the counts times
// (W − W₂/W) / (W − 1) is the variance of the observations repeated, in one call and in chunks.
TYPED_TEST(CountsAndDivisors, TheDivisorOfCountsFollowsFromThePair) {
  using T = TypeParam;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  std::mt19937 engine(12);
  std::uniform_int_distribution<int> count(1, 20);
  const Sample<T> counted = [&] {
    Sample<T> sample = Sample<T>::random(1, 2000);
    for (i64 i = 0; i < sample.n; ++i) sample.weights.push_back(T(count(engine)));
    return sample;
  }();
  std::vector<T> repeated;
  for (i64 i = 0; i < counted.n; ++i)
    repeated.insert(repeated.end(), i64(counted.weights[i]), counted.cells[i]);
  ExactCovariance exact;
  for (const T x : repeated) exact.add(1, x, x);
  const double frequency_variance = exact.covariance();
  for (const u64 method : kMethods) {
    for (const i64 cut : {counted.n, i64{700}}) {
      Stream<T> stream(counted);
      ASSERT_EQ(stream.feed(counted.part(0, cut), method), QLX_SS_OK);
      if (cut < counted.n) {
        ASSERT_EQ(stream.feed(counted.part(cut, counted.n), method), QLX_SS_OK);
      }
      const std::vector<T> state = stream.state();
      const double variance = state[1], w = state[2], w2 = state[3];
      const double converted = variance * (w - w2 / w) / (w - 1);
      EXPECT_NEAR(converted / frequency_variance, 1, 20 * std::sqrt(counted.n) * kEpsilon)
          << method << " in chunks from " << cut;
      // The reliability divisor alone is off by the share that W − 1 and W − W₂/W differ by.
      EXPECT_GT(std::abs(variance / frequency_variance - 1), 3e-4);
    }
  }
}

// The guide's table of what the plain sums of weights lose: the pair's W and W₂, the divisor
// W − W₂/W formed from it and the variance by RUNNING, against exact sums, each within a factor
// of two of the page's figure, and none where the page gives none.
TYPED_TEST(CountsAndDivisors, TheDivisorLosesWhatThePlainSumsOfWeightsRound) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  const auto rows = table_on_page(
      "docs/statistics.md",
      "| Weights | n | n W₂ / (W² − W₂) | double W | W₂ | W − W₂/W | variance | float W | W₂ | "
      "W − W₂/W | variance |");
  ASSERT_EQ(rows.size(), sample_weights().size());
  for (const SampleWeights& family : sample_weights()) {
    const auto row = std::ranges::find_if(rows, [&](const auto& r) { return r[0] == family.name; });
    ASSERT_NE(row, rows.end()) << family.name;
    const auto [values, weights] = weighted_sample<T>(family);
    ExactCovariance exact;
    for (i64 i = 0; i < family.n; ++i) exact.add(weights[i], values[i], values[i]);
    Stream<T> stream(Sample<T>::of(values, weights));
    ASSERT_EQ(stream.feed(Sample<T>::of(values, weights), QLX_SS_METHOD_RUNNING), QLX_SS_OK);
    const std::vector<T> state = stream.state();
    const T w = state[2], w2 = state[3];
    const double found[] = {w, w2, T(w - w2 / w), state[1]};
    const auto [total, squares] = exact.weight_sums();
    const double want[] = {total, squares, exact.divisor(), exact.covariance()};
    for (int k = 0; k < 4; ++k) {
      const double error = std::abs(found[k] / want[k] - 1) / kEpsilon;
      const double stated = number_in_cell((*row)[3 + k + 4 * kFloat]);
      const auto where = testing::Message() << family.name << ", column " << k;
      if (stated == 0) {
        EXPECT_EQ(error, 0) << where;
      } else {
        EXPECT_GT(error, stated / 2) << where;
        EXPECT_LT(error, stated * 2) << where;
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
