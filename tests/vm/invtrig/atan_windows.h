// Where the vector paths of the arctangents of two numbers, which complex Arg shares, end.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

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

// `switches` and the ratio of the larger part over the smaller, quantity `ratio` of a row, at
// which the octant's paths turn from the arctangent of the ratio to a right angle less that of its
// inverse. The pieces beside it are scanned for low accuracy: in double low accuracy the rounding
// of pi/2 and the polynomial's roundings near a quotient of -1 add up to over 4 ulps only where
// many meet. The scan keeps the real part, number `real_part` of the row's elements, positive:
// on the left the angle lies past a right angle, where its ulp is twice as large.
inline std::vector<PathSwitch> with_octant_switch(std::vector<PathSwitch> switches, int ratio,
                                                  int real_part) {
  PathSwitch& at_one = switches.emplace_back(1, ratio);
  at_one.scanned_for = ARQ_SLOT_LA;
  at_one.scanned_positive = real_part;
  return switches;
}

// The angle of the point (x, y) in long double, in radians or, divided by pi, in half turns: the
// judge's first look at the arctangents of two numbers and at complex Arg.
template <bool kInHalfTurns = false>
long double rough_angle(mpfr_srcptr y, mpfr_srcptr x) {
  const long double angle = atan2l(mpfr_get_d(y, MPFR_RNDN), mpfr_get_d(x, MPFR_RNDN));
  return kInHalfTurns ? angle / std::numbers::pi_v<long double> : angle;
}

}  // namespace zeb::test
