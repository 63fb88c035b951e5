// The kernels that add up plain powers: of the values for the power-sum method, and of their
// deviations from a fixed mean for the given-mean method, which, where the cross-products are
// wanted, also write the deviations from the task's origin for BLAS as they read each block. Raw
// moments rest as means between calls and are sums only within one.
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "stats/basic/accumulators.h"

namespace zeb::stats {
namespace {

template <class T>
[[gnu::noinline]] void scale_raw_moments(Accumulators<T>& state, EstimateSet kept, i64 p,
                                         T factor) {
  for (const Estimate raw : kRawMoments) {
    if (!(kept & set_of(raw))) continue;
    for (i64 j = 0; j < p; ++j) state.moment[raw][j] *= factor;
  }
}

// Each power is one product from the last: (v x) x, ((v x) x) x, and so on.
template <bool kWeighted, class T, EstimateSet kKept, EstimateSet kKeptBits>
void add_powers(GroupMoments<T, kKept, kKeptBits>& m, Vec<T> x, T weight, Vec<T> given_mean) {
  const auto add = [&](int moment, Vec<T> term) { m.add(moment, term); };
  Vec<T> power = kWeighted ? weight * x : x;
  if (m.has(kMean)) add(kMean, power);
  unrolled<3>([&](int k) {
    if (m.has(kRaw2 + k)) add(kRaw2 + k, power *= x);
  });

  if (!m.has(kCentral2)) return;
  const Vec<T> d = x - given_mean;
  power = kWeighted ? weight * d : d;
  unrolled<3>([&](int k) {
    if (m.has(kCentral2 + k)) add(kCentral2 + k, power *= d);
  });
}

// Under a given mean, a group's deviations x - o from the task's origin o of the observations of
// one tile, written into the block's rows for BLAS, and their sums Σ w (x - o): the tile's terms
// are summed plainly in registers, and their sum is added to the sums of the tiles before with
// what that addition rounds off, as the moments' tiles are. With kActive false, for kernels that do
// not serve the cross-products, it does nothing.
template <class T, bool kWeighted, bool kActive>
struct GroupDeviations {
  GroupDeviations(VariableGroup<T> group, const Accumulators<T>& state, Range block, i64 p)
      : group(group), first(block.first), p(p) {
    if constexpr (kActive) {
      rows = {state.workspace, p, block.size()};
      origin = group.load(state.origin);
    }
  }

  // Whether the origin is the given mean, whose deviations the moments take too.
  bool about(Vec<T> mean) const { return all(origin == mean); }

  // `from` is the origin, or the given mean where that is the same, so that the deviations that
  // the moments take serve here too.
  void add(i64 i, Vec<T> x, T weight, Vec<T> from) {
    if constexpr (kActive) {
      const Vec<T> d = x - from, term = kWeighted ? weight * d : d;
      const i64 place = (i - first) * rows.row + group.first;
      zeb::store(rows.deviations + place, d);
      if (kWeighted) zeb::store(rows.weighted + place, term);
      tile_sums += term;
    }
  }

  void store(Accumulators<T>& state) const {
    if constexpr (kActive) {
      Vec<T> sums = group.load(state.deviation_sums), lost = group.load(state.deviation_sums + p);
      add_keeping_bits<true>(sums, lost, tile_sums);
      group.store(state.deviation_sums, sums);
      group.store(state.deviation_sums + p, lost);
    }
  }

  VariableGroup<T> group;
  i64 first, p;
  Vec<T> origin = {};
  DeviationRows<T> rows = {nullptr, 0, 0};
  Vec<T> tile_sums = {};
};

// Observations this far ahead are asked for while one is added, so that data beyond the caches
// arrive before the adds need them: the processor's own prefetcher keeps closer, and stops at the
// end of each page. Tables that the caches may hold are not, whatever share of them a thread
// adds, since there the requests would only take the adds' turns.
constexpr i64 kPrefetchBytes = 4096, kLineBytes = 64, kLeastPrefetched = i64{8} << 20;

// The addresses are reckoned as integers since they may lie past the end of the data, where a
// prefetch does no harm: it never faults.
template <class T>
[[gnu::always_inline]] inline void prefetch_ahead(const T* observation, i64 p) {
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(observation) + kPrefetchBytes;
  for (i64 byte = 0; byte < p * i64{sizeof(T)}; byte += kLineBytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + byte));
  }
}

