/*
 * Compares the sorts, contiguous and with a stride, and the selection with std::sort on the arrays
 * of samples(), in double and float. A separate test feeds them NaNs, for which no order is
 * defined, and asks only that the elements remain a permutation of the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "zeb/numeric.h"

namespace {

// Arrays of several lengths: random, with many ties, constant, ascending and descending.
template <class T>
std::vector<std::vector<T>> samples() {
  std::mt19937 random(1);
  std::vector<std::vector<T>> all;
  for (int n : {1, 2, 3, 7, 8, 9, 64, 1001}) {
    for (int shape = 0; shape < 5; ++shape) {
      auto& x = all.emplace_back(n);
      for (int i = 0; i < n; ++i) {
        // Both random numbers are drawn for every element, whatever the shape, so the sequence
        // does not depend on which value is used.
        const int values[] = {int(random() % 100000), int(random() % 4), 5, i, -i};
        x[i] = values[shape];
      }
    }
  }
  return all;
}

template <class T>
void expect_sorted(auto sort, auto sort_step, auto select) {
  EXPECT_EQ(sort(0, nullptr), 0);
  for (const std::vector<T>& input : samples<T>()) {
    const int n = input.size();
    std::vector<T> expected = input, x = input;
    std::ranges::sort(expected);
    EXPECT_EQ(sort(n, x.data()), 0);
    EXPECT_EQ(x, expected);

    // The last element sits at 3 (n - 1), so the array ends right on it: 7 slots for n = 3. The
    // filler 0.5 equals no sample, so a disturbed gap shows up.
    std::vector<T> spread(3 * n - 2, 0.5), spread_expected = spread;
    for (int i = 0; i < n; ++i) spread[3 * i] = input[i], spread_expected[3 * i] = expected[i];
    EXPECT_EQ(sort_step(n, spread.data(), 3), 0);
    EXPECT_EQ(spread, spread_expected);

    for (int k : {0, n / 3, n / 2, n - 1}) {
      x = input;
      EXPECT_EQ(select(n, x.data(), k), expected[k]);
      // Selection promises only that nothing before k is larger than x[k] and nothing after it
      // smaller. Sorting each side on its own then yields the full order; an element on the wrong
      // side would spoil it.
      std::sort(x.begin(), x.begin() + k);
      std::sort(x.begin() + k + 1, x.end());
      EXPECT_EQ(x, expected) << "selecting " << k << " of " << n;
    }
  }
}

TEST(Sort, Doubles) { expect_sorted<double>(__qlxdQSort, __qlxdQSortStep, __qlxdQSortSelect); }
TEST(Sort, Floats) { expect_sorted<float>(__qlxsQSort, __qlxsQSortStep, __qlxsQSortSelect); }

TEST(Sort, NansLoseNoElementAndStayInBounds) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<double> input(3 + trial % 40);
    // About a third of the values are NaN, and the rest are digits with many ties.
    for (double& value : input) value = random() % 3 ? double(random() % 10) : NAN;
    std::vector<double> sorted = input, selected = input;
    __qlxdQSort(sorted.size(), sorted.data());
    __qlxdQSortSelect(selected.size(), selected.data(), selected.size() / 2);
    // NaN differs from itself under ==, so the permutation check needs a predicate that pairs
    // NaNs.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(std::ranges::is_permutation(input, sorted, same));
    EXPECT_TRUE(std::ranges::is_permutation(input, selected, same));
  }
}

}  // namespace
