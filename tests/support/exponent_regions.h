// The regions of an exponential's arguments, for the accuracy rows of functions that grow as one.
#pragma once

#include "support/vm_accuracy.h"

namespace zeb::test {

// From where results vanish, at `low`, to where they overflow, at `high`: evenly, more densely at
// both ends, and near 0; and from `least` up to 2^-60, where it is set, for a function whose result
// near 0 is about the argument, to reach the subnormals there.
inline std::vector<Region> exponents(double low, double high, double least = 0) {
  std::vector<Region> regions = {linear(low, high), linear(low, 0.8 * low),
                                 linear(0.96 * high, high), linear(-1, 1),
                                 either_sign(logarithmic(0x1p-60, 1))};
  if (least > 0) regions.push_back(either_sign(logarithmic(least, 0x1p-60)));
  return regions;
}

}  // namespace zeb::test
