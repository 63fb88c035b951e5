// The running state of the basic estimates, and the kernels that add observations to it.
#pragma once

#include <cmath>
#include <utility>

#include "simd/environment.h"
#include "stats/basic/request.h"
#include "stats/variable_group.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

// One thread's state, over all the observations that it has added.
template <class T>
struct Accumulators {
  WeightSums<T> weights;  // the kernels add to the total and the squares, and leave `earlier`
  // p values each: the weighted means of x to x⁴, and the weighted sums of the second to fourth
  // powers of the deviations.
  T* moment[kMomentCount];
  T* cross;  // p × p sums of products of deviations, in the triangle of SymmetricMatrix
  // p values that the running method's mean, and under a given mean the deviations that BLAS
  // multiplies, are taken about, the same for every thread of a pass: the running mean of x is the
  // origin plus moment[kMean].
  T* origin;
  // Under a given mean, beside the cross-products of x - origin, the p sums Σ w (x - origin) and
  // then p values of what their additions rounded off: the products take them times g, which may
  // be far larger than the deviations.
  T* deviation_sums;
  T* workspace;  // holds nothing between calls
  // Whether the kernels keep what their sums round off, where plain sums would lose it.
  bool keep_bits;
  // p values for each moment: what the additions of weights far apart round off, between tiles.
  // Null without weights.
  T* lost[kMomentCount];
};

// How much is accumulated: the higher the level, 0 to 3, the more moments. What each one keeps
// differs between the methods.
inline constexpr int kLevels = 4;

constexpr EstimateSet moments_kept(Method method, int level) {
  constexpr EstimateSet kAll = set_of(kMomentCount) - 1;
  constexpr EstimateSet kKept[][kLevels] = {
      {set_of(kMean), set_of(kMean, kCentral2), set_of(kMean, kRaw2, kCentral2), kAll},
      {set_of(kMean), set_of(kMean, kRaw2), set_of(kMean, kRaw2, kRaw3),
       set_of(kMean, kRaw2, kRaw3, kRaw4)},
      {set_of(kCentral2), set_of(kCentral2, kCentral3), set_of(kCentral2, kCentral3, kCentral4),
       kAll & ~set_of(kMean)}};
  return kKept[static_cast<int>(method)][level];
}

// Adds a range of observations. `weights` is null for unit weights. Asked for the cross-products,
// the running method's kernels add them, and those about a given mean write the deviations from it
// that BLAS multiplies (DeviationRows); both then need a workspace.
template <class T>
using SSBasicKernel = void(const Observations<T>& data, const T* weights, Range range,
                           Accumulators<T>& state);

struct KernelChoice {
  Method method;
  int level;
  bool cross, weighted, by_variable;
};

// Where each kernel of a method lies in that method's table: the choices are the digits of its
// place, from the fastest, whether it serves the cross-products (power sums' kernels never do), its
// level, whether it reads weights, and whether the data lie by observation. The kernels are made
// from their places and found by their choices, both through these strides.
template <Method kMethod>
struct KernelTable {
  static constexpr bool kAddsCross = kMethod != Method::kPowerSums;
  static constexpr int kLevelStride = kAddsCross ? 2 : 1;
  static constexpr int kWeightedStride = kLevelStride * kLevels;
  static constexpr int kByObservationStride = 2 * kWeightedStride;
  static constexpr int kSize = 2 * kByObservationStride;

  static constexpr int place(KernelChoice choice) {
    return (kAddsCross && choice.cross) + kLevelStride * choice.level +
           kWeightedStride * choice.weighted + kByObservationStride * !choice.by_variable;
  }

  static constexpr KernelChoice choice(int place) {
    return {.method = kMethod,
            .level = place / kLevelStride % kLevels,
            .cross = kAddsCross && place % 2 == 1,
            .weighted = place / kWeightedStride % 2 == 1,
            .by_variable = place / kByObservationStride == 0};
  }

  static constexpr bool each_place_holds_its_choice() {
    for (int i = 0; i < kSize; ++i) {
      if (place(choice(i)) != i) return false;
    }
    return true;
  }
};

template <class T>
SSBasicKernel<T>* running_kernel(KernelChoice choice);

template <class T>
i64 running_workspace_size(i64 p) {
  return kTileLength * (p + kLanes<T>);
}

// For power sums and for a given mean.
template <class T>
SSBasicKernel<T>* summing_kernel(KernelChoice choice);

// A block's deviations from a given mean, as a kernel that serves the cross-products writes them
// into the workspace for BLAS: one row of whole registers an observation, and after the block's
// rows, with weights, the same rows times the weights. Fewer variables than a register holds take
// rows of their own width, which BLAS reads one after another, and the one group of them writes
// only its own lanes.
template <class T>
struct DeviationRows {
  static i64 row_of(i64 p) {
    return p < kLanes<T> ? p : (p + kLanes<T> - 1) / kLanes<T> * kLanes<T>;
  }
  static i64 rows_size(i64 p, i64 length) { return length * row_of(p); }
  static i64 size(i64 p, i64 length, bool weighted) {
    return (weighted ? 2 : 1) * rows_size(p, length);
  }

