// The kernels of the running method: one-pass updates of weighted moments about the moving mean.
//
// An observation x of weight v joins a total weight W. With W' = W + v and d = x - mean,
//   a raw moment becomes (W raw + v x^k) / W',
//   M2 grows by d² W v / W', and a cross-product likewise,
//   M3 by d³ W v (W - v) / W'² - 3 d M2 v / W',
//   M4 by d⁴ W v (W² - W v + v²) / W'³ + 6 d² M2 (v / W')² - 4 d M3 v / W'.
// The mean and the central sums are taken of y = x - o, the values less the state's origin, near
// which the data lie: far from zero such differences are exact and of the size of the spread, so
// that the mean rounds at that size and the deviations keep their digits, where a mean of the
// values rounds at their own size at every step. The raw moments are of x. Beside a far heavier
// weight, a light one's step of a raw moment falls below its last bit, and the steps of many are
// lost together, as are their weights in W. Weights far apart therefore take the form raw + (v /
// W') (x^k - raw), each step kept with what it rounds off, and so is W; d is then taken from the
// mean with what it lost, so that the central sums keep their bits too.
//
// The kernels of each precision are made in a file of their own, running_float.cpp and
// running_double.cpp, as each takes long to compile.
#pragma once

#include <array>
#include <utility>

#include "simd/classify.h"
#include "stats/basic/accumulators.h"

namespace zeb::stats {
namespace running {

// What an observation's updates have in common: they depend on the weights alone. V is T, as a
// tile keeps them for the groups of variables that read them later, or a register that holds a
// factor in every lane, as the one group that takes them while they are formed reads them, with no
// broadcast between; each lane's arithmetic is that of T.
template <class V>
struct Factors {
  using T = Scalar<V>;

  V v;           // the weight
  V keep, add;   // W / W' and 1 / W'
  V share;       // v / W'
  V shares;      // W / W' + v / W'
  V c2, c3, c4;  // of the powers of d
  V k3, k4, k6;  // of the lower sums, by their binomial coefficients

  template <int kLevel>
  void set(V w, V weight) {
    if (!set_by_products<kLevel>(w, weight)) [[unlikely]]
      set_as_quotients<kLevel>(w);
  }

  // The factors as products of 1 / W', and whether those are the factors, as they are unless 1 /
  // W' lies outside their range: set() then takes quotients instead.
  template <int kLevel>
  bool set_by_products(V w, V weight) {
    v = weight;
    add = 1 / (w + v);
    keep = w * add;
    share = v * add;
    shares = keep + share;
    c2 = w * share;
    if constexpr (kLevel == 3) {
      c3 = share * add * w * (w - v);
      c4 = add * add * share * w * (w * w - (w - v) * v);
      set_lower();
    }
    return !outside_the_products_range<kLevel>(first_lane(add)) || first_lane(w + v) == 0;
  }

  // Whether 1 / W' lies where the products above leave the normal numbers. The first and second
  // orders take W' and 1 / W' alone, and fail only where 1 / W' overflows, as at a first weight
  // lighter than that. The third and fourth take their squares, which hold within the plan's band:
  // beyond it, as light weights' totals lie at the scale of a far heavier one, the square of 1 /
  // W' overflows and that of W underflows. A NaN takes the products, which give a NaN too.
  template <int kLevel>
  static bool outside_the_products_range(T reciprocal) {
    if constexpr (kLevel < 3) return std::isinf(reciprocal);
    constexpr T kLargest = power_of_two<T>(WeightPlan<T>::kBand);
    const T size = std::fabs(reciprocal);
    return size > kLargest || size < 1 / kLargest;
  }

  // Outside that range the factors are formed of ratios of W, v and W - v to W', each at most 1
  // but for negative weights, and c2 = W v / W', so that each is a normal number wherever the
  // moments' steps are, and a raw moment takes v / W' times x^k.
  template <int kLevel>
  void set_as_quotients(V w) {
    const V total = w + v;
    keep = w / total;
    share = v / total;
    shares = keep + share;
    c2 = w * share;
    if constexpr (kLevel == 3) {
      const V apart = (w - v) / total;
      c3 = c2 * apart;
      c4 = c2 * (keep * keep - apart * share);
      set_lower();
    }
    v = share;
    add = V{} + 1;
  }

  void set_lower() {
    k3 = -3 * share;
    k4 = -4 * share;
    k6 = 6 * share * share;
  }

