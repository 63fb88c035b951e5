// The sum of some weights and the sum of their squares.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/memory.h"
#include "platform/types.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"

namespace zeb::stats {

// `earlier` is the sum of each weight times those before it, half of W² − W₂: what the divisors
// need where the largest weight's square hides the others in W₂ and W² − W₂ would cancel.
template <class T>
struct WeightSums {
  T total = 0, squares = 0, earlier = 0;

  // What a caller keeps is the first two, from which the third follows unless they cancel.
  static WeightSums from_pair(T total, T squares) {
    return {total, squares, (total * total - squares) / 2};
  }

  void add(T weight) {
    earlier += weight * total;
    total += weight;
    squares += weight * weight;
  }

  // `count` weights of 1.
  void add_ones(T count) {
    earlier += count * total + count * (count - 1) / 2;
    total += count;
    squares += count;
  }

  // The sums of both sets of weights together.
  void merge(const WeightSums& other) {
    earlier += other.earlier + total * other.total;
    total += other.total;
    squares += other.squares;
  }

  // W² − W₂, the sum of the products of the weights of every two observations, each pair twice.
  T pair_products() const { return cancels() ? 2 * earlier : total * total - squares; }

  // What an unbiased variance divides by, W − W₂/W: n - 1 for unit weights.
  T degrees_of_freedom() const { return cancels() ? 2 * earlier / total : total - squares / total; }

  // Whether W − W₂/W would lose more than a bit: from there on it is formed from the pairs, as is
  // W² − W₂. A NaN or a total of 0 takes that path too, and gives a NaN as the other would.
  bool cancels() const { return !(squares / std::fabs(total) <= std::fabs(total) / 2); }
};

// Weighted estimates stay the same when every weight is scaled by a power of two, and sums of
// weights or of weighted values scale with them exactly, as long as all stays in the normal range.
// The formulas raise weight sums to powers from -2 to 4, so weights whose sums lie outside 2^±kBand
// are moved to about 1 first: otherwise a reciprocal overflows or a square loses its bits.
template <class T>
struct WeightRange {
  static constexpr int kBand = std::numeric_limits<T>::max_exponent / 4 - 1;

  // Of the positive finite weights: an infinity or a NaN gives NaN estimates, and the others are
  // judged as if it were not there, so that weights far apart are refused whatever comes later.
  T least = std::numeric_limits<T>::infinity();
  T largest = 0;
  // The magnitude of the negative finite weight nearest 0. Negative weights count in the sums as
  // any other, but set no scale.
  T least_negative = std::numeric_limits<T>::infinity();
  u64 count = 0;  // of the weights, which bounds the total
  // Of positive weights too large or too small for T, known by their binary exponents alone.
  int least_exponent = std::numeric_limits<int>::max();
  int largest_exponent = std::numeric_limits<int>::min();

  void add(T weight) {
    if (weight > 0 && weight < std::numeric_limits<T>::infinity()) {
      least = std::min(least, weight);
      largest = std::max(largest, weight);
    }
    if (weight < 0 && weight > -std::numeric_limits<T>::infinity()) {
      least_negative = std::min(least_negative, -weight);
    }
    ++count;
  }

  // Adds 2^-scale times `weight`.
  void add(T weight, int scale) {
    if (scale == 0 || !(weight > 0 && std::isfinite(weight))) return add(weight);
    least_exponent = std::min(least_exponent, std::ilogb(weight) - scale);
    largest_exponent = std::max(largest_exponent, std::ilogb(weight) - scale);
    ++count;
  }

  // Those of both sets of weights together.
  void merge(const WeightRange& other) {
    least = std::min(least, other.least);
    largest = std::max(largest, other.largest);
    least_negative = std::min(least_negative, other.least_negative);
    count += other.count;
    least_exponent = std::min(least_exponent, other.least_exponent);
    largest_exponent = std::max(largest_exponent, other.largest_exponent);
  }

  // Whether some weights lie out of the band, or their total may, and there are finite ones to
  // move.
  bool moves() const {
    const auto [low, high] = exponents();
    return low < -kBand || high > kBand;
  }

  // The binary exponent to add to each weight: 0 when they need not move, and sometimes when they
  // do. It is even, so that square roots of sums move by a power of two too. Weights too far apart
  // to share the band are moved so that the total lies at its top, and some are left below it.
  int shift() const {
    if (!moves()) return 0;
    const auto [low, high] = exponents();
    const int centred = -(low + high) / 4 * 2, to_the_top = kBand - high;
    return std::min(centred, to_the_top - (to_the_top & 1));
  }

  // Whether moved by shift() a weight other than 0, or the total of earlier calls, would fall below
  // the band. It would count as 0, and the lighter weights may be all the spread there is: one
  // weight far above the rest leaves W − W₂/W about twice the sum of the rest, negative ones too.
  // Such weights are refused.
  bool leaves_some_below() const {
    if (!moves()) return false;
    const int lowest = least_negative < std::numeric_limits<T>::infinity()
                           ? std::min(exponents().first, std::ilogb(least_negative))
                           : exponents().first;
    return lowest + shift() < -kBand;
  }

