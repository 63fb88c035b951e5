// The one plan of the weights that every weighted routine reads: the look that gives their span and
// signs against the weights written out, and what its scale does to the weights of each routine.
#include <cmath>
#include <limits>
#include <vector>

#include "stats/fixture.h"
#include "stats/weight_sums.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr Routine kPooled = {_qlxsSSPooledCovariance, _qlxdSSPooledCovariance};
constexpr Routine kWeightedMedian = {_qlxsSSWMedian, _qlxdSSWMedian};

template <class T>
class WeightPlan : public testing::Test {};
TYPED_TEST_SUITE(WeightPlan, Reals);

// The span by the rule written out: the binary exponents of the least magnitude of the finite
// weights other than 0, of the largest finite positive weight, and of the largest magnitude of a
// finite negative one.
template <class T>
struct SpanWrittenOut {
  explicit SpanWrittenOut(const std::vector<T>& weights) {
    for (const T w : weights) {
      if (w == 0 || !std::isfinite(w)) continue;
      span.least = std::min(span.least, std::ilogb(w));
      if (w > 0) span.largest = std::max(span.largest, std::ilogb(w));
      if (w < 0) heaviest_negative = std::max(heaviest_negative, std::ilogb(w));
    }
  }

  stats::WeightSpan span;
  int heaviest_negative = std::numeric_limits<int>::min();
};

// Ordinary weights with one weight put in at one place, in the lanes or in the tail of the look,
// among zeros or not: the look's span and its finding of a negative weight are the rule's, whatever
// the weights the leading bits settle, and its sums those of the weights.
TYPED_TEST(WeightPlan, TheLookFindsTheSpanAndTheSignsOfEveryWeight) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  const T odd_ones[] = {0,
                        -T(0.0),
                        T(-3.5),
                        -Limits::denorm_min(),
                        Limits::denorm_min(),
                        Limits::min() / 4,
                        T(0x1p-100),
                        Limits::max(),
                        -Limits::max(),
                        Limits::infinity(),
                        -Limits::infinity(),
                        Limits::quiet_NaN()};
  for (const i64 n : {1, 7, 64, 99}) {
    for (const bool among_zeros : {false, true}) {
      for (const T odd : odd_ones) {
        for (const i64 at : {i64{0}, n / 2, n - 1}) {
          std::vector<T> weights(n);
          for (i64 i = 0; i < n; ++i) weights[i] = among_zeros && i % 3 ? T(0) : T(0.75 + i % 5);
          weights[at] = odd;
          SCOPED_TRACE(testing::Message() << n << " weights" << (among_zeros ? " among zeros" : "")
                                          << ", " << odd << " at " << at);
          const stats::WeightLook<T> look = stats::look_at_weights(weights.data(), n);
          const SpanWrittenOut<T> rule(weights);
          EXPECT_EQ(look.span.least, rule.span.least);
          EXPECT_EQ(look.span.largest, rule.span.largest);
          const bool negative = std::ranges::any_of(weights, [](T w) { return w < 0; });
          EXPECT_EQ(look.negative, negative);
          if (negative) {
            EXPECT_EQ(look.heaviest_negative, rule.heaviest_negative);
          }
        }
      }
    }
  }
}

// Weights so far apart that the plan's scale takes the light one below the least number: it keeps
// its sign as the least number, so that its observation counts as it does at the caller's scale.
// Its value is infinite, and every estimate that it enters is not finite; the light weight came
// first, before the heavy one, where a weight of 0 would leave its observation out, and the basic
// estimates gave the heavy observation's value alone.
TYPED_TEST(WeightPlan, AWeightThatTheScaleTakesBelowTheLeastNumberCountsStill) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const T light = kFloat ? T(0x1p-100) : T(0x1p-600), heavy = kFloat ? T(0x1p120) : T(0x1p1000);
  const Sample<T> sample = Sample<T>::of({std::numeric_limits<T>::infinity(), 1}, {light, heavy});
  for (const u64 method : {QLX_SS_METHOD_RUNNING, QLX_SS_METHOD_POWER_SUMS}) {
    Task<T> task(sample);
    task.add_result(QLX_SS_ID_MEAN, 1);
    ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN, method), QLX_SS_OK);
    EXPECT_FALSE(std::isfinite(task[QLX_SS_ID_MEAN][0])) << "method " << method;
  }
  Task<T> pooled(sample);
  ask_pooled(pooled, 1, sample.n, 1);
  ASSERT_EQ(pooled.compute(kPooled, QLX_SS_POOLED_MEAN | QLX_SS_GROUP_MEANS, QLX_SS_METHOD_RUNNING),
            QLX_SS_OK);
  EXPECT_FALSE(std::isfinite(pooled[QLX_SS_ID_POOLED_MEAN][0]));
  // The whole weight is reached only with the light weight's value, the larger.
  Task<T> median(sample);
  median.set_reals(QLX_SS_ID_QUANT_ORDERS, {1});
  median.add_result(QLX_SS_ID_QUANTS, 1);
  ASSERT_EQ(median.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
  EXPECT_EQ(median[QLX_SS_ID_QUANTS][0], std::numeric_limits<T>::infinity());
}

// A positive weight so heavy that the plan scales the weights, beside a negative one heavier
// still: the total is below 0, POWER_SUMS leaves its sums undivided and COV its centred sums, and
// they are those of the weights as the caller gave them, where they were those of the plan's
// scale.
TYPED_TEST(WeightPlan, UndividedSumsAreThoseOfTheCallersWeights) {
  using T = TypeParam;
  constexpr bool kFloat = std::is_same_v<T, float>;
  const T heavy = kFloat ? T(0x1p120) : T(0x1p1000);
  Sample<T> sample = Sample<T>::random(1, 40, true);
  sample.weights[5] = heavy;
  sample.weights[17] = -2 * heavy;
  const T epsilon = std::numeric_limits<T>::epsilon();
  double total = 0, sum = 0, centred = 0, size = 0;
  for (i64 i = 0; i < sample.n; ++i) {
    total += sample.weight(i);
    sum += double(sample.weight(i)) * sample(i, 0);
  }
  for (i64 i = 0; i < sample.n; ++i) {
    const double d = sample(i, 0) - sum / total;
    centred += sample.weight(i) * d * d;
    size += std::fabs(sample.weight(i)) * d * d;
  }
  Task<T> task(sample);
  task.add_result(QLX_SS_ID_MEAN, 1);
  ASSERT_EQ(task.compute(kBasic, QLX_SS_MEAN, QLX_SS_METHOD_POWER_SUMS), QLX_SS_OK);
  EXPECT_NEAR(task[QLX_SS_ID_MEAN][0], sum, 8 * epsilon * std::fabs(sum));
  Task<T> covariance(sample);
  covariance.add_result(QLX_SS_ID_MEAN, 1);
  covariance.add_result(QLX_SS_ID_COV, 1);
  covariance.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  ASSERT_EQ(covariance.compute(kBasic, QLX_SS_COV, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
  EXPECT_NEAR(covariance[QLX_SS_ID_COV][0], centred, 64 * epsilon * size);
}

}  // namespace
}  // namespace zeb::test
