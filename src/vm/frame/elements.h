// The four element types: in the caller's arrays, and in registers.
#pragma once

#include "simd/lanes.h"
#include "simd/unrolled.h"
#include "zeb/vm.h"

namespace zeb::vm {

template <class T>
concept ComplexElement = std::same_as<T, ComplexFloat> || std::same_as<T, ComplexDouble>;

// Complex numbers with their parts apart, as many as V has lanes.
template <class V>
struct Complex {
  V re, im;
};

// The same numbers with their parts interleaved, as they lie in memory.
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

// The registers of an array from element i on, one after the other. Each register's elements are
// found from one address and the increment, and the next address is hidden from the compiler:
// otherwise it keeps an address for every element of a long block, more than there are registers,
// and moves the elements through the stack. Results go out through Array, which does better.
template <class T>
class Stepping {
 public:
  Stepping(Array<T> array, i64 i) : array_{array.at(i), array.increment} {}

  // Element j of the register.
  std::remove_const_t<T> get(int j) const { return array_.get(j); }

  void next_register() {
    array_.base += kLanes<Part<T>> * array_.increment;
    asm("" : "+r"(array_.base));
  }

 private:
  Array<T> array_;
};

inline f32x4 load(Stepping<const float>& a) {
  const auto lane = [&](int j) { return _mm_set_ss(a.get(j)); };
  const __m128 low = _mm_unpacklo_ps(lane(0), lane(1)), high = _mm_unpacklo_ps(lane(2), lane(3));
  a.next_register();
  return f32x4(_mm_movelh_ps(low, high));
}

inline f64x2 load(Stepping<const double>& a) {
  const __m128d x = _mm_unpacklo_pd(_mm_set_sd(a.get(0)), _mm_set_sd(a.get(1)));
  a.next_register();
  return f64x2(x);
}

inline Interleaved<f32x4> load(Stepping<const ComplexFloat>& a) {
  const auto pair = [&](int j) { return _mm_set_sd(std::bit_cast<double>(a.get(j))); };
  const __m128d low = _mm_unpacklo_pd(pair(0), pair(1)), high = _mm_unpacklo_pd(pair(2), pair(3));
  a.next_register();
  return {f32x4(low), f32x4(high)};
}

inline Interleaved<f64x2> load(Stepping<const ComplexDouble>& a) {
  const Interleaved<f64x2> z{std::bit_cast<f64x2>(a.get(0)), std::bit_cast<f64x2>(a.get(1))};
  a.next_register();
  return z;
}

// The lanes of a register for which wanted(lane) holds, in ascending order, so that with increment
// 0 the last one stays. As in Stepping, the register's address is hidden from the compiler, which
// would otherwise keep one for every element of a long block, and its elements are found from it
// and the increment.
template <class T>
void store_lanes(Array<T> r, i64 i, auto value, auto wanted) {
  T elements[kLanes<Part<T>>];
  store(elements, value);
  T* address = r.at(i);
  asm("" : "+r"(address));
  unrolled<kLanes<Part<T>>>([&](int j) {
    if (wanted(j)) {
      std::memcpy(static_cast<void*>(address + j * r.increment), &elements[j], sizeof elements[j]);
    }
  });
}

template <class T>
void store(Array<T> r, i64 i, auto value) {
  store_lanes(r, i, value, [](int) { return true; });
}

// The first `count` elements of a register.
template <class T>
void store_first(Array<T> r, i64 i, int count, auto value) {
  store_lanes(r, i, value, [&](int j) { return j < count; });
}

}  // namespace zeb::vm