 private:
  // Of the least weight and of the total's bound; those of the band when there is nothing to move.
  std::pair<int, int> exponents() const {
    const bool has_values = least <= largest;
    if (!has_values && least_exponent > largest_exponent) return {-kBand, kBand};
    int low = least_exponent, high = largest_exponent;
    if (has_values) {
      low = std::min(low, std::ilogb(least));
      high = std::max(high, std::ilogb(largest));
    }
    return {low, high + std::bit_width(count)};
  }
};

// The least positive weight and the largest finite one, as WeightRange keeps them. A pass of a task
// that may go on in chunks gathers them as it adds the weights, and is judged by them afterwards,
// in place of a look at every weight first. An infinity is left out of the largest, and all but
// positive weights out of the least.
template <class T>
struct WeightBounds {
  T least = std::numeric_limits<T>::infinity();
  T largest = 0;
  T least_negative = std::numeric_limits<T>::infinity();  // as WeightRange keeps it
  bool exact = true;  // false where a bound may be a weight of 0 or less or an infinity

  void add(T weight) {
    least = std::min(least, weight > 0 ? weight : std::numeric_limits<T>::infinity());
    largest = std::max(largest, weight < std::numeric_limits<T>::infinity() ? weight : T{0});
    if (weight < 0) least_negative = std::min(least_negative, -weight);
  }

  void merge(WeightBounds other) {
    exact = exact && other.exact;
    least = std::min(least, other.least);
    largest = std::max(largest, other.largest);
    least_negative = std::min(least_negative, other.least_negative);
  }

  // Those of `count` weights, as range_of_weights() gives them.
  WeightRange<T> range(i64 count) const {
    WeightRange<T> range;
    range.least = least;
    range.largest = largest;
    range.least_negative = least_negative;
    range.count = u64(count);
    return range;
  }
};

template <class T>
constexpr T kBandBottom = std::ldexp(T{1}, -WeightRange<T>::kBand);

// Whether sums of positive weights lie where the formulas keep their bits. Other sums do not ask.
template <class T>
bool in_range(WeightSums<T> sums) {
  constexpr T kHigh = 1 / kBandBottom<T>;
  return !(sums.total > 0) || (sums.total >= kBandBottom<T> && sums.total <= kHigh &&
                               sums.squares > 0 && std::isfinite(sums.squares));
}

// A weight, or a sum of them, moved by 2^shift. One left below the band counts as 0: before the
// larger ones join it, its reciprocal would overflow. Only weights of which leaves_some_below()
// is false are moved, so that no weight other than 0, nor a positive total, is lost so.
template <class T>
T moved_weight(T weight, int shift) {
  const T moved = std::ldexp(weight, shift);
  return std::fabs(moved) < kBandBottom<T> ? 0 : moved;
}

// The bounds of `n` weights, in two registers of each, so that no comparison waits for the one
// before. The least of them all shows whether any is negative, which is seldom: only then are they
// read again for the negative ones.
template <class T>
WeightBounds<T> bounds_of(const T* weights, i64 n) {
  using V = Vec<T>;
  constexpr int kRegisters = 2;
  const V none = splat<V>(kInfinity<T>), zero = {};
  V least[kRegisters] = {none, none}, largest[kRegisters] = {zero, zero};
  V least_of_all[kRegisters] = {none, none};
  i64 i = 0;
  for (; i + kRegisters * kLanes<T> <= n; i += kRegisters * kLanes<T>) {
    unrolled<kRegisters>([&](int r) {
      const V w = load(weights + i + r * kLanes<T>);
      least[r] = min(least[r], select(greater(w, 0), w, none));
      largest[r] = max(largest[r], select(less(w, kInfinity<T>), w, zero));
      least_of_all[r] = min(w, least_of_all[r]);  // the second operand where w is a NaN
    });
  }
  WeightBounds<T> bounds;
  bool negative = false;
  unrolled<kRegisters>([&](int r) {
    unrolled<kLanes<T>>([&](int lane) {
      bounds.least = std::min(bounds.least, least[r][lane]);
      bounds.largest = std::max(bounds.largest, largest[r][lane]);
      negative = negative || least_of_all[r][lane] < 0;
    });
  });
  for (i64 j = 0; negative && j < i; ++j) {
    if (weights[j] < 0) bounds.least_negative = std::min(bounds.least_negative, -weights[j]);
  }
  for (; i < n; ++i) bounds.add(weights[i]);
  return bounds;
}

template <class T>
WeightRange<T> range_of_weights(const T* weights, i64 n) {
  return bounds_of(weights, n).range(n);
}

// The weights times 2^shift. Null if memory is short.
template <class T>
Scratch<T> shifted_weights(const T* weights, i64 n, int shift) {
  Scratch<T> copy(n);
  for (i64 i = 0; copy && i < n; ++i) copy[i] = moved_weight(weights[i], shift);
  return copy;
}

}  // namespace zeb::stats
