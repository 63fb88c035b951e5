// The sum of some weights and the sum of their squares.
#pragma once

namespace zeb::stats {

template <class T>
struct WeightSums {
  T total = 0, squares = 0;

  void add(T weight) {
    total += weight;
    squares += weight * weight;
  }

  // What an unbiased variance divides by: n - 1 for unit weights.
  T degrees_of_freedom() const { return total - squares / total; }
};

}  // namespace zeb::stats
