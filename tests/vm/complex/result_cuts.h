// What the dense sweep of complex functions cuts besides their parts, beside the result_cut and
// ratio_cut of every row: the modulus of a result that no part moves monotonically.
#pragma once

#include <cmath>

#include "support/vm_accuracy.h"

namespace zeb::test {

inline bool has_binade(double x) { return std::isfinite(x) && x != 0; }

// The modulus of the complex number of parts k and k + 1 of an element.
inline long double modulus_of(const Numbers& e, int k = 0) {
  return std::hypot(static_cast<long double>(e[k]), static_cast<long double>(e[k + 1]));
}

// A result's modulus, cut into binades as result_cut cuts a result, that an element takes by
// `give`.
inline SweepCut modulus_cut(std::function<double(const Numbers&)> modulus,
                            std::function<void(Numbers&, double)> give) {
  SweepCut cut = result_cut(0, std::move(modulus));
  cut.give = std::move(give);
  return cut;
}

}  // namespace zeb::test