  // The factors of the level in one lane, as the tile keeps them for the other groups.
  template <int kLevel>
  void store_lane(Factors<T>& into) const {
    into.v = first_lane(v);
    into.keep = first_lane(keep);
    into.add = first_lane(add);
    into.share = first_lane(share);
    into.shares = first_lane(shares);
    into.c2 = first_lane(c2);
    if constexpr (kLevel == 3) {
      into.c3 = first_lane(c3);
      into.c4 = first_lane(c4);
      into.k3 = first_lane(k3);
      into.k4 = first_lane(k4);
      into.k6 = first_lane(k6);
    }
  }
};

// Each sum is updated before the lower ones that it reads. The mean is that of y, x less the
// origin. Returns d.
template <bool kWeighted, class T, EstimateSet kKept, EstimateSet kKeptBits, class F>
Vec<T> update(GroupMoments<T, kKept, kKeptBits>& m, Vec<T> x, Vec<T> y, const F& f) {
  constexpr bool kKeepBits = kKeptBits != 0;
  const Vec<T> d = kKeepBits ? y - m[kMean] - m.lost[kMean] : y - m[kMean], d2 = d * d;
  if (m.has(kCentral4)) {
    m[kCentral4] =
        m[kCentral4] + f.c4 * (d2 * d2) + f.k6 * (m[kCentral2] * d2) + f.k4 * (m[kCentral3] * d);
    m[kCentral3] = m[kCentral3] + f.c3 * (d * d2) + f.k3 * (m[kCentral2] * d);
  }
  if (m.has(kCentral2)) m[kCentral2] += f.c2 * d2;

  if constexpr (kKeepBits) {
    // A weight that outweighs all those before it takes the moments to its own values, and their
    // difference from the moments before rounds at the size of those: the step then takes the
    // moments before times their share and adds its own, which rounds at the size of the new ones.
    const bool outweighs = first_lane(f.share) > T{0.5};
    Vec<T> power = x;
    unrolled<kRaw4 + 1>([&](int raw) {
      if (!m.has(raw)) return;
      if (raw != kMean) power *= x;
      const Vec<T> own = raw == kMean ? y : power;
      if (outweighs) {
        m[raw] = (m[raw] + m.lost[raw]) * f.keep + own * f.share;
        m.lost[raw] = Vec<T>{};
        return;
      }
      const Vec<T> step = raw == kMean ? d : power - m[raw] - m.lost[raw];
      add_keeping_bits<true>(m[raw], m.lost[raw], step * f.share);
    });
    return d;
  }
  if (m.has(kMean)) {
    const Vec<T> moved = m[kMean] * f.keep + f.add * (kWeighted ? f.v * y : y);
    m[kMean] = held_mean(m[kMean], y, moved, f.shares);
  }
  Vec<T> power = kWeighted ? f.v * x : x;
  unrolled<3>([&](int k) {
    if (m.has(kRaw2 + k)) m[kRaw2 + k] = m[kRaw2 + k] * f.keep + f.add * (power *= x);
  });
  return d;
}

// Where a pass from nothing starts its mean, which the first observation's factors multiply by 0:
// at that observation, so that it deviates by nothing and the mean stays as it is, where its weight
// and reciprocal could round it and its distance from 0 overflow when squared. A value that is not
// finite starts from 0, as the arrays do, and a zero from +0.
template <class V>
V starting_mean(V first) {
  return select(not_finite(first), V{}, first + 0);
}

// The deviations of a tile's observations: for each group of variables, one register after another.
template <class T>
struct TileDeviations {
  T* cells;

