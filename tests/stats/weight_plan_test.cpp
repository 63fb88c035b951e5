// The one plan of the weights that every weighted routine reads: the look that gives their span and
// signs against the weights written out, and what its scale does to the weights of each routine.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "stats/fixture.h"
#include "stats/weight_sums.h"
#include "support/weight_families.h"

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

// The look written out as every weight's sum is formed: the span by the rule, the sums of all the
// weights after the earlier ones, and no sum left out but where the span alone, of weights that are
// all positive normal numbers, shows that they keep no bits.
template <class T>
stats::WeightLook<T> look_with_every_sum(const std::vector<T>& weights,
                                         stats::WeightSums<T> earlier) {
  const i64 n = i64(weights.size());
  const SpanWrittenOut<T> rule(weights);
  stats::WeightLook<T> look = {.span = rule.span,
                               .total = earlier.total,
                               .squares = earlier.squares,
                               .count = n,
                               .negative = std::ranges::any_of(weights, [](T w) { return w < 0; }),
                               .heaviest_negative = rule.heaviest_negative};
  const bool positive_normal = std::ranges::all_of(weights, [](T w) {
    return w >= std::numeric_limits<T>::min() && w <= std::numeric_limits<T>::max();
  });
  look.plain_by_bounds =
      positive_normal && stats::WeightPlan<T>::keeps_no_bits_by_span(rule.span, n, earlier);
  stats::WeightBounds<T> unused;
  if (!look.plain_by_bounds) stats::add_in_lanes<false, false>(weights.data(), n, look, unused);
  if (look.plain_by_bounds) look.total = look.squares = 0;
  return look;
}

