// The running state of the basic estimates, and the kernels that add observations to it.
#pragma once

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "simd/classify.h"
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
  // Where forms_earlier, the kernels that keep their bits and sum powers form `earlier` as they add
  // the weights, from those of earlier calls on, as complete_earlier() would form it once the pass
  // is done: one thread takes every weight of the call, in order.
  bool forms_earlier;
  WeightAccumulator<T, true> earlier;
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

// The bounds of a tile's weights that say how its sums keep their bits, read in lanes: the least
// positive weight, the largest and their sum, and whether every weight is finite and not below 0.
// A tile with one that is not, or with a weight of 0, which the least in lanes takes, is read again
// a weight at a time, so that a NaN weight is passed over as there. Read with kGrid, the same read
// also gives the sum of the squares and the weights' bits taken together, which bound the finest
// grid that the weights lie on (on_grid()).
template <class T>
struct TileSpan {
  T least = kInfinity<T>, largest = 0, sum = 0;
  bool finite_and_not_negative;
  T squares = 0;              // with kGrid
  Bits<T> fraction_bits = 0;  // with kGrid: the bits of the weights' fractions, or'ed together

  template <bool kGrid = false>
  TileSpan(const T* weights, Range tile, std::bool_constant<kGrid> = {}) {
    using V = Vec<T>;
    constexpr int kRegisters = kGrid ? 2 : 4, kWidth = kRegisters * kLanes<T>;
    V least_lanes[kRegisters], largest_lanes[kRegisters] = {}, sums[kRegisters] = {},
                               square_sums[kRegisters] = {};
    Bits<V> bits_lanes[kRegisters] = {};
    unrolled<kRegisters>([&](int r) { least_lanes[r] = splat<V>(kInfinity<T>); });
    i64 i = tile.first;
    for (; i + kWidth <= tile.end; i += kWidth) {
      unrolled<kRegisters>([&](int r) {
        const V w = load(weights + i + r * kLanes<T>);
        least_lanes[r] = min(w, least_lanes[r]);
        largest_lanes[r] = max(w, largest_lanes[r]);
        sums[r] += w;
        if constexpr (kGrid) {
          square_sums[r] += w * w;
          bits_lanes[r] |= bits(w);
        }
      });
    }
    unrolled<kRegisters>([&](int r) {
      unrolled<kLanes<T>>([&](int lane) {
        least = std::min(least, least_lanes[r][lane]);
        largest = std::max(largest_lanes[r][lane], largest);
      });
      unrolled<kLanes<T>>([&](int lane) { sum += sums[r][lane]; });
      if constexpr (kGrid) {
        unrolled<kLanes<T>>([&](int lane) {
          squares += square_sums[r][lane];
          fraction_bits |= bits_lanes[r][lane];
        });
      }
    });
    for (; i < tile.end; ++i) {
      add(weights[i]);
      sum += weights[i];
      if constexpr (kGrid) {
        squares += weights[i] * weights[i];
        fraction_bits |= std::bit_cast<Bits<T>>(weights[i]);
      }
    }
    fraction_bits &= Ieee<T>::kFractionMask;
    // A NaN or infinite weight leaves a sum that is not finite.
    finite_and_not_negative = !(least < 0) && std::isfinite(sum);
    if (finite_and_not_negative && least > 0) return;
    least = kInfinity<T>, largest = 0;
    for (i = tile.first; i < tile.end; ++i) {
      if (weights[i] > 0) least = std::min(least, weights[i]);
      largest = std::max(weights[i], largest);
    }
  }

  // Whether the positive weights lie further apart than half the digits of T, where the light
  // ones' terms would fall below a heavy one's last bits.
  bool spans_far() const {
    constexpr T kRatio = T(1ull << (std::numeric_limits<T>::digits / 2));
    return !(largest <= kRatio * least) && largest > 0;
  }

  // What the bits read with kGrid tell of whether each weight of a tile whose weights are finite
  // and not below 0 is a multiple of 2^exponent. A weight of binary exponent e whose fraction of f
  // bits ends in z zeros is a multiple of 2^(e − f + z); with z the zeros that end the fractions
  // or'ed together, every weight of the tile is one of 2^(e_least − f + z), and the weight whose
  // fraction has the bit that ends that or is one of no grid coarser than 2^(e_largest − f + z).
  // In between, where the weights' exponents differ, only the weights themselves can tell.
  enum class Grid { kOn, kOff, kUnknown };
  Grid on_grid(int exponent) const {
    if (!(largest > 0)) return Grid::kOn;
    if (!is_normal(least)) return Grid::kUnknown;
    if (exponent <= grid_of(least)) return Grid::kOn;
    return exponent > grid_of(fraction_bits == 0 ? least : largest) ? Grid::kOff : Grid::kUnknown;
  }

