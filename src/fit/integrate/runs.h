// Adding up the integrals of consecutive whole pieces.
//
// A long run goes into several interleaved sums, which the processor can advance side by side. How
// many there are, and how they are combined, decides the last bits of an integral, so each kind of
// spline states its own grouping.
#pragma once

#include <array>

#include "platform/types.h"

namespace zeb::fit {

// `count` pieces from `next` on, upward (1) or downward (-1).
template <int kStep>
struct PieceRun {
  i64 next, count;
};

// The pieces from `first` up to, or down to, just before `end`.
inline PieceRun<1> ascending(i64 first, i64 end) { return {first, end - first}; }
inline PieceRun<-1> descending(i64 first, i64 end) { return {first, first - end}; }

// In all that follows, add(sum, j) gives the sum with piece j added.
template <class T, int kStep>
T add_one_by_one(T sum, PieceRun<kStep> run, auto add) {
  for (i64 i = 0; i < run.count; ++i) sum = add(sum, run.next + i * kStep);
  return sum;
}

// ((s0 + s1) + s2) + s3
struct InOrder {
  template <class T>
  T operator()(const std::array<T, 4>& s) const {
    return ((s[0] + s[1]) + s[2]) + s[3];
  }
};

// Adds the upper half of the sums to the lower half until one is left, as registers are reduced.
struct ByHalves {
  template <class T, size_t kSums>
  T operator()(std::array<T, kSums> s) const {
    for (size_t half = kSums / 2; half > 0; half /= 2) {
      for (size_t i = 0; i < half; ++i) s[i] += s[i + half];
    }
    return s[0];
  }
};

// Takes whole blocks off the run and deals their pieces in turn to kSums sums, of which the first
// starts as `sum` and the others as 0.
template <int kBlock, size_t kSums, class Combine = ByHalves, class T, int kStep>
T add_blocks(T sum, PieceRun<kStep>& run, auto add) {
  if (run.count < kBlock) return sum;
  std::array<T, kSums> sums{sum};
  for (; run.count >= kBlock; run.count -= kBlock, run.next += kBlock * kStep) {
#pragma GCC unroll 8
    for (int i = 0; i < kBlock; ++i) sums[i % kSums] = add(sums[i % kSums], run.next + i * kStep);
  }
  return Combine{}(sums);
}

// Blocks, and what is left over one by one.
template <int kBlock, size_t kSums, class Combine = ByHalves, class T, int kStep>
T add_grouped(T sum, PieceRun<kStep> run, auto add) {
  sum = add_blocks<kBlock, kSums, Combine>(sum, run, add);
  return add_one_by_one(sum, run, add);
}

}  // namespace zeb::fit
