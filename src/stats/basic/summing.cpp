// The kernels that add up plain powers: of the values for the power-sum method, and of their
// deviations from a fixed mean for the given-mean method, which, where the cross-products are
// wanted, also write the deviations from the task's origin for BLAS as they read each block. Raw
// moments rest as means between calls and are sums only within one.
#include <algorithm>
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
[[gnu::always_inline]] inline void add_powers(GroupMoments<T, kKept, kKeptBits>& m, Vec<T> x,
                                              T weight, Vec<T> given_mean) {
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

// Observations this far ahead are asked for while one is added, so that data beyond the caches
// arrive before the adds need them: the processor's own prefetcher keeps closer, and stops at the
// end of each page. Tables that the caches may hold are not, whatever share of them a thread
// adds, since there the requests would only take the adds' turns.
constexpr i64 kPrefetchBytes = 4096, kLeastPrefetched = i64{8} << 20;

// Under a given mean, a group's deviations x - o from the task's origin o, written into the
// block's rows for BLAS, and their sums Σ w (x - o): each tile's terms are summed plainly, and that
// sum is added to the sums of the tiles before with what the addition rounds off, as the moments'
// tiles are. The sums stay in registers from the group's first tile to its last. With kActive
// false, for kernels that do not serve the cross-products, it does nothing.
template <class T, bool kWeighted, bool kActive>
struct GroupDeviations {
  GroupDeviations(VariableGroup<T> group, const Accumulators<T>& state, Range block, i64 p)
      : group(group), first(block.first), p(p) {
    if constexpr (kActive) {
      rows = {state.workspace, p, block.size()};
      origin = group.load(state.origin);
      sums = group.load(state.deviation_sums);
      lost = group.load(state.deviation_sums + p);
    }
  }

  // Whether the origin is the given mean, whose deviations the moments take too.
  bool about(Vec<T> mean) const { return all(origin == mean); }

  // Writes the deviation of observation i from `from`, the origin or the given mean where that
  // is the same, so that the deviations that the moments take serve here too, in the lanes of the
  // group's kCount variables; and adds its term to the tile's sums.
  template <int kCount>
  void add(i64 i, Vec<T> x, T weight, Vec<T> from, Vec<T>& tile_sums) const {
    if constexpr (kActive) {
      const Vec<T> d = x - from, term = kWeighted ? weight * d : d;
      const i64 place = (i - first) * rows.row + group.first;
      store_leading<kCount>(rows.deviations + place, d);
      if (kWeighted) store_leading<kCount>(rows.weighted + place, term);
      tile_sums += term;
    }
  }

  // Asks for the line of the rows that the observation kPrefetchBytes after observation i writes
  // in the group's first lane, and in the weighted copy's: a block's rows lie beyond the first
  // level of cache by the time the kernel writes them again. A prefetch never faults, past the
  // rows too, and its address is reckoned as an integer.
  void ask_for_rows_ahead(i64 i) const {
    if constexpr (kActive) {
      const i64 place = (i - first) * rows.row + group.first;
      const auto ahead = [](const T* row) {
        return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(row) +
                                             kPrefetchBytes);
      };
      __builtin_prefetch(ahead(rows.deviations + place), 1);
      if (kWeighted) __builtin_prefetch(ahead(rows.weighted + place), 1);
    }
  }

  void add_tile(Vec<T> tile_sums) {
    if constexpr (kActive) add_keeping_bits<true>(sums, lost, tile_sums);
  }

  void store(Accumulators<T>& state) const {
    if constexpr (kActive) {
      group.store(state.deviation_sums, sums);
      group.store(state.deviation_sums + p, lost);
    }
  }

  VariableGroup<T> group;
  i64 first, p;
  Vec<T> origin = {};
  DeviationRows<T> rows = {nullptr, 0, 0};
  Vec<T> sums = {}, lost = {};
};

// Asks for the line `distance` bytes after a value. The address is reckoned as an integer since
// it may lie past the end of the data, where a prefetch does no harm: it never faults.
template <class T>
[[gnu::always_inline]] inline void prefetch_at(const T* value, i64 distance) {
  __builtin_prefetch(
      reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(value) + distance));
}