  DeviationRows(T* workspace, i64 p, i64 length)
      : deviations(workspace), weighted(workspace + rows_size(p, length)), row(row_of(p)) {}

  T *deviations, *weighted;
  i64 row;
};

// A mean that takes in `value` and so becomes `moved`, unless the value equals it: the formula
// would move it by its rounding, and constant data would have a spread. `shares` is the sum of the
// factors of the mean and the value, about 1, or not a number where the weights leave no mean, as
// a NaN weight does; the mean is then NaN too. Only the last choice waits for `moved`, since the
// next observation's update waits for the result.
template <class V>
V held_mean(V mean, V value, V moved, auto shares) {
  const V kept = value + 0 * shares;
  if constexpr (RealVector<V>) {
    return select_real(equal(value, mean), kept, moved);
  } else {
    return value == mean ? kept : moved;
  }
}

// Whether a kernel takes the form that keeps what its additions round off: where the pass has
// found that plain sums would lose it, as beside a weight that outweighs the rest, and it may take
// such weights.
template <class T>
bool takes_kept_form(const Accumulators<T>& state, bool weighted) {
  return weighted && state.lost[kMean] && state.keep_bits;
}

// Whether MXCSR rounds to nearest and keeps subnormals, where fast_two_sum is exact under its
// condition.
inline bool rounds_to_nearest_keeping_subnormals(u32 mxcsr) {
  constexpr u32 kRounding = 0x6000, kFlushToZero = 0x8000, kDenormalsAreZero = 0x40;
  return (mxcsr & (kRounding | kFlushToZero | kDenormalsAreZero)) == 0;
}

// The first lane of a register whose lanes are all the same, or the number itself.
template <class V>
Scalar<V> first_lane(V x) {
  if constexpr (RealVector<V>) {
    return x[0];
  } else {
    return x;
  }
}

// The total and the squares of the weights as a kernel adds them a tile at a time, in an
// accumulator of its own, which stays in registers. With kKeepBits, for weights far apart, both
// keep what their additions round off: beside a heavy weight's square the light ones' fall below
// its last bit too, and W − W₂/W would lose them; such sums, beside moments that keep what theirs
// lose and so take twice the registers, stay numbers. Where both sums outweigh every weight of a
// tile, as after the first tiles of weights of 0 or above, their steps take
// KeptSum::add_outweighed.
template <class T, bool kWeighted, bool kKeepBits>
struct TileWeights {
  WeightAccumulator<T, kKeepBits> sums;
  bool steps_may_be_outweighed = false;

  explicit TileWeights(const Accumulators<T>& state)
      : sums{{state.weights.total, state.weights.squares}},
        steps_may_be_outweighed(kWeighted && kKeepBits &&
                                rounds_to_nearest_keeping_subnormals(read_mxcsr())) {}

  // body(i, total before, weight) for each weight of the tile in turn, i from 0.
  void add(const T* weights, Range tile, auto body) {
    for (i64 i = tile.first; i < tile.end; ++i) {
      const T weight = kWeighted ? weights[i] : T{1};
      body(i - tile.first, sums.total(), weight);
      sums.add_without_earlier(weight);
    }
  }

  // The same: kept sums are numbers already.
  void add_as_numbers(const T* weights, Range tile, auto body) { add(weights, tile, body); }

  // The same where the body's own work waits on a chain of its own, beside which the steps of
  // the sums take only turns that the chain leaves free.
  void add_beside_chain(const T* weights, Range tile, auto body) {
    if constexpr (kWeighted && kKeepBits) {
      if (steps_may_be_outweighed && outweigh(weights, tile, sums.sum.hi, sums.squares.hi)) {
        for (i64 i = tile.first; i < tile.end; ++i) {
          const T weight = weights[i];
          body(i - tile.first, sums.total(), weight);
          sums.sum.add_outweighed(weight);
          sums.squares.add_outweighed(weight * weight);
        }
        return;
      }
    }
    add(weights, tile, body);
  }

  void store(Accumulators<T>& state) const {
    const WeightSums<T> kept = sums.kept();
    state.weights.total = kept.total;
    state.weights.squares = kept.squares;
  }

 private:
  // Whether the sums outweigh each weight of the tile when it comes: no weight is below +0, none
  // has a binary exponent above the total's, nor a square whose exponent may pass the squares', and
  // as the sums then only grow, and by too little in a tile to leave the finite numbers, they stay
  // so. Read from the encodings, which raises no flag.
  static bool outweigh(const T* weights, Range tile, T total, T squares) {
    using Format = Ieee<T>;
    // A tile's weights, each below twice the total, take it at most 129 times as high.
    constexpr int kRoom = 10;
    const auto in_range = [](T sum) {
      return !sign_bit(sum) && exponent_field(sum) <= Format::kMaxExponentField - kRoom;
    };
    const LeadingBits<T> tops = leading_bits_of(weights + tile.first, tile.size());
    if (tops.least < 0 || !in_range(total) || !in_range(squares)) return false;
    // A square of a weight of exponent e has exponent 2 e or 2 e + 1.
    const int heaviest = tops.largest >> LeadingBits<T>::kShift;
    return heaviest <= exponent_field(total) &&
           2 * heaviest - Format::kBias + 1 <= exponent_field(squares);
  }
};