  // The same of their squares as the format rounds them, each a multiple of the square of the
  // grid that its weight lies on, whether it rounds or not, where none overflows.
  Grid squares_on_grid(int exponent) const {
    if (!(largest > 0)) return Grid::kOn;
    if (!is_normal(least) || !std::isfinite(largest * largest)) return Grid::kUnknown;
    return exponent <= 2 * grid_of(least) ? Grid::kOn : Grid::kUnknown;
  }

 private:
  void add(T weight) {
    least = std::min(least, weight);
    largest = std::max(weight, largest);
  }

  // The binary exponent of the last bit that the weights' fractions or'ed together leave to a
  // normal weight of the exponent of `weight`: the exponent itself where every fraction is 0.
  int grid_of(T weight) const {
    constexpr int kFraction = Ieee<T>::kFractionBits;
    const int zeros = fraction_bits == 0 ? kFraction : std::countr_zero(fraction_bits);
    return exponent_field(weight) - Ieee<T>::kBias - kFraction + zeros;
  }
};

// Whether a kept sum may take `count` terms of at most `largest` each at once, with the bits that
// adding them one at a time with add() gives. It may where none of those additions rounds, and,
// where it may stay, where each term falls below an eighth of the sum's last bit: the sum then
// stays and loses each term whole (a zero as +0) to what it lost before, where none of those
// additions rounds. None rounds where the terms and the number they go to, b, are multiples of the
// last bit of a shifter 3 to 6 times the bound |b| + count × largest, or of a larger one's: every
// partial sum is then such a multiple below 2^digits of that bit, and (x + shifter) − shifter is x
// just where x is one. An exact sum of 0 takes its sign from the order of the additions, and is
// left to them.
template <class T>
class AtOnce {
 public:
  AtOnce() = default;  // takes nothing at once

  AtOnce(KeptSum<T> sum, T largest, i64 count, bool may_stay) {
    using Limits = std::numeric_limits<T>;
    if (!std::isfinite(sum.hi) || !std::isfinite(sum.lo)) return;
    const int eighth_of_last_bit = exponent_of(sum.hi) - Limits::digits - 2;
    stays_ = may_stay && is_normal(sum.hi) && eighth_of_last_bit >= Limits::min_exponent - 1 &&
             largest <= power_of_two<T>(eighth_of_last_bit);
    base_ = stays_ ? sum.lo : sum.hi;
    const T bound = std::fabs(base_) + T(count) * largest;
    if (!is_normal(bound)) return;
    const int magnitude = exponent_of(bound);
    if (magnitude >= Limits::min_exponent - 1 + Limits::digits &&
        magnitude <= Limits::max_exponent - 4) {
      shifter_ = 6 * power_of_two<T>(magnitude);
    }
  }

  // 0 where the sum may not take the terms at once.
  T shifter() const { return shifter_; }

  static bool on_grid(T x, T shifter) { return (x + shifter) - shifter == x; }

  // Adds terms of exact sum `terms`, each a multiple of the last bit of `shifter`, at least this
  // one's, where the number they go to is one too; false, leaving `sum` as it was, otherwise.
  bool add(KeptSum<T>& sum, T terms, T shifter) const {
    if (shifter_ == 0 || !(shifter >= shifter_) || !on_grid(base_, shifter)) return false;
    const T total = base_ + terms;
    if (!stays_ && total == 0) return false;
    (stays_ ? sum.lo : sum.hi) = total;
    return true;
  }

 private:
  static int exponent_of(T normal) { return exponent_field(normal) - Ieee<T>::kBias; }

  bool stays_ = false;
  T base_ = 0, shifter_ = 0;
};

// Whether every weight of a tile lies on the grid of the last bit of `weight_shifter`, and every
// square on that of `square_shifter` (a shifter of 0 asks nothing of finite numbers), read in
// lanes.
template <class T>
struct TileGrid {
  bool weights_on_grid = true, squares_on_grid = true;

