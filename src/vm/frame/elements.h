// The four element types: in the caller's arrays, and in registers.
#pragma once

#include "simd/lanes.h"
#include "zeb/vm.h"

namespace zeb::vm {

template <class T>
concept ComplexElement = std::same_as<T, ComplexFloat> || std::same_as<T, ComplexDouble>;

// Complex numbers with their parts apart, as many as V has lanes.
template <class V>
struct Complex {
  V re, im;
};

// The same numbers with their parts side by side, as they lie in memory.
template <class V>
struct Interleaved {
  V low, high;
};

namespace detail {

template <std::floating_point T>
T part_of(T);
template <ComplexElement T>
decltype(T::re) part_of(T);

}  // namespace detail

// float or double: an element, or one part of it.
template <class T>
using Part = decltype(detail::part_of(T{}));

// ComplexFloat for float, ComplexDouble for double.
template <class T>
using ComplexOf = std::conditional_t<kIsFloat<T>, ComplexFloat, ComplexDouble>;

// What a kernel computes on, for elements of type T.
template <class T>
using Register = std::conditional_t<ComplexElement<T>, Complex<Vec<Part<T>>>, Vec<Part<T>>>;

// One of the caller's arrays, which may be aligned in any way.
template <class T>
struct Array {
  T* base;
  i64 increment = 1;

  T* at(i64 i) const { return base + i * increment; }

  std::remove_const_t<T> get(i64 i) const {
    std::remove_const_t<T> value;
    std::memcpy(&value, static_cast<const void*>(at(i)), sizeof value);
    return value;
  }

  void set(i64 i, T value) const { std::memcpy(static_cast<void*>(at(i)), &value, sizeof value); }
};

// ---- Adjacent elements ----

using zeb::load;
using zeb::store;

template <RealVector V>
Complex<V> split_parts(Interleaved<V> z) {
  return {even_lanes(z.low, z.high), odd_lanes(z.low, z.high)};
}

template <RealVector V>
Interleaved<V> join_parts(Complex<V> z) {
  return {interleave_low(z.re, z.im), interleave_high(z.re, z.im)};
}

template <ComplexElement T>
Interleaved<Vec<Part<T>>> load(const T* source) {
  const auto* parts = reinterpret_cast<const Part<T>*>(source);
  return {load(parts), load(parts + kLanes<Part<T>>)};
}

template <ComplexElement T>
void store(T* destination, Interleaved<Vec<Part<T>>> z) {
  auto* parts = reinterpret_cast<Part<T>*>(destination);
  store(parts, z.low);
  store(parts + kLanes<Part<T>>, z.high);
}

template <ComplexElement T>
void store(T* destination, Register<T> z) {
  store(destination, join_parts(z));
}

// ---- Elements i, i + 1, ... of an array with any increment ----

inline f32x4 load(Array<const float> a, i64 i) {
  return f32x4{a.get(i), a.get(i + 1), a.get(i + 2), a.get(i + 3)};
}

inline f64x2 load(Array<const double> a, i64 i) { return f64x2{a.get(i), a.get(i + 1)}; }

inline Interleaved<f32x4> load(Array<const ComplexFloat> a, i64 i) {
  const Array<const double> pairs{reinterpret_cast<const double*>(a.base), a.increment};
  return {f32x4(load(pairs, i)), f32x4(load(pairs, i + 2))};
}

inline Interleaved<f64x2> load(Array<const ComplexDouble> a, i64 i) {
  return {std::bit_cast<f64x2>(a.get(i)), std::bit_cast<f64x2>(a.get(i + 1))};
}

// In ascending order, so that with increment 0 the last lane stays.
template <class T>
void store(Array<T> r, i64 i, auto value) {
  T elements[kLanes<Part<T>>];
  store(elements, value);
#pragma GCC unroll 4
  for (const T& element : elements) r.set(i++, element);
}

}  // namespace zeb::vm
