// Where the vector paths of Hypot, which complex Abs shares, end.
#pragma once

#include <cmath>

#include "support/vm_accuracy.h"
#include "vm/root/hypot.h"

namespace zeb::test {

// The results at the ends of the vector paths, the roots of the least and of just beyond the
// largest sum of squares that they take, as switches of a row whose result is `quantity`.
inline std::vector<PathSwitch> hypot_switches(bool is_float, int quantity) {
  const double least =
      is_float ? at_float_word(vm::kLeastSumWord<f32x4>) : at_top_word(vm::kLeastSumWord<f64x2>);
  const double beyond = is_float ? past_float_word(vm::kLargestSumWord<f32x4>)
                                 : past_top_word(vm::kLargestSumWord<f64x2>);
  return {{std::sqrt(least), quantity}, {std::sqrt(beyond), quantity}};
}

}  // namespace zeb::test
