// The weighted median and quantiles and the mean absolute deviation on the weights that users
// bring, against their rules computed with exact sums.
#include <mpfr.h>

#include <algorithm>
#include <numeric>

#include "stats/fixture.h"
#include "support/mpfr_number.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kWeightedMedian = {_qlxsSSWMedian, _qlxdSSWMedian};
constexpr Routine kDeviations = {_qlxsSSMAD, _qlxdSSMAD};

// Wide enough to add any doubles of a few million without rounding.
using Exact = MpfrNumber<2400>;

// The weighted quantile by the rule's steps with exact sums, of values sorted with their weights,
// for the target given; only the interpolation's result is rounded, once.
template <class T>
T exact_rule(const std::vector<std::pair<T, T>>& sorted, const std::vector<Exact>& reached,
             const Exact& target, T order) {
  const i64 n = sorted.size();
  const auto value = [&](i64 k) { return sorted[k].first; };
  i64 k = 0;
  while (compare(reached[k], target) < 0 && k < n - 1) ++k;
  if (compare(reached[k], target) > 0) {
    const Exact below = k > 0 ? reached[k - 1] : Exact(0);
    i64 previous = k - 1;
    while (previous >= 0 && !(sorted[previous].second > 0)) --previous;
    if (compare(below, 0) <= 0 || previous < 0) return value(k);
    const Exact rest = (reached[n - 1] - sorted[k].second) * order;
    if (n % 2 && compare(below, rest) == 0) return value(k);
    const Exact share = (target - below) / (reached[k] - below);
    return (Exact(value(previous)) + share * (Exact(value(k)) - value(previous)))
        .template rounded<T>();
  }
  if (n % 2 || k == n - 1) return value(k);
  i64 next = k + 1;
  while (next < n - 1 && !(sorted[next].second > 0)) ++next;
  return ((Exact(value(k)) + value(next)) * 0.5).template rounded<T>();
}

// The least and the largest result of the rule with exact sums for targets within kTargetRoom of
// the exact target, relative: a weight counts in a sum as the format rounds it, and comparisons of
// the sums are as close as that. The rule's result is continuous in the target but where the
// running sum meets it exactly, and there it lies between the values on either side.
constexpr double kTargetRoom = 4;

// The running sums of the weights of values sorted with them, exact.
template <class T>
std::vector<Exact> running_sums(const std::vector<std::pair<T, T>>& sorted) {
  std::vector<Exact> reached;
  Exact sum;
  for (const auto& pair : sorted) reached.push_back(sum = sum + pair.second);
  return reached;
}

template <class T>
std::pair<T, T> exact_results(const std::vector<std::pair<T, T>>& sorted,
                              const std::vector<Exact>& reached, T order) {
  const Exact target = reached.back() * order;
  const Exact room = target * (kTargetRoom * std::numeric_limits<T>::epsilon());
  const Exact low = target - room, high = target + room;
  T least = exact_rule(sorted, reached, target, order), largest = least;
  const auto widen = [&](const Exact& at) {
    const T result = exact_rule(sorted, reached, at, order);
    least = std::min(least, result), largest = std::max(largest, result);
  };
  widen(low), widen(high);
  const auto first = std::ranges::lower_bound(
      reached, low, [](const Exact& a, const Exact& b) { return compare(a, b) < 0; });
  for (auto at = first; at != reached.end() && compare(*at, high) <= 0; ++at) widen(*at);
  return {least, largest};
}

// Distinct values, so that their order, and so the rule's result, is one: a shuffle of 0 to n − 1,
// each moved by less than a half.
template <class T>
std::vector<T> distinct_values(i64 n, std::mt19937& engine) {
  std::vector<i64> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::shuffle(order, engine);
  std::uniform_real_distribution<double> uniform(0, 0.5);
  std::vector<T> values;
  for (const i64 k : order) values.push_back(T(double(k) + uniform(engine)));
  return values;
}

template <class T>
std::vector<std::pair<T, T>> sorted_pairs(const Sample<T>& sample, i64 j) {
  std::vector<std::pair<T, T>> pairs;
  for (i64 i = 0; i < sample.n; ++i) pairs.push_back({sample(i, j), sample.weight(i)});
  std::ranges::sort(pairs);
  return pairs;
}

// A value in two variables, each its own shuffle.
template <class T>
Sample<T> weighted_sample(const WeightFamily& family, i64 n) {
  std::mt19937 engine(n + 7 * i64(family.kind) + i64(family.parameter));
  Sample<T> sample = {2, n, {}, weights_of<T>(family, n, engine)};
  const auto first = distinct_values<T>(n, engine), second = distinct_values<T>(n, engine);
  for (i64 i = 0; i < n; ++i) sample.cells.insert(sample.cells.end(), {first[i], second[i]});
  return sample;
}

// The light weight of 1e-160 (float 1e-20) on 1, 2, 3, 4, first and last.
template <class T>
std::vector<Sample<T>> with_one_light_weight() {
  const T light = std::is_same_v<T, float> ? T(1e-20) : T(1e-160);
  return {Sample<T>::of({1, 2, 3, 4}, {light, 1, 1, 1}),
          Sample<T>::of({1, 2, 3, 4}, {1, 1, 1, light})};
}