  // Observation i of the tile follows at i · kLanes.
  T* of_variable(i64 j) const {
    return cells + j / kLanes<T> * kLanes<T> * kTileLength + j % kLanes<T>;
  }
};

// Adds (c2 d_j) d_k to element (k, j) for a group of columns j and four rows k at a time. A few
// elements above the diagonal are written too; nothing reads them.
template <class T>
[[gnu::noinline, gnu::flatten]] void add_cross_products(TileDeviations<T> deviations,
                                                        const Factors<T>* factors, i64 length,
                                                        i64 p, T* cross) {
  constexpr int kRows = 4;
  for (VariableGroup<T> columns = {0, p - 1}; columns.first < p; columns.first += kLanes<T>) {
    const T* d_columns = deviations.of_variable(columns.first);
    for (i64 k = columns.first; k < p; k += kRows) {
      const auto row = [&](int r) { return std::min(k + r, p - 1); };
      Vec<T> sums[kRows];
      const T* d_rows[kRows];
      unrolled<kRows>([&](int r) {
        sums[r] = columns.load(cross + row(r) * p);
        d_rows[r] = deviations.of_variable(row(r));
      });
      for (i64 i = 0; i < length; ++i) {
        const Vec<T> scaled = factors[i].c2 * load(d_columns + i * kLanes<T>);
        unrolled<kRows>([&](int r) { sums[r] += scaled * d_rows[r][i * kLanes<T>]; });
      }
      unrolled<kRows>([&](int r) { columns.store(cross + row(r) * p, sums[r]); });
    }
  }
}

// A group of variables that takes a tile alone, its factors formed as it goes, and kept in the
// tile where later groups read them.
template <class T, class Values>
struct LoneGroupTile {
  VariableGroup<T> group;
  Values values;
  Vec<T> origin;
  Factors<T>* factors;
  bool later_groups;
  Range tile;
};

// The moments that a group keeps, and what their sums lose, copied alone.
template <class Moments>
void copy_kept(Moments& to, const Moments& from) {
  unrolled<kMomentCount>([&](int m) {
    if (Moments::has(m)) to.lanes[m] = from.lanes[m];
    if (Moments::carries_lost(m)) to.lost[m] = from.lost[m];
  });
}

// The group's steps over the tile as the weights' sums are formed beside them, each observation's
// factors in every lane of a register as its updates take them; whether products of 1 / W' served
// every factor (Factors::set_by_products). The float form of the kernel that keeps the bits of its
// moments takes them apart from the rest of it, in a function of their own on copies in locals, so
// that the registers of this loop are allocated for it alone: the mean and a raw moment, each with
// what its sums lose, and the kept sums of the weights all stay in registers. Elsewhere the loop
// stays within the kernel.
template <int kLevel, bool kWeighted, class Tile, class Moments, class Sums>
[[gnu::noinline, gnu::flatten]] bool add_beside_chain_apart(const Tile& tile, Moments& moments,
                                                            Sums& sums, const auto* weights) {
  const Tile lone = tile;
  Moments kept;
  copy_kept(kept, moments);
  Sums sums_here = sums;
  bool by_products = true;
  sums_here.add_beside_chain(weights, lone.tile, [&](i64 i, auto total, auto weight) {
    Factors<decltype(total)> f;
    by_products &= f.template set_by_products<kLevel>(total, weight);
    if (lone.later_groups) f.template store_lane<kLevel>(lone.factors[i]);
    const auto x = lone.values(lone.group, lone.tile.first + i);
    update<kWeighted>(kept, x, x - lone.origin, f);
  });
  copy_kept(moments, kept);
  sums = sums_here;
  return by_products;
}

// A weighted kernel takes the form that keeps the bits of its steps where the plan has found one
// weight that outweighs the rest, from the start: (W m + v x) / W' rounds at the size of the mean
// at every step, and beside a far heavier weight, whose own steps follow, that costs up to about
// the count in ε.
template <class T, bool kCross, int kLevel, bool kWeighted, bool kByVariable>
[[gnu::flatten]] void add_running(const Observations<T>& data, const T* weights, Range range,
                                  Accumulators<T>& state) {
  constexpr EstimateSet kKept = moments_kept(Method::kRunning, kLevel);
  constexpr EstimateSet kKeptBits = kKept & set_of(kMean, kRaw2, kRaw3, kRaw4);
  if (kWeighted) range = without_leading_zeros(range, weights);
  const TileDeviations<T> deviations = {state.workspace};
  // `earlier` of the weight sums is left to the end of the pass.
  const bool from_nothing = state.weights.total == 0;
  Factors<T> factors[kTileLength];
  // Groups after the first read the tile's factors, and the cross-products their c2.
  const bool later_groups = data.p > kLanes<T>;
  // A tile's factors are formed before the first set of groups takes it, or where that set is one
  // group, as it goes: one group's moments wait on each mean before them, and the weights' sums
  // and the factors, which wait on none of them, take the turns that the chain leaves free. Beside
  // several groups' chains they would only take turns that those need. The sets after the first
  // read them.
  const auto add_tile = [&](Range tile, auto keep_bits, auto& sums) {
    constexpr EstimateSet kBits = decltype(keep_bits)::value ? kKeptBits : EstimateSet{0};
    // Four groups side by side, or two where the moments come with what their sums lose, which
    // take twice the registers: the moments of four such groups, or of two of the highest level,
    // would take far more registers than there are, and their code far longer to compile.
    constexpr int kMost = kLevel < 3 ? (kBits == 0 ? 4 : 2) : 1;
    const auto set_factors = [&](i64 i, T total, T weight) {
      factors[i].template set<kLevel>(total, weight);
    };
    bool factors_set = false;
    for_groups_side_by_side<kMost, kByVariable>(data, [&](const auto groups, auto values) {
      constexpr int kCount = std::tuple_size_v<decltype(groups)>;
      GroupMoments<T, kKept, kBits> moments[kCount];
      Vec<T> origin[kCount];
      T* saved[kCount];
      const auto load_groups = [&] {
        unrolled<kCount>([&](int k) {
          moments[k] = GroupMoments<T, kKept, kBits>(groups[k], state);
          origin[k] = groups[k].load(state.origin);
          saved[k] = kCross ? deviations.of_variable(groups[k].first) : nullptr;
          if (from_nothing && tile.first == range.first) {
            moments[k][kMean] = starting_mean(values(groups[k], tile.first) - origin[k]);
          }
        });
      };
      const auto update_groups = [&](i64 i, const auto& f) {
        unrolled<kCount>([&](int k) {
          const Vec<T> x = values(groups[k], tile.first + i);
          const Vec<T> d = update<kWeighted>(moments[k], x, x - origin[k], f);
          if (kCross) store(saved[k] + i * kLanes<T>, d);
        });
      };
      const auto update_in_turn = [&] {
        for (i64 i = 0; i < tile.size(); ++i) update_groups(i, factors[i]);
      };
      load_groups();
      if (factors_set || kCount > 1) {
        if (!factors_set) sums.add_as_numbers(weights, tile, set_factors);
        update_in_turn();
      } else {
        // Products of 1 / W' serve every factor but where a weight far lighter than its total, or
        // a total far lighter than 1, takes 1 / W' outside their range; a tile where one does is
        // taken again from its start, with the factors that set() forms.
        const auto sums_before = sums;
        bool by_products = true;
        if constexpr (kBits != 0 && !kCross && kIsFloat<T>) {
          const LoneGroupTile<T, decltype(values)> lone = {.group = groups[0],
                                                           .values = values,
                                                           .origin = origin[0],
                                                           .factors = factors,
                                                           .later_groups = later_groups,
                                                           .tile = tile};
          by_products = add_beside_chain_apart<kLevel, kWeighted>(lone, moments[0], sums, weights);
        } else {
          sums.add_beside_chain(weights, tile, [&](i64 i, auto total, auto weight) {
            Factors<decltype(total)> f;
            by_products &= f.template set_by_products<kLevel>(total, weight);
            if (later_groups) {
              f.template store_lane<kLevel>(factors[i]);
            } else if (kCross) {
              factors[i].c2 = first_lane(f.c2);
            }
            update_groups(i, f);
          });
        }
        if (!by_products) [[unlikely]] {
          sums = sums_before;
          sums.add_as_numbers(weights, tile, set_factors);
          load_groups();
          update_in_turn();
        }
      }
      factors_set = true;
      unrolled<kCount>([&](int k) { moments[k].store(groups[k], state); });
    });
    if (!factors_set) sums.add_as_numbers(weights, tile, set_factors);
  };
  const auto add_all = [&](auto keep_bits) {
    TileWeights<T, kWeighted, decltype(keep_bits)::value> sums(state);
    range.for_each_piece(kTileLength, [&](Range tile) {
      add_tile(tile, keep_bits, sums);
      if (kCross) add_cross_products(deviations, factors, tile.size(), data.p, state.cross);
    });
    sums.store(state);
  };
  if constexpr (kWeighted) {
    if (takes_kept_form(state, kWeighted)) {
      add_all(std::true_type{});
      return add_lost_bits(state, kKeptBits, data.p);
    }
  }
  add_all(std::false_type{});
}

using RunningTable = KernelTable<Method::kRunning>;

template <class T, int... kPlace>
constexpr auto kernel_table(std::integer_sequence<int, kPlace...>) {
  static_assert(RunningTable::each_place_holds_its_choice());
  return std::array{
      add_running<T, RunningTable::choice(kPlace).cross, RunningTable::choice(kPlace).level,
                  RunningTable::choice(kPlace).weighted,
                  RunningTable::choice(kPlace).by_variable>...};
}

}  // namespace running

template <class T>
SSBasicKernel<T>* running_kernel(KernelChoice choice) {
  using running::RunningTable;
  static constexpr auto kTable =
      running::kernel_table<T>(std::make_integer_sequence<int, RunningTable::kSize>());
  return kTable[RunningTable::place(choice)];
}

}  // namespace zeb::stats
