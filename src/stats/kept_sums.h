// Sums that keep what their additions round off, for weights far apart: beside a far heavier
// weight the steps of the light ones fall below the last bits of the sums, and plain sums would
// lose all of them together.
#pragma once

#include "stats/weight_sums.h"

namespace zeb::stats {

template <class T, bool kKeepBits>
using KeptWeightSums = WeightAccumulator<T, kKeepBits>;

}  // namespace zeb::stats
