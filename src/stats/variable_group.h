// Variables side by side in the lanes of a register.
//
// Vectors run across variables and never across observations, so each variable sees the operations
// of a scalar loop and its results do not depend on its neighbours or on the layout. The
// observations go by in tiles: a tile stays in the cache while one group of variables after another
// passes over it, each with its accumulators in registers.
#pragma once

#include <array>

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

}  // namespace zeb::stats
