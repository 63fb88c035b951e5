// Operations that are done for their exception flags or their NaN payloads. The compiler would
// fold, drop or commute the plain expressions.
#pragma once

#include "simd/lanes.h"

namespace zeb {

// x, which from here on the compiler knows nothing about, and must have computed by here.
template <class T>
T opaque(T x) {
  if constexpr (Real<T>) {
    asm volatile("" : "+x"(x));
  } else {
    asm volatile("" : "+m"(x));
  }
  return x;
}

// Computes a value only for the flags that this raises.
void discard(auto x) { opaque(x); }

// Quiets a NaN and, in flush mode, makes a subnormal zero.
template <class V>
V times_one(V x) {
  return x * opaque(splat<V>(1));
}

// x + y and x·y with x as the first operand, whose payload wins if both are NaNs. The register
// forms, in the kernels' arithmetic, may be moved among the other operations as any of them; the
// scalar forms, in the special routines, are done where they stand, for their flags. y stays in a
// register: an operand in memory must lie on 16 bytes, and the compiler would take one straight
// from the caller's arrays, which need not.
#define ZEB_ORDERED(name, V, instruction, ...)                 \
  inline V name(V x, V y) {                                    \
    asm __VA_ARGS__(instruction " %1, %0" : "+x"(x) : "x"(y)); \
    return x;                                                  \
  }
ZEB_ORDERED(ordered_add, float, "addss", volatile)
ZEB_ORDERED(ordered_add, double, "addsd", volatile)
ZEB_ORDERED(ordered_add, f32x4, "addps")
ZEB_ORDERED(ordered_add, f64x2, "addpd")
ZEB_ORDERED(ordered_mul, float, "mulss", volatile)
ZEB_ORDERED(ordered_mul, double, "mulsd", volatile)
ZEB_ORDERED(ordered_mul, f32x4, "mulps")
ZEB_ORDERED(ordered_mul, f64x2, "mulpd")
#undef ZEB_ORDERED

// 0/0: the processor's default NaN, whose sign bit is set, and the invalid flag.
template <class T>
T raise_invalid() {
  return opaque(opaque(T{0}) / T{0});
}

// ±1/0: an infinity and the divide-by-zero flag.
template <class T>
T raise_divide_by_zero(T numerator = 1) {
  return opaque(numerator / opaque(T{0}));
}

// huge·huge: +∞ with the overflow and inexact flags.
template <class T>
T raise_overflow() {
  constexpr T kHuge = by_precision<T>(0x1p100f, 0x1p1000);
  return opaque(opaque(kHuge) * kHuge);
}

// tiny·tiny: +0 with the underflow and inexact flags.
template <class T>
T raise_underflow() {
  constexpr T kTiny = by_precision<T>(0x1p-100f, 0x1p-1000);
  return opaque(opaque(kTiny) * kTiny);
}

}  // namespace zeb
