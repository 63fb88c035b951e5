// Sums that keep what their additions round off, for weights far apart: beside a far heavier
// weight the steps of the light ones fall below the last bits of the sums, and plain sums would
// lose all of them together.
#pragma once

#include <cmath>

#include "simd/double_double.h"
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

// Beyond this many ε, about, plain sums of weights with one that outweighs the rest lose more than
// the sums of so many terms lose anyway, and the basic estimates keep what their additions round
// off.
constexpr double kMostLossOfPlainSums = 64;

// Whether `count` more additions to sums of positive finite weights like these would lose more
// than about kMostLossOfPlainSums ε, as beside one weight that outweighs the rest: each rounds at
// the size of the sums, which loses about count W₂ / (W² − W₂) ε of W − W₂/W, since the light
// weights' squares and steps fall below the last bits of the heavy one's. Ordinary weights, however
// far apart, give a few ε, and ones 1 ε; W₂ ≥ W²/2, where WeightSums::cancels(), gives `count` ε.
template <class T>
bool plain_sums_lose_bits(const WeightSums<T>& sums, i64 count) {
  const T pairs = sums.total * sums.total - sums.squares;
  return sums.total > 0 && std::isfinite(sums.total) &&
         !(double(count) * sums.squares <= kMostLossOfPlainSums * pairs);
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
