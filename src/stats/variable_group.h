// Variables side by side in the lanes of a register.
//
// Vectors run across variables and never across observations, so each variable sees the operations
// of a scalar loop and its results do not depend on its neighbours or on the layout. The
// observations go by in tiles: a tile stays in the cache while one group of variables after another
// passes over it, each with its accumulators in registers.
#pragma once

#include <array>
#include <type_traits>

#include "simd/gather.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"
#include "stats/observations.h"

namespace zeb::stats {

inline constexpr i64 kTileLength = 64;

// The variables first, first + 1, ... Lanes past the last variable repeat it.
template <class T>
struct VariableGroup {
  i64 first, last;

  i64 variable(int lane) const { return std::min(first + lane, last); }

  // The group's elements of an array that has one for each variable, `step` apart.
  Vec<T> load(const T* array, i64 step = 1) const {
    const auto lane = [&](int l) { return array[variable(l) * step]; };
    if constexpr (kIsFloat<T>) {
      return Vec<T>{lane(0), lane(1), lane(2), lane(3)};
    } else {
      return Vec<T>{lane(0), lane(1)};
    }
  }

  void store(T* array, Vec<T> lanes) const {
    unrolled<kLanes<T>>([&](int l) { array[variable(l)] = lanes[l]; });
  }
};

// A group's parts of the observations where the data lie by variable: each lane reads its
// variable's row. In float, observations i to i + 3 come as one register of each row, transposed:
// a load and two shuffles an observation, where four lanes read alone take four loads and three
// shuffles. Two doubles read alone fill a register's halves without a shuffle, and two observations
// at a time would leave the accumulators of four moments and more no room in the registers.
template <class T>
struct GroupRows {
  GroupRows(const T* x, i64 n, VariableGroup<T> group) {
    unrolled<kLanes<T>>([&](int l) { rows[l] = x + group.variable(l) * n; });
  }

  Vec<T> operator()(i64 i) const {
    if constexpr (kIsFloat<T>) {
      return Vec<T>{rows[0][i], rows[1][i], rows[2][i], rows[3][i]};
    } else {
      return Vec<T>{rows[0][i], rows[1][i]};
    }
  }

  std::array<Vec<T>, kLanes<T>> next(i64 i) const requires kIsFloat<T> {
    return columns_of(rows, i);
  }

  const T* rows[kLanes<T>];
};

// body(i, values(i)) for each observation i of a range, in order; a group's rows give them a
// register's worth at a time.
template <class Values>
[[gnu::always_inline]] inline void for_each_value(const Values& values, Range range, auto body) {
  i64 i = range.first;
  if constexpr (requires { values.next(i); }) {
    constexpr int kAtOnce = std::tuple_size_v<decltype(values.next(i))>;
    for (; i + kAtOnce <= range.end; i += kAtOnce) {
      const auto parts = values.next(i);
      unrolled<kAtOnce>([&](int k) { body(i + k, parts[k]); });
    }
  }
  for (; i < range.end; ++i) body(i, values(i));
}

// fold(group, values) for each group of variables, where values(i) is its part of observation i.
template <bool kByVariable, class T>
void for_each_group(const Observations<T>& data, auto fold) {
  const T* x = data.x;
  const i64 p = data.p, n = data.n;
  for (VariableGroup<T> group = {0, p - 1}; group.first < p; group.first += kLanes<T>) {
    if constexpr (kByVariable) {
      fold(group, GroupRows<T>(x, n, group));
    } else if (group.first + kLanes<T> <= p) {
      fold(group, [=](i64 i) { return load(x + i * p + group.first); });
    } else {
      fold(group, [=](i64 i) { return group.load(x + i * p); });
    }
  }
}

// values(group, i), a group's part of observation i, where the group holds kCount variables of its
// own: fewer than lanes only in a last group of data that lie by observation, or where the data
// hold fewer variables than lanes. Lanes past a group's last variable repeat it.
template <class T, bool kByVariable, int kCount = kLanes<T>>
struct GroupValues {
  static constexpr int kVariables = kCount;
  Observations<T> data;

  Vec<T> operator()(VariableGroup<T> group, i64 i) const {
    if constexpr (kCount == 1) {
      // One variable fills every lane from one load.
      return splat<Vec<T>>(kByVariable ? data.x[group.first * data.n + i]
                                       : data.x[i * data.p + group.first]);
    } else if constexpr (kByVariable) {
      return group.load(data.x + i, data.n);
    } else if constexpr (kCount == kLanes<T>) {
      return load(data.x + i * data.p + group.first);
    } else {
      return load_leading<kCount>(data.x + i * data.p + group.first);
    }
  }
};

// fold(groups, values) for the table's groups of variables, kMost side by side while there are as
// many, then half as many, and so on to one: `groups` is a std::array of them, and `values` their
// GroupValues. Each observation's step of a group waits for the one before it, so one group alone
// leaves the processor idle for most of each step; the steps of several groups are independent
// and fill that time, and each variable still sees the operations of a scalar loop, in order. A
// group of fewer variables than lanes, the last where the data lie by observation or the only one
// where they hold fewer variables than lanes, comes alone.
template <int kMost, bool kByVariable, class T>
void for_groups_side_by_side(const Observations<T>& data, auto fold) {
  static_assert(kMost == 4 || kMost == 2 || kMost == 1);
  const i64 p = data.p;
  const i64 whole_groups = p < kLanes<T> ? 0
                           : kByVariable ? (p + kLanes<T> - 1) / kLanes<T>
                                         : p / kLanes<T>;
  i64 group = 0;
  const auto fold_sets = [&]<int kCount>(std::integral_constant<int, kCount>) {
    for (; group + kCount <= whole_groups; group += kCount) {
      std::array<VariableGroup<T>, kCount> groups;
      unrolled<kCount>([&](int k) { groups[k] = {(group + k) * kLanes<T>, p - 1}; });
      fold(groups, GroupValues<T, kByVariable>{data});
    }
  };
  if constexpr (kMost == 4) fold_sets(std::integral_constant<int, 4>{});
  if constexpr (kMost >= 2) fold_sets(std::integral_constant<int, 2>{});
  fold_sets(std::integral_constant<int, 1>{});
  if (group * kLanes<T> >= p) return;

  const VariableGroup<T> last = {group * kLanes<T>, p - 1};
  const auto fold_last = [&]<int kCount>(std::integral_constant<int, kCount>) {
    fold(std::array{last}, GroupValues<T, kByVariable, kCount>{data});
  };
  const i64 count = p - last.first;
  if constexpr (kIsFloat<T>) {
    if (count == 3) return fold_last(std::integral_constant<int, 3>{});
    if (count == 2) return fold_last(std::integral_constant<int, 2>{});
  }
  fold_last(std::integral_constant<int, 1>{});
}

}  // namespace zeb::stats