// The mean alone of observations stored one after another: each observation is added whole to the
// sums, in the order in which memory holds it, so that the processor reads the data as a stream.
// Each sum still adds its observations one by one and in order.
template <bool kWeighted, bool kAhead, class T>
[[gnu::always_inline]] inline void add_whole_observations(const Observations<T>& data,
                                                          const T* weights, Range tile, T* sums) {
  const i64 p = data.p, whole_groups = p / kLanes<T> * kLanes<T>;
  for (i64 i = tile.first; i < tile.end; ++i) {
    const T* x = data.x + i * p;
    const T weight = kWeighted ? weights[i] : T{1};
    if (kAhead) prefetch_ahead(x, p);
    i64 j = 0;
    for (; j < whole_groups; j += kLanes<T>) {
      const Vec<T> values = load(x + j);
      store(sums + j, load(sums + j) + (kWeighted ? weight * values : values));
    }
    for (; j < p; ++j) sums[j] += kWeighted ? weight * x[j] : x[j];
  }
}

// Whether the positive weights of a tile lie further apart than half the digits of T.
template <class T>
bool spans_far(const T* weights, Range tile) {
  T least = kInfinity<T>, largest = 0;
  for (i64 i = tile.first; i < tile.end; ++i) {
    if (weights[i] > 0) least = std::min(least, weights[i]);
    largest = std::max(weights[i], largest);
  }
  constexpr T kRatio = T(1ull << (std::numeric_limits<T>::digits / 2));
  return !(largest <= kRatio * least) && largest > 0;
}

// Where the plan has found one weight that outweighs the rest, every sum keeps what its additions
// round off. A tile whose weights lie near one another sums its terms plainly among themselves,
// and adds that sum to the sums of the tiles before with what it rounds off, at the cost of one
// addition a term; a tile whose weights lie far apart, where light terms would fall below a heavy
// one's, keeps the bits of each term's addition. With kCross, under a given mean, the range is a
// block whose deviations the kernel writes, the leading zero weights' too, which the moments pass
// over. The first group's pass over a tile adds the tile's weights to their sums too: those
// additions wait on none of the group's, and so take turns that the group's chains leave free.
template <class T, Method kMethod, int kLevel, bool kCross, bool kWeighted, bool kByVariable,
          bool kKeepBits>
