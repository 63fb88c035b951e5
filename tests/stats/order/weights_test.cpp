// The weighted median and quantiles and the mean absolute deviation on the weights that users
// bring, against their rules computed with exact sums.
#include <mpfr.h>

#include <algorithm>
#include <compare>
#include <cstring>
#include <numeric>
#include <string>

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

// The bounds of the rule's finite results, and whether it may give a NaN, as a value beside the
// crossing is one.
template <class T>
struct ExactResults {
  T least = std::numeric_limits<T>::infinity(), largest = -least;
  bool may_be_nan = false;
};

template <class T>
ExactResults<T> exact_results(const std::vector<std::pair<T, T>>& sorted,
                              const std::vector<Exact>& reached, T order) {
  const Exact target = reached.back() * order;
  const Exact room = target * (kTargetRoom * std::numeric_limits<T>::epsilon());
  const Exact low = target - room, high = target + room;
  ExactResults<T> results;
  const auto widen = [&](const Exact& at) {
    const T result = exact_rule(sorted, reached, at, order);
    if (std::isnan(result)) {
      results.may_be_nan = true;
      return;
    }
    results.least = std::min(results.least, result);
    results.largest = std::max(results.largest, result);
  };
  widen(target), widen(low), widen(high);
  const auto first = std::ranges::lower_bound(
      reached, low, [](const Exact& a, const Exact& b) { return compare(a, b) < 0; });
  for (auto at = first; at != reached.end() && compare(*at, high) <= 0; ++at) widen(*at);
  return results;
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

// In the order that the rule walks them: by value, −0 before +0 and each NaN beyond the infinity
// of its sign, and equal values by weight, as IEEE's total order ranks both.
template <class T>
std::vector<std::pair<T, T>> sorted_pairs(const Sample<T>& sample, i64 j) {
  std::vector<std::pair<T, T>> pairs;
  for (i64 i = 0; i < sample.n; ++i) pairs.push_back({sample(i, j), sample.weight(i)});
  std::ranges::sort(pairs, [](const std::pair<T, T>& a, const std::pair<T, T>& b) {
    const auto by_value = std::strong_order(a.first, b.first);
    return (by_value != 0 ? by_value : std::strong_order(a.second, b.second)) < 0;
  });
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

// The result of every variable at each order.
template <class T>
std::vector<std::vector<T>> weighted_quantiles(const Sample<T>& sample, i64 layout) {
  std::vector<std::vector<T>> results;
  Task<T> task(sample, layout);
  for (const double order : kOrders) {
    task.set_reals(QLX_SS_ID_QUANT_ORDERS, {T(order)});
    task.add_result(QLX_SS_ID_QUANTS, sample.p);
    EXPECT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
    results.push_back(task[QLX_SS_ID_QUANTS]);
  }
  return results;
}

// In both layouts, at every order.
template <class T>
void expect_the_exact_rule(const Sample<T>& sample) {
  const std::vector<std::vector<T>> results[2] = {weighted_quantiles(sample, kLayouts[0]),
                                                  weighted_quantiles(sample, kLayouts[1])};
  for (i64 j = 0; j < sample.p; ++j) {
    const auto sorted = sorted_pairs(sample, j);
    const std::vector<Exact> reached = running_sums(sorted);
    // The interpolation rounds its share, its step and their sum, each within an ulp of the values.
    T largest_value = 0;
    for (const auto& pair : sorted) {
      if (std::isfinite(pair.first)) largest_value = std::max(largest_value, std::fabs(pair.first));
    }
    const T bound = 4 * std::numeric_limits<T>::epsilon() * largest_value;
    for (size_t r = 0; r < std::size(kOrders); ++r) {
      const auto [least, largest, may_be_nan] = exact_results(sorted, reached, T(kOrders[r]));
      for (const i64 layout : {0, 1}) {
        const T result = results[layout][r][j];
        EXPECT_TRUE(std::isnan(result) ? may_be_nan
                                       : result >= least - bound && result <= largest + bound)
            << result << " beside " << least << " to " << largest << (may_be_nan ? " or NaN" : "")
            << ", order " << kOrders[r] << ", variable " << j << ", layout " << kLayouts[layout];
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

// A sample of one variable and how many orders of its rows to try.
template <class T>
struct PairsToPermute {
  std::string name;
  Sample<T> sample;
  i64 orders;
};

// 1000 values of N(0, 1) with −NaN, +NaN and +NaN among them, with lognormal weights.
template <class T>
Sample<T> with_three_nans() {
  std::mt19937 engine(1000);
  std::normal_distribution<double> normal;
  Sample<T> sample = {1, 1000, {}, weights_of<T>({"", WeightKind::kLognormal}, 1000, engine)};
  for (i64 i = 0; i < sample.n; ++i) sample.cells.push_back(T(normal(engine)));
  const T nan = std::numeric_limits<T>::quiet_NaN();
  sample.cells[17] = -nan, sample.cells[500] = nan, sample.cells[983] = nan;
  return sample;
}

// Amounts in cents near 13085.70, each tied with a hundred others or so, and a survey's design
// weights from 0.2 to 5000, in cents too.
template <class T>
Sample<T> tied_amounts(i64 n) {
  std::mt19937 engine(n);
  std::normal_distribution<double> cents(1'308'570, 300);
  std::uniform_real_distribution<double> log_weight(std::log(0.2), std::log(5000.0));
  Sample<T> sample = {1, n, {}, {}};
  for (i64 i = 0; i < n; ++i) {
    sample.cells.push_back(T(std::round(cents(engine)) / 100));
    sample.weights.push_back(T(std::round(100 * std::exp(log_weight(engine))) / 100));
  }
  return sample;
}

template <class T>
std::vector<PairsToPermute<T>> pairs_to_permute() {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // A few rows are tried in every order.
  const auto few = [](std::string name, std::vector<T> values, std::vector<T> weights) {
    return PairsToPermute<T>{name, Sample<T>::of(values, weights), 0};
  };
  return {
      few("−NaN and +NaN among the values", {-nan, 3, 1, nan, 2, 4}, {1, 2, 1, 3, 1, 2}),
      few("a weightless −NaN, odd n", {-nan, 3, 1, nan, 2}, {0, 2, 1, 3, 1}),
      few("the crossing on the first of a run of ties", {1, 2, 2, 3}, {3, 5, 6, 1}),
      few("a run of ties of unequal weights, odd n", {1, 2, 2, 2, 3}, {1, 3, T(0.5), 2, 1}),
      few("T met within a run", {1, 2, 2, 5}, {1, 3, 1, 3}),
      few("T met exactly by sums that round", {1, 2, 3, 4, 5, 6},
          {T(0.1), T(0.2), T(0.3), T(0.3), T(0.2), T(0.1)}),
      few("−0 and +0 among the values", {0, -T{0}, -T{0}, 1, -1}, {1, 2, 1, 1, 1}),
      {"1000 values with three NaNs", with_three_nans<T>(), 6},
      {"10^5 tied amounts in cents with design weights", tied_amounts<T>(100'000), 8},
  };
}

// Every order of up to 6 rows; of more, the rows as given, reversed, by value with the lighter and
// with the heavier of equal values first, then shuffles, `count` in all.
template <class T>
std::vector<std::vector<i64>> row_orders(const Sample<T>& sample, i64 count) {
  std::vector<i64> rows(sample.n);
  std::iota(rows.begin(), rows.end(), 0);
  std::vector<std::vector<i64>> orders;
  if (count == 0) {
    do orders.push_back(rows);
    while (std::ranges::next_permutation(rows).found);
    return orders;
  }
  orders.push_back(rows);
  orders.emplace_back(rows.rbegin(), rows.rend());
  for (const bool lighter_first : {true, false}) {
    std::ranges::sort(rows, [&](i64 a, i64 b) {
      const auto by_value = std::strong_order(sample(a, 0), sample(b, 0));
      if (by_value != 0) return by_value < 0;
      return lighter_first ? sample.weight(a) < sample.weight(b)
                           : sample.weight(a) > sample.weight(b);
    });
    orders.push_back(rows);
  }
  std::mt19937 engine(count);
  while (i64(orders.size()) < count) {
    std::ranges::shuffle(rows, engine);
    orders.push_back(rows);
  }
  return orders;
}

template <class T>
Sample<T> rows_in_order(const Sample<T>& sample, const std::vector<i64>& rows) {
  Sample<T> reordered = {1, sample.n, {}, {}};
  for (const i64 i : rows) {
    reordered.cells.push_back(sample(i, 0));
    reordered.weights.push_back(sample.weight(i));
  }
  return reordered;
}

// Fails at the first order of the rows whose result at some quantile order differs in its bits from
// that of the first.
template <class T>
void expect_one_result_for_every_order(const Sample<T>& sample,
                                       const std::vector<std::vector<i64>>& orders) {
  const auto first = weighted_quantiles(rows_in_order(sample, orders[0]), kByVariable);
  for (const auto& rows : orders) {
    const auto results = weighted_quantiles(rows_in_order(sample, rows), kByVariable);
    for (size_t r = 0; r < std::size(kOrders); ++r) {
      if (std::memcmp(&results[r][0], &first[r][0], sizeof(T)) == 0) continue;
      ADD_FAILURE() << results[r][0] << " where the first order gave " << first[r][0] << ", order "
                    << kOrders[r] << ", rows from " << rows[0] << ", " << rows[1] << ", "
                    << rows[2];
      return;
    }
  }
}

TYPED_TEST(Weights, WeightedQuantilesAreTheSameForEveryOrderOfThePairs) {
  using T = TypeParam;
  for (const auto& [name, sample, count] : pairs_to_permute<T>()) {
    SCOPED_TRACE(name);
    expect_one_result_for_every_order(sample, row_orders(sample, count));
    expect_the_exact_rule(sample);
  }
}

// The statistics guide's example: of equal values the lighter weight counts first.
TYPED_TEST(Weights, EqualValuesTakeTheLighterWeightFirst) {
  using T = TypeParam;
  Task<T> task(Sample<T>::of({2, 1, 2, 3}, {6, 3, 5, 1}));
  task.set_reals(QLX_SS_ID_QUANT_ORDERS, {T(0.5)});
  task.add_result(QLX_SS_ID_QUANTS, 1);
  ASSERT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
  EXPECT_NEAR(task[QLX_SS_ID_QUANTS][0], T(1.9), 2 * std::numeric_limits<T>::epsilon());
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
