// Doubles as a 26-bit head and the rest. Products of two heads are exact.
#pragma once

#include "vm/trig/reduce.h"

namespace zeb::vm {

inline HiLo<f64x2> short_head(f64x2 x) { return split_by_mask(x, kHeadMask<double>); }

// For a pair whose hi is its rounded sum.
inline HiLo<f64x2> short_head(HiLo<f64x2> x) {
  const HiLo<f64x2> parts = short_head(x.hi);
  return {parts.hi, parts.lo + x.lo};
}

// For |hi| >= |lo|.
inline HiLo<f64x2> short_head_of_sum(f64x2 hi, f64x2 lo) {
  return short_head(fast_two_sum(hi, lo));
}

}  // namespace zeb::vm
