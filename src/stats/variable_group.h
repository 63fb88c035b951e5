// Variables side by side in the lanes of a register.
//
// Vectors run across variables and never across observations, so each variable sees the operations
// of a scalar loop and its results do not depend on its neighbours or on the layout. The
// observations go by in tiles: a tile stays in the cache while one group of variables after another
// passes over it, each with its accumulators in registers.
#pragma once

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

// fold(group, values) for each group of variables, where values(i) is its part of observation i.
template <bool kByVariable, class T>
void for_each_group(const Observations<T>& data, auto fold) {
  const T* x = data.x;
  const i64 p = data.p, n = data.n;
  for (VariableGroup<T> group = {0, p - 1}; group.first < p; group.first += kLanes<T>) {
    if constexpr (kByVariable) {
      fold(group, [=](i64 i) { return group.load(x + i, n); });
    } else if (group.first + kLanes<T> <= p) {
      fold(group, [=](i64 i) { return load(x + i * p + group.first); });
    } else {
      fold(group, [=](i64 i) { return group.load(x + i * p); });
    }
  }
}

}  // namespace zeb::stats