  TileGrid(const T* weights, Range tile, T weight_shifter, T square_shifter) {
    using V = Vec<T>;
    constexpr int kRegisters = 4, kWidth = kRegisters * kLanes<T>;
    Mask<V> weights_on[kRegisters], squares_on[kRegisters];
    unrolled<kRegisters>([&](int r) { weights_on[r] = squares_on[r] = ~Mask<V>{}; });
    i64 i = tile.first;
    for (; i + kWidth <= tile.end; i += kWidth) {
      unrolled<kRegisters>([&](int r) {
        const V w = load(weights + i + r * kLanes<T>), square = w * w;
        weights_on[r] &= equal((w + weight_shifter) - weight_shifter, w);
        squares_on[r] &= equal((square + square_shifter) - square_shifter, square);
      });
    }
    unrolled<kRegisters>([&](int r) {
      weights_on_grid &= all(weights_on[r]);
      squares_on_grid &= all(squares_on[r]);
    });
    for (; i < tile.end; ++i) {
      weights_on_grid &= AtOnce<T>::on_grid(weights[i], weight_shifter);
      squares_on_grid &= AtOnce<T>::on_grid(weights[i] * weights[i], square_shifter);
    }
  }

  // Whether the weights of `span`, and their squares, lie on those grids: as its bits tell, and
  // where they cannot, as the weights themselves do.
  static std::optional<TileGrid> of(const T* weights, Range tile, const TileSpan<T>& span,
                                    T weight_shifter, T square_shifter) {
    using Grid = typename TileSpan<T>::Grid;
    const Grid by_weights = span.on_grid(last_bit_of(weight_shifter));
    const Grid by_squares =
        square_shifter == 0 ? Grid::kOn : span.squares_on_grid(last_bit_of(square_shifter));
    if (by_weights == Grid::kOff) return std::nullopt;
    if (by_weights == Grid::kOn && by_squares == Grid::kOn) return TileGrid();
    const TileGrid grid(weights, tile, by_weights == Grid::kOn ? T{0} : weight_shifter,
                        by_squares == Grid::kOn ? T{0} : square_shifter);
    if (!grid.weights_on_grid) return std::nullopt;
    return grid;
  }

 private:
  TileGrid() = default;

  // The binary exponent of the last bit of a positive normal shifter.
  static int last_bit_of(T shifter) {
    return exponent_field(shifter) - Ieee<T>::kBias - Ieee<T>::kFractionBits;
  }
};

// How the first group's pass over a tile adds its weights where the kernel keeps its bits: the
// moments keep the bits of each term where the tile spans far; the total and the squares take the
// tile at once where both may, and otherwise each weight; and `earlier`, where the kernel forms
// it, takes each weight by add_exactly_without_squares() where its total takes the tile without
// rounding, keeping nothing that earlier additions rounded off, and its sum of at least 0 is at
// least the largest term, largest × the total after the tile, with room below the largest number
// for the tile's terms: the terms and the sums then only grow. Otherwise by add_without_squares().
// All of this holds where the steps round to nearest and keep subnormals; under another rounding
// each weight is added by its own steps.
template <class T>
struct TileWeighing {
  bool per_term = false, sums_each = true, in_order = false;

  TileWeighing() = default;  // of a kernel that keeps no bits

  TileWeighing(const T* weights, Range tile, WeightAccumulator<T, true>& sums,
               const WeightAccumulator<T, true>* earlier, bool rounds_to_nearest)
      : TileWeighing(weights, tile, TileSpan<T>(weights, tile, std::true_type{}), sums, earlier,
                     rounds_to_nearest) {}

  // Of `earlier` alone, for a pass that forms it after the kernels, a run of weights at a time:
  // only in_order tells. The total and the squares given beside it are not numbers, which take
  // nothing at once.
  static TileWeighing of_earlier(const T* weights, Range run,
                                 const WeightAccumulator<T, true>& earlier,
                                 bool rounds_to_nearest) {
    WeightAccumulator<T, true> no_sums;
    no_sums.sum.hi = no_sums.squares.hi = std::numeric_limits<T>::quiet_NaN();
    return {weights, run, no_sums, &earlier, rounds_to_nearest};
  }

