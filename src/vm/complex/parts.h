// Small operations on the parts of complex numbers, shared by the kernels and their scalar cores.
#pragma once

#include "simd/classify.h"
#include "simd/flags.h"
#include "simd/words.h"
#include "vm/frame/elements.h"

namespace zeb::vm {

constexpr bool is_finite_nonzero(std::floating_point auto x) { return is_finite(x) && !is_zero(x); }

constexpr bool is_subnormal(std::floating_point auto x) {
  return exponent_field(x) == 0 && !is_zero(x);
}

bool has_finite_parts(ComplexElement auto z) { return is_finite(z.re) && is_finite(z.im); }
bool has_nan_part(ComplexElement auto z) { return is_nan(z.re) || is_nan(z.im); }
bool has_infinite_part(ComplexElement auto z) { return is_infinite(z.re) || is_infinite(z.im); }

// The elements of z with a part that is not finite, in the top bits of their lanes, which are all
// that a lane test reads. For doubles the top words of all four parts are taken at once: a top
// word with its sign cleared reaches the top bit on adding 2^20 just where its exponent field is
// all ones, and each element's two words then share what they found.
template <RealVector V>
Mask<V> with_part_not_finite(Interleaved<V> z) {
  if constexpr (std::same_as<V, f64x2>) {
    constexpr u32 kCarry = 0x80000000u - top_word(kInfinity<double>);
    const u32x4 tops = high_halves(u64x2(z.low), u64x2(z.high));
    const u32x4 parts = (tops & 0x7FFFFFFF) + kCarry;
    return Mask<V>(parts | __builtin_shufflevector(parts, parts, 1, 0, 3, 2));
  } else {
    const auto [re, im] = split_parts(z);
    return not_finite(re) | not_finite(im);
  }
}

// Finite, and on neither axis.
bool is_ordinary(ComplexElement auto z) {
  return is_finite_nonzero(z.re) && is_finite_nonzero(z.im);
}

// Each part rounded once to double.
inline ComplexDouble rounded(auto re, auto im) {
  return {static_cast<double>(re), static_cast<double>(im)};
}

// z, after raising the underflow flag if a part is subnormal.
template <ComplexElement T>
T flag_subnormal(T z) {
  if (is_subnormal(z.re) || is_subnormal(z.im)) discard(raise_underflow<Part<T>>());
  return z;
}

// Quiets NaNs and, in flush mode, makes subnormal parts zero.
template <ComplexElement T>
T parts_times_one(T z) {
  return {times_one(z.re), times_one(z.im)};
}

// A function of double-precision values, applied to either element type.
inline ComplexDouble apply_core(ComplexDouble (&core)(ComplexDouble), ComplexDouble z) {
  return core(z);
}

inline ComplexFloat apply_core(ComplexDouble (&core)(ComplexDouble), ComplexFloat z) {
  const ComplexDouble w = core({z.re, z.im});
  return flag_subnormal(ComplexFloat{static_cast<float>(w.re), static_cast<float>(w.im)});
}

// -i f(iz). A NaN keeps its sign.
inline ComplexDouble rotated(ComplexDouble (&f)(ComplexDouble), ComplexDouble z) {
  const auto negated = [](double x) { return is_nan(x) ? x : -x; };
  const ComplexDouble w = f({negated(z.im), z.re});
  return {w.im, negated(w.re)};
}

// An infinite part is an overflow only if both parts of the argument are finite and not zero.
template <ComplexElement T>
ArqStatus overflow_status(T z, T result) {
  return has_infinite_part(result) && is_ordinary(z) ? ARQ_OVERFLOW : ARQ_OK;
}

}  // namespace zeb::vm
