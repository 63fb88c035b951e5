// Loops over contiguous values, a register at a time. They serve where the arrays are too short or
// too many for a call of BLAS to pay.
#pragma once

#include <numeric>

#include "simd/lanes.h"

namespace zeb::stats {

// y += x · factor, with the roundings of a scalar loop.
template <class T>
void add_multiple(T* y, const T* x, T factor, i64 count) {
  i64 i = 0;
  for (; i + kLanes<T> <= count; i += kLanes<T>) store(y + i, load(y + i) + load(x + i) * factor);
  for (; i < count; ++i) y[i] += x[i] * factor;
}

// difference = x - y, a register at a time, so that loads of whole registers find it.
template <class T>
void subtract(T* difference, const T* x, const T* y, i64 count) {
  i64 i = 0;
  for (; i + kLanes<T> <= count; i += kLanes<T>) store(difference + i, load(x + i) - load(y + i));
  for (; i < count; ++i) difference[i] = x[i] - y[i];
}

// sums += values, and values = 0.
template <class T>
void add_and_clear(T* sums, T* values, i64 count) {
  i64 i = 0;
  for (; i + kLanes<T> <= count; i += kLanes<T>) {
    store(sums + i, load(sums + i) + load(values + i));
    store(values + i, Vec<T>{});
  }
  for (; i < count; ++i) {
    sums[i] += values[i];
    values[i] = 0;
  }
}

// Σ x y. Each lane has a sum of its own.
template <class T>
T dot_product(const T* x, const T* y, i64 count) {
  Vec<T> lanes = {};
  i64 i = 0;
  for (; i + kLanes<T> <= count; i += kLanes<T>) lanes += load(x + i) * load(y + i);
  T sum = 0;
  for (int lane = 0; lane < kLanes<T>; ++lane) sum += lanes[lane];
  for (; i < count; ++i) sum += x[i] * y[i];
  return sum;
}

template <class T>
T sum_of_values(const T* x, i64 count) {
  return std::accumulate(x, x + count, T{0});
}

}  // namespace zeb::stats
