// The running state of the basic estimates, and the kernels that add observations to it.
#pragma once

#include "stats/basic/request.h"
#include "stats/variable_group.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

// The least and largest weights in lanes, which the kernels gather beside the sums of the weights,
// a lane in the loop that adds them, and which are merged into WeightBounds once the pass is done.
// A lane takes them as they are, NaNs aside, which costs a kernel two instructions a lane; where
// that lets in a weight of 0 or less or an infinity, the merged bounds say that they are not those
// of the positive finite weights. A kernel keeps them in registers for a tile's weights alone: for
// the whole pass, they left too few for the sums of the moments.
template <class T>
struct LaneBounds {
  using V = Vec<T>;
  V least = splat<V>(kInfinity<T>), largest = {};
  WeightBounds<T> rest;  // of the weights not in a whole lane

  // Of a lane of weights from `weights` on.
  void add_lane(const T* weights) {
    const V w = load(weights);
    least = min(w, least);  // the second operand where the first is a NaN
    largest = max(w, largest);
  }

  void merge(const LaneBounds& other) {
    least = min(other.least, least);
    largest = max(other.largest, largest);
    rest.merge(other.rest);
  }

  WeightBounds<T> merged() const {
    WeightBounds<T> bounds = rest;
    unrolled<kLanes<T>>([&](int lane) {
      bounds.exact = bounds.exact && !(least[lane] <= 0) && largest[lane] < kInfinity<T>;
      bounds.least = std::min(bounds.least, least[lane]);
      bounds.largest = std::max(bounds.largest, largest[lane]);
    });
    return bounds;
  }
};

// One thread's state, over all the observations that it has added.
template <class T>
struct Accumulators {
  WeightSums<T> weights;  // the kernels add to the total and the squares, and leave `earlier`
  // p values each: the weighted means of x to x⁴, and the weighted sums of the second to fourth
  // powers of the deviations.
  T* moment[kMomentCount];
  T* cross;      // p × p sums of products of deviations, in the triangle of SymmetricMatrix
  T* workspace;  // holds nothing between calls
  // Of the weights that the kernels have read in this call, where the pass gathers them.
  LaneBounds<T> bounds;
  bool gathers_bounds;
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

// Adds a range of observations. `weights` is null for unit weights. Only the running method's
// kernels add to the cross-products, if asked to; they then need a workspace.
template <class T>
using SSBasicKernel = void(const Observations<T>& data, const T* weights, Range range,
                           Accumulators<T>& state);

struct KernelChoice {
  Method method;
  int level;
  bool cross, weighted, by_variable;
};

// Where each kernel of a method lies in that method's table: the choices are the digits of its
// place, from the fastest, whether it adds the cross-products (the running method's kernels alone
// do), its level, whether it reads weights, and whether the data lie by observation. The kernels
// are made from their places and found by their choices, both through these strides.
template <Method kMethod>
struct KernelTable {
  static constexpr bool kAddsCross = kMethod == Method::kRunning;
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

// A mean that takes in `value` and so becomes `moved`, unless the value equals it: the formula
// would move it by its rounding, and constant data would have a spread. `shares` is the sum of the
// factors of the mean and the value, about 1, or not a number where the weights leave no mean, as
// a NaN weight does; the mean is then NaN too. Only the last choice waits for `moved`, since the
// next observation's update waits for the result.
template <class V>
V held_mean(V mean, V value, V moved, Scalar<V> shares) {
  const V kept = value + 0 * shares;
  if constexpr (RealVector<V>) {
    return select_real(equal(value, mean), kept, moved);
  } else {
    return value == mean ? kept : moved;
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
template <class T, EstimateSet kKept>
struct GroupMoments {
  static constexpr bool has(int moment) { return kKept & set_of(moment); }

  GroupMoments(VariableGroup<T> group, const Accumulators<T>& state) {
    unrolled<kMomentCount>([&](int m) {
      if (has(m)) lanes[m] = group.load(state.moment[m]);
    });
  }

  void store(VariableGroup<T> group, Accumulators<T>& state) const {
    unrolled<kMomentCount>([&](int m) {
      if (has(m)) group.store(state.moment[m], lanes[m]);
    });
  }

  Vec<T>& operator[](int moment) { return lanes[moment]; }

  Vec<T> lanes[kMomentCount] = {};
};

}  // namespace zeb::stats