constexpr double kOrders[] = {0, 0.05, 0.25, 0.5, 0.75, 0.95, 1};

// In both layouts, at every order.
template <class T>
void expect_the_exact_rule(const Sample<T>& sample) {
  std::vector<std::vector<T>> results[2];
  for (const i64 layout : {0, 1}) {
    Task<T> task(sample, kLayouts[layout]);
    for (const double order : kOrders) {
      task.set_reals(QLX_SS_ID_QUANT_ORDERS, {T(order)});
      task.add_result(QLX_SS_ID_QUANTS, sample.p);
      ASSERT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
      results[layout].push_back(task[QLX_SS_ID_QUANTS]);
    }
  }
  // The interpolation rounds its share, its step and their sum.
  const T bound = 4 * std::numeric_limits<T>::epsilon() * T(sample.n);
  for (i64 j = 0; j < sample.p; ++j) {
    const auto sorted = sorted_pairs(sample, j);
    const std::vector<Exact> reached = running_sums(sorted);
    for (size_t r = 0; r < std::size(kOrders); ++r) {
      const auto [least, largest] = exact_results(sorted, reached, T(kOrders[r]));
      for (const i64 layout : {0, 1}) {
        const T result = results[layout][r][j];
        EXPECT_TRUE(result >= least - bound && result <= largest + bound)
            << result << " beside " << least << " to " << largest << ", order " << kOrders[r]
            << ", variable " << j << ", layout " << kLayouts[layout];
      }
    }
  }
}

template <class T>
class Weights : public testing::Test {};
TYPED_TEST_SUITE(Weights, Reals);

TYPED_TEST(Weights, WeightedQuantilesFollowTheRuleWithExactSums) {
  using T = TypeParam;
  for (const WeightFamily& family : weight_families<T>()) {
    for (const i64 n : {10, 11, 1000, 100'000}) {
      if (n == 100'000 && family.kind != WeightKind::kImportance) continue;
      SCOPED_TRACE(testing::Message() << family.name << " " << family.parameter << ", n = " << n);
      expect_the_exact_rule(weighted_sample<T>(family, n));
    }
  }
  for (const Sample<T>& sample : with_one_light_weight<T>()) expect_the_exact_rule(sample);
  // A negative weight that outweighs the rest by far: the order times the total overflowed in the
  // part that it kept of what its product rounds off, and every order gave the largest value.
  for (const i64 at : {0, 5}) {
    SCOPED_TRACE(testing::Message() << "a heavy negative weight at " << at);
    Sample<T> sample = weighted_sample<T>({"ones", WeightKind::kOnes}, 11);
    sample.weights[at] = -std::numeric_limits<T>::max() / 4;
    expect_the_exact_rule(sample);
  }
}

// Σ w |x − m| / Σ w about the exact weighted mean m, rounded.
template <class T>
T exact_mean_deviation(const Sample<T>& sample, i64 j) {
  Exact weights, weighted;
  for (i64 i = 0; i < sample.n; ++i) {
    weights = weights + sample.weight(i);
    weighted = weighted + Exact(sample.weight(i)) * sample(i, j);
  }
  const T mean = (weighted / weights).template rounded<T>();
  Exact deviations;
  for (i64 i = 0; i < sample.n; ++i)
    deviations = deviations + Exact(sample.weight(i)) * std::abs(sample(i, j) - mean);
  return (deviations / weights).template rounded<T>();
}

TYPED_TEST(Weights, MeanDeviationsOfEveryFamilyAreThoseOfExactSums) {
  using T = TypeParam;
  std::vector<Sample<T>> samples = with_one_light_weight<T>();
  for (const WeightFamily& family : weight_families<T>()) {
    for (const i64 n : {10, 1000}) samples.push_back(weighted_sample<T>(family, n));
  }
  for (const Sample<T>& sample : samples) {
    for (const i64 layout : kLayouts) {
      Task<T> task(sample, layout);
      task.add_result(QLX_SS_ID_MEAN_ABS_DEV, sample.p);
      ASSERT_EQ(task.compute(kDeviations, QLX_SS_MEAN_ABS_DEV, QLX_SS_METHOD_DEFAULT), QLX_SS_OK)
          << "n = " << sample.n << ", weight 0 " << sample.weight(0);
      const bool weightless = std::ranges::all_of(sample.weights, [](T w) { return w == 0; });
      for (i64 j = 0; j < sample.p; ++j) {
        // Plain sums of the deviations lose a few ε √n of the values' size; weights all 0 give 0.
        const T bound =
            16 * std::numeric_limits<T>::epsilon() * std::sqrt(T(sample.n)) * T(sample.n);
        EXPECT_NEAR(task[QLX_SS_ID_MEAN_ABS_DEV][j],
                    weightless ? T{0} : exact_mean_deviation(sample, j), bound)
            << "n = " << sample.n << ", weight 0 " << sample.weight(0);
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