  // Of tiles whose weights `span` read with their grid.
  TileWeighing(const T* weights, Range tile, const TileSpan<T>& span,
               WeightAccumulator<T, true>& sums, const WeightAccumulator<T, true>* earlier,
               bool rounds_to_nearest) {
    per_term = span.spans_far();
    if (!rounds_to_nearest || !span.finite_and_not_negative) return;
    const i64 count = tile.size();
    const T largest = span.largest;
    const AtOnce<T> total(sums.sum, largest, count, true);
    const AtOnce<T> squares(sums.squares, largest * largest, count, true);
    const AtOnce<T> earlier_total =
        earlier ? AtOnce<T>(earlier->sum, largest, count, false) : AtOnce<T>();
    const T weight_shifter = std::max(total.shifter(), earlier_total.shifter());
    if (weight_shifter == 0) return;
    const std::optional<TileGrid<T>> grid =
        TileGrid<T>::of(weights, tile, span, weight_shifter, squares.shifter());
    if (!grid) return;

    KeptSum<T> new_total = sums.sum, new_squares = sums.squares;
    if (grid->squares_on_grid && total.add(new_total, span.sum, weight_shifter) &&
        squares.add(new_squares, span.squares, squares.shifter())) {
      sums.sum = new_total;
      sums.squares = new_squares;
      sums_each = false;
    }
    KeptSum<T> after = earlier ? earlier->sum : KeptSum<T>{};
    if (!earlier || !earlier->sum.is_plain() || !earlier_total.add(after, span.sum, weight_shifter))
      return;
    const T most = largest * after.hi, sum = earlier->earlier.hi;
    in_order = sum >= most && std::isfinite(earlier->earlier.lo) &&
               sum + T(count) * most <= std::numeric_limits<T>::max() / 2;
  }
};

// The weighings of the tiles of a range, in order from its first, a run of kRunTiles tiles at a
// time: a run of finite weights of at least 0 that do not lie far apart is weighed as one tile,
// since what holds of its weights and sums holds of each of its tiles in turn, and only the bounds'
// reckoning differs; the tiles of any other run are each weighed alone, where the moments of some
// may keep the bits of each term.
template <class T>
class TileWeigher {
 public:
  static constexpr i64 kRunTiles = 4;

  TileWeigher(const T* weights, Range range, WeightAccumulator<T, true>& sums,
              const WeightAccumulator<T, true>* earlier, bool rounds_to_nearest)
      : weights_(weights),
        end_(range.end),
        sums_(sums),
        earlier_(earlier),
        rounds_to_nearest_(rounds_to_nearest) {}

  // That of `tile`, the next of the range as range.for_each_piece(kTileLength) gives them.
  const TileWeighing<T>& of(Range tile) {
    if (!(tile.first >= run_.first && tile.first < run_.end)) {
      run_ = {tile.first, std::min(tile.first + kRunTiles * kTileLength, end_)};
      const TileSpan<T> span(weights_, run_, std::true_type{});
      each_tile_ = span.spans_far() || !span.finite_and_not_negative;
      if (!each_tile_) weighing_ = weighing(run_, span);
    }
    if (each_tile_) weigh_alone(tile);
    return weighing_;
  }

 private:
  // Out of line, as the seldom case, which every kernel that keeps its bits calls in one copy.
  [[gnu::noinline]] void weigh_alone(Range tile) {
    weighing_ = weighing(tile, TileSpan<T>(weights_, tile, std::true_type{}));
  }

  TileWeighing<T> weighing(Range tiles, const TileSpan<T>& span) const {
    return {weights_, tiles, span, sums_, earlier_, rounds_to_nearest_};
  }

  const T* weights_;
  i64 end_;
  WeightAccumulator<T, true>& sums_;
  const WeightAccumulator<T, true>* earlier_;
  bool rounds_to_nearest_, each_tile_ = false;
  Range run_ = {0, 0};
  TileWeighing<T> weighing_;
};

// Adds weights [0, n) to `sums` as add_without_squares() adds each, as a pass after the kernels
// forms `earlier`: a run of tiles whose weights add to the total exactly, and whose terms `earlier`
// outweighs (TileWeighing::in_order), takes them by add_exactly_without_squares(), with the same
// bits.
template <class T>
void add_in_runs_without_squares(WeightAccumulator<T, true>& sums, const T* weights, i64 n,
                                 bool rounds_to_nearest) {
  constexpr i64 kRun = TileWeigher<T>::kRunTiles * kTileLength;
  Range{0, n}.for_each_piece(kRun, [&](Range run) {
    if (TileWeighing<T>::of_earlier(weights, run, sums, rounds_to_nearest).in_order) {
      for (i64 i = run.first; i < run.end; ++i) sums.add_exactly_without_squares(weights[i]);
    } else {
      for (i64 i = run.first; i < run.end; ++i) sums.add_without_squares(weights[i]);
    }
  });
}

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
