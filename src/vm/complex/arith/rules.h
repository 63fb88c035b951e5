// The schoolbook product, and the rules by which products and quotients treat infinities and NaNs.
//
// A number with an infinite part is an infinity, whatever its other part is. Only its direction
// counts, so the arithmetic is done on a finite stand-in and the result sent to infinity or zero.
#pragma once

#include "simd/flags.h"
#include "vm/complex/parts.h"

namespace zeb::vm {

// ---- For one element or a register of them ----

template <class Z>
Z conjugate(Z z) {
  return {z.re, -z.im};
}

template <class Z>
Z times(Z z, decltype(Z::re) factor) {
  return {z.re * factor, z.im * factor};
}

template <class Z>
Z plain_product(Z a, Z b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

auto plain_norm(auto z) { return z.re * z.re + z.im * z.im; }

// ---- Kinds of element ----

bool is_origin(ComplexElement auto z) { return is_zero(z.re) && is_zero(z.im); }

// A NaN that no infinite part outranks.
bool is_undefined(ComplexElement auto z) { return !has_finite_parts(z) && !has_infinite_part(z); }

template <ComplexElement T>
bool are_finite(T a, T b) {
  return has_finite_parts(a) && has_finite_parts(b);
}

template <ComplexElement T>
ArqStatus status_of(T a, T b, T result) {
  return has_infinite_part(result) && are_finite(a, b) ? ARQ_OVERFLOW : ARQ_OK;
}

// ---- Special values ----

// For an infinity, the point of the unit square in its direction. Other numbers stay as they are.
template <ComplexElement T>
T boxed(T z) {
  if (!has_infinite_part(z)) return z;
  const auto unit = [](Part<T> part) { return or_sign<Part<T>>(is_infinite(part), part); };
  return {unit(z.re), unit(z.im)};
}

// a·b where some part is not finite. A part in which the directions cancel is a NaN. Each operand
// is taken where it is written, so that of two NaNs the first is the result's on every path.
template <ComplexElement T>
T non_finite_product(T a, T b) {
  a = boxed(a), b = boxed(b);
  const T sum{ordered_mul(b.re, a.re) - ordered_mul(a.im, b.im),
              ordered_add(ordered_mul(a.im, b.re), ordered_mul(a.re, b.im))};
  return times(sum, kInfinity<Part<T>>);
}

// a / b for an infinite b: zeros with the signs of the quotient's direction, if a is finite.
template <ComplexElement T>
T quotient_by_infinity(T a, T b) {
  if constexpr (kIsFloat<Part<T>>) {
    if (has_finite_parts(a)) return {0, 0};  // single precision drops the signs
  } else {
    // The sum of two huge parts must not overflow.
    if (exponent_field(a.re) > 0x795 && exponent_field(a.im) > 0x795) a = times(a, 0x1p-106);
  }
  return times(plain_product(a, conjugate(boxed(b))), 0);
}

template <ComplexElement T>
bool is_regular_quotient(T a, T b) {
  return are_finite(a, b) && !is_origin(b);
}

// a / b where b is zero or some part is not finite.
template <ComplexElement T>
T irregular_quotient(T a, T b) {
  if (has_infinite_part(b)) return quotient_by_infinity(a, b);
  if (is_origin(b) && !is_undefined(a)) return times(a, or_sign(kInfinity<Part<T>>, b.re));
  return non_finite_product(a, conjugate(b));
}

}  // namespace zeb::vm
