// Products of variances, which may leave the range of a float although their roots do not.
#pragma once

#include <cmath>

namespace zeb::stats {

// A product to go under a root. It is formed in T, unless floats lack the range for it.
template <class... T>
double wide_product(T... factors) {
  const auto product = (... * factors);
  return std::isnormal(product) ? product : (... * static_cast<double>(factors));
}

}  // namespace zeb::stats