// Plain sums give each weight and the total before it in every lane of a register, so that the
// factors formed from them fill registers as the updates take them. The squares, which only the
// state reads, are summed as a number, each square formed once and not in every lane.
template <class T, bool kWeighted>
struct TileWeights<T, kWeighted, false> {
  Vec<T> total;
  T squares;

  explicit TileWeights(const Accumulators<T>& state)
      : total(splat<Vec<T>>(state.weights.total)), squares(state.weights.squares) {}

  void add(const T* weights, Range tile, auto body) {
    for (i64 i = tile.first; i < tile.end; ++i) {
      const T weight = kWeighted ? weights[i] : T{1};
      const Vec<T> in_lanes = splat<Vec<T>>(weight);
      body(i - tile.first, total, in_lanes);
      total += in_lanes;
      squares += weight * weight;
    }
  }

  // The same with the total before each weight and the weight as numbers, for factors that the
  // tile keeps: the same additions, in the same order.
  void add_as_numbers(const T* weights, Range tile, auto body) {
    T sum = first_lane(total);
    for (i64 i = tile.first; i < tile.end; ++i) {
      const T weight = kWeighted ? weights[i] : T{1};
      body(i - tile.first, sum, weight);
      sum += weight;
      squares += weight * weight;
    }
    total = splat<Vec<T>>(sum);
  }

  // Plain sums take no turns of their own beside a chain.
  void add_beside_chain(const T* weights, Range tile, auto body) { add(weights, tile, body); }

  void store(Accumulators<T>& state) const {
    state.weights.total = first_lane(total);
    state.weights.squares = squares;
  }
};

// Adds what the additions of the moments of `kept` rounded off to the moments.
template <class T>
[[gnu::noinline]] void add_lost_bits(Accumulators<T>& state, EstimateSet kept, i64 p) {
  for (const Estimate moment : kMoments) {
    if (!(kept & set_of(moment))) continue;
    for (i64 j = 0; j < p; ++j) {
      T& sum = state.moment[moment][j];
      sum = KeptSum<T>{sum, std::exchange(state.lost[moment][j], T{0})}.value();
    }
  }
}

// A zero weight at the start of a range is passed over, so that its observation is never read and a
// running mean never divides by zero. Later ones count like any other.
template <class T>
Range without_leading_zeros(Range range, const T* weights) {
  while (range.first < range.end && weights[range.first] == 0) ++range.first;
  return range;
}

// A group's part of the moments in the set kKept, held in registers. They stay there only if all
// that touches them is inlined, so the kernels are flattened.
// The moments of the set kKeptBits come with what their additions rounded off.
template <class T, EstimateSet kKept, EstimateSet kKeptBits = 0>
struct GroupMoments {
  static constexpr bool has(int moment) { return kKept & set_of(moment); }
  static constexpr bool carries_lost(int moment) { return kKeptBits & set_of(moment); }

  GroupMoments() = default;  // of zeros

  GroupMoments(VariableGroup<T> group, const Accumulators<T>& state) {
    unrolled<kMomentCount>([&](int m) {
      if (has(m)) lanes[m] = group.load(state.moment[m]);
      if (carries_lost(m)) lost[m] = group.load(state.lost[m]);
    });
  }

  void store(VariableGroup<T> group, Accumulators<T>& state) const {
    unrolled<kMomentCount>([&](int m) {
      if (has(m)) group.store(state.moment[m], lanes[m]);
      if (carries_lost(m)) group.store(state.lost[m], lost[m]);
    });
  }

  // Adds the sums of `terms` to these, keeping what that rounds off with their lost bits.
  void add_sums_of(const GroupMoments<T, kKept>& terms) {
    unrolled<kMomentCount>([&](int m) {
      if (has(m)) add_keeping_bits<true>(lanes[m], lost[m], terms.lanes[m]);
    });
  }

  Vec<T>& operator[](int moment) { return lanes[moment]; }

  // Adds `term` to a moment, and what that rounds off to its lost bits if it keeps them.
  void add(int moment, Vec<T> term) {
    if constexpr (kKeptBits != 0) {
      add_keeping_bits<true>(lanes[moment], lost[moment], term);
    } else {
      lanes[moment] += term;
    }
  }

  Vec<T> lanes[kMomentCount] = {};
  Vec<T> lost[kKeptBits ? kMomentCount : 1] = {};
};

}  // namespace zeb::stats
