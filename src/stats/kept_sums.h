// Sums that keep what their additions round off, for weights far apart: beside a far heavier
// weight the steps of the light ones fall below the last bits of the sums, and plain sums would
// lose all of them together.
#pragma once

#include "simd/double_double.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

// Where the largest weight is more than this times the least positive one, the running forms keep
// the bits of their steps and of the sums of the weights, which plain sums lose beside a heavy
// weight; nearer weights keep the plain arithmetic, which loses only a few ε.
constexpr double kMostRatioOfPlainWeights = 256;

template <class T>
bool far_apart(T least, T largest) {
  return largest > kMostRatioOfPlainWeights * least;
}

// sum + lost := sum + lost + value, with what the addition rounds off kept in `lost` where
// kKeepBits; otherwise a plain sum.
template <bool kKeepBits, class T>
void add_keeping_bits(T& sum, T& lost, T value) {
  if constexpr (kKeepBits) {
    const HiLo<T> moved = two_sum(sum, value);
    sum = moved.hi;
    lost += moved.lo;
  } else {
    sum += value;
  }
}

// The sums of the weights, each kept with what its additions round off where kKeepBits: beside a
// far heavier weight the light ones fall below the total's last bit, and both the total and the
// divisor would lose them together.
template <class T, bool kKeepBits>
struct KeptWeightSums {
  WeightSums<T> sums;
  T lost_total = 0, lost_earlier = 0;

  T total() const { return kKeepBits ? sums.total + lost_total : sums.total; }

  void add(T weight) {
    if constexpr (!kKeepBits) return sums.add(weight);
    add_keeping_bits<kKeepBits>(sums.earlier, lost_earlier, weight * total());
    add_keeping_bits<kKeepBits>(sums.total, lost_total, weight);
    sums.squares += weight * weight;
  }

  WeightSums<T> kept() const {
    return kKeepBits ? WeightSums<T>{total(), sums.squares, sums.earlier + lost_earlier} : sums;
  }
};

}  // namespace zeb::stats