[[gnu::flatten]] void add_sums(const Observations<T>& data, const T* weights, Range range,
                               Accumulators<T>& state) {
  constexpr EstimateSet kKept = moments_kept(kMethod, kLevel);
  using Deviations = GroupDeviations<T, kWeighted, kCross>;
  // The kernel adds to the total and the squares, and leaves `earlier`.
  WeightAccumulator<T, kKeepBits> sums = {state.weights};
  if (state.weights.total > 0) scale_raw_moments(state, kKept, data.p, state.weights.total);

  const Range block = range;
  if (kWeighted) {
    range = without_leading_zeros(range, weights);
    if (kCross && range.first > block.first) {
      for_each_group<kByVariable>(data, [&](VariableGroup<T> group, auto values) {
        Deviations deviations(group, state, block, data.p);
        for (i64 i = block.first; i < range.first; ++i)
          deviations.add(i, values(i), weights[i], deviations.origin);
        deviations.store(state);
      });
    }
  } else {
    sums.add_ones_without_earlier(T(range.size()));
  }
  const bool ahead = data.n * data.p * i64{sizeof(T)} >= kLeastPrefetched;
  range.for_each_piece(kTileLength, [&](Range tile) {
    if constexpr (kKept == set_of(kMean) && !kByVariable && !kKeepBits) {
      T* const mean = state.moment[kMean];
      ahead ? add_whole_observations<kWeighted, true>(data, weights, tile, mean)
            : add_whole_observations<kWeighted, false>(data, weights, tile, mean);
      for (i64 i = tile.first; kWeighted && i < tile.end; ++i) sums.add_without_earlier(weights[i]);
    } else {
      const bool per_term = kKeepBits && spans_far(weights, tile);
      for_each_group<kByVariable>(data, [&](VariableGroup<T> group, auto values) {
        const Vec<T> mean = group.load(state.moment[kMean]);
        const auto add_tile_adding_weights = [&](auto& moments, auto adds_weights) {
          Deviations deviations(group, state, block, data.p);
          const auto add_each = [&](auto about_mean) {
            const Vec<T> from = decltype(about_mean)::value ? mean : deviations.origin;
            for_each_value(values, tile, [&](i64 i, Vec<T> x) {
              const T weight = kWeighted ? weights[i] : T{1};
              add_powers<kWeighted>(moments, x, weight, mean);
              deviations.add(i, x, weight, from);
              if constexpr (decltype(adds_weights)::value) sums.add_without_earlier(weight);
            });
          };
          if constexpr (kCross) {
            if (deviations.about(mean)) {
              add_each(std::true_type{});
            } else {
              add_each(std::false_type{});
            }
          } else {
            add_each(std::true_type{});
          }
          deviations.store(state);
        };
        const auto add_tile = [&](auto& moments) {
          if (kWeighted && group.first == 0)
            return add_tile_adding_weights(moments, std::true_type{});
          add_tile_adding_weights(moments, std::false_type{});
        };
        if constexpr (kKeepBits) {
          if (per_term) {
            GroupMoments<T, kKept, kKept> moments(group, state);
            add_tile(moments);
            moments.store(group, state);
          } else {
            GroupMoments<T, kKept> terms;
            add_tile(terms);
            terms.add_keeping_bits_to(group, state);
          }
        } else {
          GroupMoments<T, kKept> moments(group, state);
          add_tile(moments);
          moments.store(group, state);
        }
      });
    }
  });

  if (kKeepBits) add_lost_bits(state, kKept, data.p);
  state.weights = sums.kept();
  if (state.weights.total > 0) scale_raw_moments(state, kKept, data.p, 1 / state.weights.total);
}

// A weighted kernel keeps the bits of its sums only where the plan asks for that.
template <class T, Method kMethod, int kLevel, bool kCross, bool kWeighted, bool kByVariable>
void add_sums(const Observations<T>& data, const T* weights, Range range, Accumulators<T>& state) {
  if (takes_kept_form(state, kWeighted)) {
    add_sums<T, kMethod, kLevel, kCross, kWeighted, kByVariable, kWeighted>(data, weights, range,
                                                                            state);
  } else {
    add_sums<T, kMethod, kLevel, kCross, kWeighted, kByVariable, false>(data, weights, range,
                                                                        state);
  }
}

template <class T, Method kMethod, int... kPlace>
constexpr auto kernel_table(std::integer_sequence<int, kPlace...>) {
  using Table = KernelTable<kMethod>;
  static_assert(Table::each_place_holds_its_choice());
  return std::array{add_sums<T, kMethod, Table::choice(kPlace).level, Table::choice(kPlace).cross,
                             Table::choice(kPlace).weighted, Table::choice(kPlace).by_variable>...};
}

template <class T, Method kMethod>
SSBasicKernel<T>* kernel_of(KernelChoice choice) {
  using Table = KernelTable<kMethod>;
  static constexpr auto kTable =
      kernel_table<T, kMethod>(std::make_integer_sequence<int, Table::kSize>());
  return kTable[Table::place(choice)];
}

}  // namespace

template <class T>
SSBasicKernel<T>* summing_kernel(KernelChoice choice) {
  return choice.method == Method::kPowerSums ? kernel_of<T, Method::kPowerSums>(choice)
                                             : kernel_of<T, Method::kGivenMean>(choice);
}

template SSBasicKernel<float>* summing_kernel(KernelChoice);
template SSBasicKernel<double>* summing_kernel(KernelChoice);

}  // namespace zeb::stats