// The mean alone of observations stored one after another. Sets of up to four groups of variables
// pass over a piece of the tile side by side, their sums in registers, so that no observation's
// step waits on the store of the one before; a set holds 16 floats or 8 doubles, and observations
// of no more stream in as memory holds them. A piece holds at most kPieceBytes of data, so that
// the first level of cache keeps it while one set after another reads its lines, an observation
// apart. Where the data lie beyond the caches, each set asks for its own part of the observation
// a piece ahead, or kPrefetchBytes where that is further, so that the requests come evenly. The
// first set adds each weight to the total and the squares beside its sums. Each sum still adds its
// observations one by one and in order.
template <bool kWeighted, bool kAhead, class T>
[[gnu::always_inline]] inline void add_whole_observations(const Observations<T>& data,
                                                          const T* weights, Range tile, T* sums,
                                                          WeightAccumulator<T, false>& total) {
  constexpr i64 kPieceBytes = 16 << 10;
  const i64 bytes = data.p * i64{sizeof(T)}, piece = std::max<i64>(1, kPieceBytes / bytes);
  const i64 distance = std::max(kPrefetchBytes, piece * bytes);
  tile.for_each_piece(piece, [&](Range part) {
    for_groups_side_by_side<4, false>(data, [&](const auto groups, auto values) {
      constexpr int kCount = std::tuple_size_v<decltype(groups)>;
      constexpr int kVariables = decltype(values)::kVariables;
      Vec<T> sum[kCount];
      unrolled<kCount>([&](int k) { sum[k] = groups[k].load(sums); });
      const auto add_part = [&]<bool kFirst>(std::bool_constant<kFirst>) {
        for (i64 i = part.first; i < part.end; ++i) {
          const T weight = kWeighted ? weights[i] : T{1};
          if constexpr (kAhead) {
            const T* x = data.x + i * data.p;
            prefetch_at(x + groups[0].first, distance);
            prefetch_at(x + groups[kCount - 1].first + kVariables - 1, distance);
          }
          unrolled<kCount>([&](int k) {
            const Vec<T> x = values(groups[k], i);
            sum[k] += kWeighted ? weight * x : x;
          });
          if (kWeighted && kFirst) total.add_without_earlier(weight);
        }
      };
      groups[0].first == 0 ? add_part(std::true_type{}) : add_part(std::false_type{});
      unrolled<kCount>([&](int k) { store_leading<kVariables>(sums + groups[k].first, sum[k]); });
    });
  });
}

// What the first group's pass over a tile adds each weight to, besides the moments: the total and
// the squares, and `earlier` one way or the other.
constexpr int kAddsToSums = 1, kAddsToEarlier = 2, kAddsInOrder = 4;
template <int kAdds>
using Adds = std::integral_constant<int, kAdds>;

// Where the plan has found one weight that outweighs the rest, every sum keeps what its additions
// round off. A tile whose weights lie near one another sums its terms plainly among themselves,
// and adds that sum to the sums of the tiles before with what it rounds off, at the cost of one
// addition a term; a tile whose weights lie far apart, where light terms would fall below a heavy
// one's, keeps the bits of each term's addition. With kCross, under a given mean, the range is a
// block whose deviations the kernel writes, the leading zero weights' too, which the moments pass
// over. The first group's pass over a tile adds the tile's weights to their sums too, and to
// `earlier` where the state forms it: those additions wait on none of the group's, and so take
// turns that the group's chains leave free.
template <class T, Method kMethod, int kLevel, bool kCross, bool kWeighted, bool kByVariable,
          bool kKeepBits>