template <class T>
bool same_bits(T x, T y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// The plan written out from look_with_every_sum(): of the caller's weights, and where it scales
// them, of the scaled copy.
template <class T>
struct PlanWrittenOut {
  stats::WeightPlan<T> plan;
  std::vector<T> read;  // the weights that the pass reads

  PlanWrittenOut(const std::vector<T>& weights, stats::WeightSums<T> earlier,
                 typename stats::WeightPlan<T>::Reach reach) {
    const i64 n = i64(weights.size());
    const stats::WeightLook<T> look = look_with_every_sum(weights, earlier);
    stats::WeightSpan span = look.span;
    if (reach.by_magnitude) span.largest = std::max(span.largest, look.heaviest_negative);
    plan = stats::WeightPlan<T>::make(span, n + 1, std::numeric_limits<int>::min(), reach);
    plan.negative = look.negative;
    read = weights;
    if (plan.scale != 0) {
      const Scratch<T> copy =
          stats::weights_scaled_by(weights.data(), n, plan.scale, look.span.least);
      read.assign(copy.get(), copy.get() + n);
    }
    const stats::WeightSums<T> at_scale = {std::ldexp(earlier.total, plan.scale),
                                           std::ldexp(earlier.squares, 2 * plan.scale)};
    const stats::WeightLook<T> read_look =
        plan.scale != 0 ? look_with_every_sum(read, at_scale) : look;
    plan.keep_bits = stats::sums_keep_bits(read_look, read.data(), n);
  }
};

// Weights of every family and of some that lie at the edges of the look: one weight so far from the
// rest that the scale takes it to a subnormal or to 0, one heavy weight beside ones at every ratio
// up to where the sums keep their bits and beyond, infinities, NaNs, negative weights and zeros.
template <class T>
std::vector<std::pair<std::string, std::vector<T>>> weights_at_the_edges() {
  using Limits = std::numeric_limits<T>;
  std::vector<std::pair<std::string, std::vector<T>>> all;
  std::mt19937 engine(5);
  for (const i64 n : {1, 31, 32, 33, 100, 1000, 40'000}) {
    for (const WeightReach reach : {WeightReach::kFormat, WeightReach::kOlderModule}) {
      for (const WeightFamily& family : weight_families<T>(reach))
        all.push_back({family.name, weights_of<T>(family, n, engine)});
    }
  }
  for (const i64 n : {100, 10'000}) {
    for (int binade = 0; binade <= 24; binade += 2) {
      std::vector<T> weights(n, 1);
      weights[n / 3] = std::ldexp(T{1}, binade);
      all.push_back({"one 2^" + std::to_string(binade) + " among ones", weights});
    }
  }
  const T odd_ones[] = {0,
                        -T(0.0),
                        T(-3.5),
                        Limits::denorm_min(),
                        Limits::min() / 4,
                        Limits::max(),
                        Limits::infinity(),
                        Limits::quiet_NaN()};
  for (const T odd : odd_ones) {
    for (const T around : {T(0.5), Limits::max() / 4, Limits::min() * 8}) {
      for (const bool zero_first : {false, true}) {
        std::vector<T> weights(1000);
        for (i64 i = 0; i < 1000; ++i) weights[i] = around * T(1 + i % 7);
        weights[0] = zero_first ? T(0) : weights[0];
        weights[517] = odd;
        all.push_back(
            {zero_first ? "a 0 first, an odd one later" : "an odd one among others", weights});
      }
    }
  }
  return all;
}

// The plan that one look at the weights makes, whose sums are formed only where a bound leaves the
// plan open, is the plan that every sum formed gives, field for field: scale, whether the sums keep
// their bits, whether a weight is negative, the span; and the tally that the look gives the origin
// is the one that the origin forms from the weights that the pass reads, block by block, bit for
// bit. After earlier weights too, and for every routine's reach.
TYPED_TEST(WeightPlan, OneLookGivesThePlanOfEverySumFormedAndTheOriginsTally) {
  using T = TypeParam;
  using Plan = stats::WeightPlan<T>;
  for (const auto& [name, weights] : weights_at_the_edges<T>()) {
    const i64 n = i64(weights.size());
    for (const stats::WeightSums<T> earlier :
         {stats::WeightSums<T>{}, stats::WeightSums<T>{T(3), T(5), T(2)}}) {
      for (const auto reach : {Plan::kPowersOfSums, Plan::kProductsOfTwo, Plan::kRunningSums}) {
        SCOPED_TRACE(testing::Message() << n << " weights, " << name << ", earlier total "
                                        << earlier.total << ", band " << reach.band);
        const PlanWrittenOut<T> expected(weights, earlier, reach);
        const auto earlier_at = [&](int scale) {
          return stats::WeightSums<T>{std::ldexp(earlier.total, scale),
                                      std::ldexp(earlier.squares, 2 * scale)};
        };
        Plan plan;
        Scratch<T> scaled;
        stats::BlockTally tally;
        ASSERT_TRUE(tally.start_with_room(n));
        // Without the origin's tally, the look totals the weights its own way.
        for (stats::BlockTally* origin : {static_cast<stats::BlockTally*>(nullptr), &tally}) {
          ASSERT_TRUE(stats::plan_weights(weights.data(), n, stats::WeightSpan{},
                                          std::numeric_limits<int>::min(), earlier_at, reach, plan,
                                          scaled, origin));
          EXPECT_EQ(plan.scale, expected.plan.scale);
          EXPECT_EQ(plan.keep_bits, expected.plan.keep_bits) << (origin ? "tallied" : "totalled");
          EXPECT_EQ(plan.negative, expected.plan.negative);
          EXPECT_EQ(plan.span.least, expected.plan.span.least);
          EXPECT_EQ(plan.span.largest, expected.plan.span.largest);
        }
        const T* read = plan.scale != 0 ? scaled.get() : weights.data();
        ASSERT_TRUE(std::equal(read, read + n, expected.read.begin(), same_bits<T>));
        const stats::NonzeroWeights<T> nonzero = {read};
        stats::BlockTally own;
        nonzero.tally_blocks(n, own);
        EXPECT_EQ(tally.whole.count, own.whole.count);
        EXPECT_TRUE(same_bits(tally.whole.weight, own.whole.weight));
        for (i64 start = 0; start < n; start += stats::kSampleBlock) {
          ASSERT_TRUE(
              same_bits(tally.sizes[start / stats::kSampleBlock],
                        nonzero.tally(start, std::min(start + stats::kSampleBlock, n)).weight))
              << "block from " << start;
        }
      }
    }
  }
}

// The sample that an origin takes by weight is the same from the look's tally as from its own.
TYPED_TEST(WeightPlan, TheOriginsSampleIsTheSameFromTheLooksTally) {
  using T = TypeParam;
  for (const auto& [name, weights] : weights_at_the_edges<T>()) {
    const i64 n = i64(weights.size());
    SCOPED_TRACE(testing::Message() << n << " weights, " << name);
    stats::BlockTally tally;
    ASSERT_TRUE(tally.start_with_room(n));
    stats::look_at_weights(weights.data(), n, stats::WeightSums<T>{}, &tally);
    const stats::Observations<T> data = stats::one_variable(weights.data(), n);
    i64 rows[stats::kOriginSample], own_rows[stats::kOriginSample];
    const i64 sampled =
        stats::sample_of(data, stats::NonzeroWeights<T>{weights.data(), &tally}, rows);
    ASSERT_EQ(sampled, stats::sample_of(data, stats::NonzeroWeights<T>{weights.data()}, own_rows));
    EXPECT_TRUE(std::equal(rows, rows + sampled, own_rows));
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
