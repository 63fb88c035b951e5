// Arrays that a formula reads one entry or one register at a time.
//
// A loop body takes its index as `auto`. Given an i64 it computes on scalars, given a Group on
// vectors, so that the formula is written once:
//   for_each_group<T>(0, n, [=](auto i) { rise.set(i, y[i + 1] - y[i]); });
#pragma once

#include <type_traits>
#include <utility>

#include "fit/task.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"

namespace zeb::fit {

// As many neighbouring indices as a register has lanes.
struct Group {
  i64 first;

  Group operator+(i64 shift) const { return {first + shift}; }
  Group operator-(i64 shift) const { return {first - shift}; }
};

// Covers [begin, end) with whole groups counted from `begin`, then with single indices.
template <class T>
[[gnu::flatten]] void for_each_group(i64 begin, i64 end, auto body) {
  i64 i = begin;
  for (; i + kLanes<T> <= end; i += kLanes<T>) body(Group{i});
  for (; i < end; ++i) body(i);
}

// Contiguous entries, of which the first has the index `origin`.
template <class T>
struct Series {
  using Element = std::remove_const_t<T>;

  T* data = nullptr;
  i64 origin = 0;

  T& operator[](i64 i) const { return data[i - origin]; }
  Vec<Element> operator[](Group i) const { return load<Element>(&(*this)[i.first]); }

  void set(i64 i, Element value) const { (*this)[i] = value; }
  void set(Group i, auto value) const { store(&(*this)[i.first], splat<Vec<Element>>(value)); }
};

// Deals out a block of memory in arrays of one length.
template <class T>
struct Shelf {
  T* memory;
  i64 length;

  Series<T> take(i64 origin = 0) { return {std::exchange(memory, memory + length), origin}; }
};

// The values of one function, read in place.
template <class T>
struct Samples : Values<T> {
  using Values<T>::operator[];

  Vec<T> operator[](Group i) const {
    const Values<T>& y = *this;
    if (y.stride == 1) return load(y.data + i.first);
    if constexpr (kIsFloat<T>) {
      return f32x4{y[i.first], y[i.first + 1], y[i.first + 2], y[i.first + 3]};
    } else {
      return f64x2{y[i.first], y[i.first + 1]};
    }
  }
};

// a / b. Four floats at once take the estimated reciprocal, refined by one Newton step, so their
// last bits depend on the processor.
template <Real V>
V quick_quotient(V a, V b) {
  if constexpr (std::same_as<V, f32x4>) {
    const V estimate = reciprocal_estimate(b);
    return a * ((estimate + estimate) - (b * estimate) * estimate);
  } else {
    return a / b;
  }
}

// Writes the coefficients of piece i, lowest power first.
template <class T, std::same_as<T>... Coefficients>
void store_piece(T* row, i64 i, Coefficients... coefficients) {
  T* next = row + i * sizeof...(coefficients);
  ((*next++ = coefficients), ...);
}

template <class T>
void store_piece(T* row, Group i, Vec<T> c0, Vec<T> c1, Vec<T> c2) {
  unrolled<kLanes<T>>([=](int j) { store_piece(row, i.first + j, c0[j], c1[j], c2[j]); });
}

inline void store_piece(double* row, Group i, f64x2 c0, f64x2 c1, f64x2 c2, f64x2 c3) {
  double* piece = row + 4 * i.first;
  store(piece, f64x2{c0[0], c1[0]});
  store(piece + 2, f64x2{c2[0], c3[0]});
  store(piece + 4, f64x2{c0[1], c1[1]});
  store(piece + 6, f64x2{c2[1], c3[1]});
}

inline void store_piece(float* row, Group i, f32x4 c0, f32x4 c1, f32x4 c2, f32x4 c3) {
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  float* piece = row + 4 * i.first;
  store(piece, c0);
  store(piece + 4, c1);
  store(piece + 8, c2);
  store(piece + 12, c3);
}

}  // namespace zeb::fit
