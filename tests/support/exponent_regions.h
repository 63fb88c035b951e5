// The regions of an exponential's arguments, for the accuracy rows of functions that grow as one.
#pragma once

#include "support/vm_accuracy.h"

namespace zeb::test {

// From where results vanish, at `low`, to where they overflow, at `high`: evenly, more densely at
// both ends, and near 0.
inline std::vector<Region> exponents(double low, double high) {
  return {linear(low, high), linear(low, 0.8 * low), linear(0.96 * high, high), linear(-1, 1),
          either_sign(logarithmic(0x1p-60, 1))};
}

}  // namespace zeb::test