[[gnu::flatten]] void add_sums(const Observations<T>& data, const T* weights, Range range,
                               Accumulators<T>& state) {
  constexpr EstimateSet kKept = moments_kept(kMethod, kLevel);
  using Deviations = GroupDeviations<T, kWeighted, kCross>;
  // The kernel adds to the total and the squares, and leaves `earlier` to the state's own.
  WeightAccumulator<T, kKeepBits> sums = {state.weights};
  const bool forms_earlier = kKeepBits && state.forms_earlier;
  WeightAccumulator<T, true> earlier;
  if (forms_earlier) earlier = state.earlier;
  if (state.weights.total > 0) scale_raw_moments(state, kKept, data.p, state.weights.total);

  const Range block = range;
  if (kWeighted) {
    range = without_leading_zeros(range, weights);
    for (i64 i = block.first; forms_earlier && i < range.first; ++i)
      earlier.add_without_squares(weights[i]);
    if (kCross && range.first > block.first) {
      for_groups_side_by_side<1, kByVariable>(data, [&](const auto groups, auto values) {
        constexpr int kCount = decltype(values)::kVariables;
        Deviations deviations(groups[0], state, block, data.p);
        Vec<T> tile_sums = {};
        for (i64 i = block.first; i < range.first; ++i) {
          const Vec<T> x = values(groups[0], i);
          deviations.template add<kCount>(i, x, weights[i], deviations.origin, tile_sums);
        }
        deviations.add_tile(tile_sums);
        deviations.store(state);
      });
    }
  } else {
    sums.add_ones_without_earlier(T(range.size()));
  }
  // The first group's pass over a tile of the range, where the kernel keeps its bits: whether the
  // moments keep the bits of each term, and what it adds each weight to, as the tile's weights
  // allow.
  [[maybe_unused]] auto weigher = [&] {
    if constexpr (kKeepBits) {
      return TileWeigher<T>(weights, range, sums, forms_earlier ? &earlier : nullptr,
                            rounds_to_nearest_keeping_subnormals(read_mxcsr()));
    } else {
      return 0;
    }
  }();
  const auto weighing_of = [&](Range tile, auto body) {
    if constexpr (kKeepBits) {
      const TileWeighing<T>& weighing = weigher.of(tile);
      const auto and_earlier = [&](auto sums_adds) {
        constexpr int kSums = decltype(sums_adds)::value;
        if (weighing.in_order) return body(weighing.per_term, Adds<kSums | kAddsInOrder>{});
        if (forms_earlier) return body(weighing.per_term, Adds<kSums | kAddsToEarlier>{});
        body(weighing.per_term, Adds<kSums>{});
      };
      if (weighing.sums_each) return and_earlier(Adds<kAddsToSums>{});
      return and_earlier(Adds<0>{});
    }
    body(false, Adds<kAddsToSums>{});
  };
  // Adds a weight to what `adds` says, of the accumulators given.
  const auto add_weight = [](T weight, auto adds, auto& to_sums, auto& to_earlier) {
    if constexpr (decltype(adds)::value & kAddsToSums) to_sums.add_without_earlier(weight);
    if constexpr (decltype(adds)::value & kAddsToEarlier) to_earlier.add_without_squares(weight);
    if constexpr (decltype(adds)::value & kAddsInOrder)
      to_earlier.add_exactly_without_squares(weight);
  };
  // Under a given mean with the cross-products, the tiles of `part`, a block, for a set of groups
  // side by side, whose moments and deviations stay in registers from the first tile to the last.
  const auto add_groups = [&](const auto groups, auto values, Range part) {
    constexpr int kCount = std::tuple_size_v<decltype(groups)>;
    constexpr int kVariables = decltype(values)::kVariables;
    const auto each = [&](auto body) { unrolled<kCount>([&](int k) { body(groups[k], k); }); };
    Vec<T> mean[kCount];
    each([&](auto group, int k) { mean[k] = group.load(state.moment[kMean]); });
    const auto deviations_of = [&]<int... k>(std::integer_sequence<int, k...>) {
      return std::array{Deviations(groups[k], state, block, data.p)...};
    };
    std::array deviations = deviations_of(std::make_integer_sequence<int, kCount>());
    // Where doubles lie by variable, a group's stores of its deviations would wait for their
    // lines, and the kernel asks for those ahead; the other kernels' stores keep pace without,
    // and there the requests would only take the loads' turns. The groups side by side share the
    // first one's rows.
    constexpr bool kAsksForRows = kByVariable && !kIsFloat<T> && kVariables == kLanes<T>;
    bool about_mean = true;
    each([&](auto, int k) { about_mean &= !kCross || deviations[k].about(mean[k]); });
    GroupMoments<T, kKept, kKeepBits ? kKept : EstimateSet{0}> moments[kCount];
    each([&](auto group, int k) { moments[k] = {group, state}; });

    const auto add_tile = [&](Range tile, auto& terms, auto adds_weights, auto about) {
      Vec<T> tile_sums[kCount] = {};
      // The kept sums, where the kernel keeps its bits, in copies that the stores cannot reach.
      WeightAccumulator<T, kKeepBits> tile_weights = sums;
      WeightAccumulator<T, true> tile_earlier = earlier;
      auto& weights_to = kKeepBits ? tile_weights : sums;
      auto& earlier_to = kKeepBits ? tile_earlier : earlier;
      const auto add_observation = [&](i64 i, auto value_of) {
        const T weight = kWeighted ? weights[i] : T{1};
        if constexpr (kAsksForRows) deviations[0].ask_for_rows_ahead(i);
        each([&](auto group, int k) {
          const Vec<T> x = value_of(group);
          add_powers<kWeighted>(terms[k], x, weight, mean[k]);
          const Vec<T> from = decltype(about)::value ? mean[k] : deviations[k].origin;
          deviations[k].template add<kVariables>(i, x, weight, from, tile_sums[k]);
        });
        add_weight(weight, adds_weights, weights_to, earlier_to);
      };
      // One whole group of float data by variable reads its rows a register at a time.
      if constexpr (kIsFloat<T> && kByVariable && kCount == 1 && kVariables == kLanes<T>) {
        for_each_value(GroupRows<T>(data.x, data.n, groups[0]), tile,
                       [&](i64 i, Vec<T> x) { add_observation(i, [x](auto) { return x; }); });
      } else {
        for (i64 i = tile.first; i < tile.end; ++i)
          add_observation(i, [&](auto group) { return values(group, i); });
      }
      each([&](auto, int k) { deviations[k].add_tile(tile_sums[k]); });
      if constexpr (kKeepBits && (decltype(adds_weights)::value & kAddsToSums)) sums = tile_weights;
      if constexpr (decltype(adds_weights)::value & (kAddsToEarlier | kAddsInOrder))
        earlier = tile_earlier;
    };
    // A tile's terms are summed by themselves, and their sums added to the moments keeping what
    // that rounds off, unless each term keeps its bits.
    const auto add_tile_in_its_form = [&](Range tile, bool per_term, auto adds_weights,
                                          auto about) {
      if (kKeepBits && !per_term) {
        GroupMoments<T, kKept> terms[kCount];
        add_tile(tile, terms, adds_weights, about);
        each([&](auto, int k) { moments[k].add_sums_of(terms[k]); });
      } else {
        add_tile(tile, moments, adds_weights, about);
      }
    };
    const auto add_all = [&](auto about) {
      part.for_each_piece(kTileLength, [&](Range tile) {
        if (kWeighted && groups[0].first == 0) {
          return weighing_of(tile, [&](bool per_term, auto adds) {
            add_tile_in_its_form(tile, per_term, adds, about);
          });
        }
        const bool per_term = kKeepBits && TileSpan<T>(weights, tile).spans_far();
        add_tile_in_its_form(tile, per_term, Adds<0>{}, about);
      });
    };
    if (about_mean) {
      add_all(std::true_type{});
    } else {
      add_all(std::false_type{});
    }
    each([&](auto group, int k) {
      moments[k].store(group, state);
      deviations[k].store(state);
    });
  };

  if constexpr (kCross) {
    // The range is a block, which the caches hold while one set of groups after another passes
    // over the whole of it.
    constexpr int kSideBySide = kKeepBits ? 1 : kLevel == 0 ? 4 : kLevel == 1 ? 2 : 1;
    for_groups_side_by_side<kSideBySide, kByVariable>(
        data, [&](const auto groups, auto values) { add_groups(groups, values, range); });
  } else {
    const bool ahead = data.n * data.p * i64{sizeof(T)} >= kLeastPrefetched;
    range.for_each_piece(kTileLength, [&](Range tile) {
      if constexpr (kKept == set_of(kMean) && !kByVariable && !kKeepBits) {
        T* const mean = state.moment[kMean];
        ahead ? add_whole_observations<kWeighted, true>(data, weights, tile, mean, sums)
              : add_whole_observations<kWeighted, false>(data, weights, tile, mean, sums);
      } else {
        // Whether the tile's moments keep the bits of each term, and what the first group adds
        // each weight to, which the tile's weights may have taken at once.
        bool per_term = false;
        const auto add_groups_of_tile = [&](auto first_adds) {
          for_each_group<kByVariable>(data, [&](VariableGroup<T> group, auto values) {
            const Vec<T> mean = group.load(state.moment[kMean]);
            const auto add_tile = [&](auto& moments, auto adds) {
              for_each_value(values, tile, [&](i64 i, Vec<T> x) {
                const T weight = kWeighted ? weights[i] : T{1};
                add_powers<kWeighted>(moments, x, weight, mean);
                add_weight(weight, adds, sums, earlier);
              });
            };
            const auto add_tile_to = [&](auto& moments) {
              if (kWeighted && group.first == 0) return add_tile(moments, first_adds);
              add_tile(moments, Adds<0>{});
            };
            if (kKeepBits && !per_term) {
              GroupMoments<T, kKept> terms;
              add_tile_to(terms);
              GroupMoments<T, kKept, kKept> kept(group, state);
              kept.add_sums_of(terms);
              kept.store(group, state);
            } else {
              GroupMoments<T, kKept, kKeepBits ? kKept : EstimateSet{0}> moments(group, state);
              add_tile_to(moments);
              moments.store(group, state);
            }
          });
        };
        if (!kWeighted) return add_groups_of_tile(Adds<0>{});
        weighing_of(tile, [&](bool tile_per_term, auto adds) {
          per_term = tile_per_term;
          add_groups_of_tile(adds);
        });
      }
    });
  }

  if (kKeepBits) add_lost_bits(state, kKept, data.p);
  state.weights = sums.kept();
  if (forms_earlier) state.earlier = earlier;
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
