// Sums that keep what their additions round off, for weights far apart: beside a far heavier
// weight the steps of the light ones fall below the last bits of the sums, and plain sums would
// lose all of them together.
#pragma once

#include "stats/weight_sums.h"

namespace zeb::stats {

// Where the largest weight is more than this times the least positive one, the pooled covariance's
// running form keeps the bits of its steps and of the sums of the weights, which plain sums lose
// beside a heavy weight; nearer weights keep the plain arithmetic, which loses only a few ε.
constexpr double kMostRatioOfPlainWeights = 256;

template <class T>
bool far_apart(T least, T largest) {
  return largest > kMostRatioOfPlainWeights * least;
}

template <class T, bool kKeepBits>
using KeptWeightSums = WeightAccumulator<T, kKeepBits>;

}  // namespace zeb::stats
