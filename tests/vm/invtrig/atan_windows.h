// Where the vector paths of the arctangents of two numbers, which complex Arg shares, end.
#pragma once

#include <algorithm>

#include "support/vm_accuracy.h"
#include "vm/invtrig/atan_reduction.h"

namespace zeb::test {

// The ends of the windows of magnitudes that the octant's paths (low accuracy and enhanced
// performance) and the sector's (high accuracy) take, each once, on both numbers.
template <class T>
std::vector<PathSwitch> atan_window_switches() {
  std::vector<double> ends;
  for (const vm::AtanWindow<T>& window : {vm::kWideAtanWindow<T>, vm::kNarrowAtanWindow<T>}) {
    for (const double end : {double{window.smallest}, double{window.limit}}) {
      if (std::ranges::find(ends, end) == ends.end()) ends.push_back(end);
    }
  }
  std::vector<PathSwitch> switches;
  for (const int number : {0, 1}) {
    for (const double end : ends) switches.push_back({end, number});
  }
  return switches;
}

}  // namespace zeb::test
