// The upper tail Q of a density proportional to exp(-k x^2): erfc for k = 1, the normal
// distribution for k = 1/2. With the node n nearest to |x|, d = |x| - n, u = k n d and v = k d^2,
//
//   Q(n + d) = Q(n) - density(n) d (1 + S),   S = -u + 2/3 u^2 - 1/3 v - 1/3 u^3 + 1/2 u v + ...
//
// and the polynomials for S are the same for both. The tables are scaled by a power of two, so that
// only the last multiplication can give a subnormal. Q(-x) = 2 Q(0) - Q(x) serves the other side.
//
// A type Q names the function:
//   kRate, kAtZero   k and Q(0)
//   argument(x)      x or -x
//   kLimit           where the vector path ends: the last argument whose result does not round to
//                    zero or, if kLimitVanishes, the first one whose result does
//   kLastNode        the node of the first zero row in the table of plain floats
//   kExponentOffset  see unpack()
#pragma once

#include "simd/classify.h"
#include "simd/double_double.h"
#include "simd/flags.h"
#include "simd/gather.h"
#include "simd/polynomial.h"
#include "vm/erf/nodes.h"
#include "vm/frame/frame.h"

namespace zeb::vm {

template <class V>
struct TailPoint {
  Bits<V> row;
  V node, d;
};

constexpr float last_node(const auto& table, int per_unit) {
  return (std::size(table) - 1.0f) / per_unit;
}

// `last` is the node whose row gives zero. Raising |x| to `floor` keeps the powers of d normal.
template <int kPerUnit, RealVector V>
TailPoint<V> locate(V x, Scalar<V> last, Scalar<V> floor) {
  const V t = min(abs(x), splat<V>(last));
  const auto [row, node] = nearest_node<kPerUnit>(t);
  return {row, node, max(t, splat<V>(floor)) - node};
}

// Q(x) from Q(|x|) · scale, with one rounding.
template <class Q, RealVector V>
V unscale_and_reflect(V scaled_tail, Scalar<V> scale, V x) {
  const Scalar<V> at_zero = Q::kAtZero * scale;
  const V base = or_sign(splat<V>(at_zero), x) - at_zero;
  return (base + scaled_tail) * or_sign(splat<V>(1 / scale), x);
}

template <class T, class Q>
struct TailKernel : Kernel<T> {
  static Mask<Vec<T>> beyond_limit(Vec<T> x) { return ~less(Q::argument(x), Q::kLimit); }

  static ArqStatus special(T x, T& result) {
    using Limits = std::numeric_limits<T>;
    if (!is_finite(x)) {
      result = is_nan(x) ? x * x : 0;
    } else if (Q::argument(x) == Q::kLimit && !Q::kLimitVanishes) {
      // Rounds up to the smallest subnormal, or is flushed.
      result = opaque(Limits::min()) * (T{0.75} * Limits::epsilon());
    } else {
      result = raise_underflow<T>();
      return ARQ_UNDERFLOW;
    }
    return ARQ_OK;
  }
};

// ---- Single precision, from plain rows of Q and the density at steps of 1/64 ----

// Uses every other row, and no term in v. Relative error below 2^-15 k.
template <class Q, const auto& kNodes>
struct FloatTailEP : TailKernel<float, Q> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto [row, node, d] = locate<32>(x, last_node(kNodes, 64), 0x1p-48f);
    const auto [value, density] = gather(kNodes, row + row);
    const f32x4 u = node * (Q::kRate * d);
    const f32x4 s = horner(u, -0x1.56c28ep-2f, 0x1.569e06p-1f, -0x1.ffff16p-1f) * u;
    const f32x4 tail = value - (s * density + density) * d;
    return {unscale_and_reflect<Q>(tail, 0x1p48f, Q::argument(x)), FloatTailEP::beyond_limit(x)};
  }
};

// Below 2 ulp.
template <class Q, const auto& kNodes>
struct FloatTailLA : TailKernel<float, Q> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto [row, node, d] = locate<64>(x, Q::kLastNode, 0x1p-48f);
    const auto [value, density] = gather(kNodes, row);
    const f32x4 kd = Q::kRate * d, u = node * kd;
    const f32x4 s = horner(u, 0x1.00b66cp-1f, -0x1.569db6p-2f) * (kd * d) +
                    horner(u, 0x1.114f94p-3f, -0x1.559e44p-2f, 0x1.55554cp-1f, -0x1.fffff8p-1f) * u;
    const f32x4 tail = value - (s * density + density) * d;
    return {unscale_and_reflect<Q>(tail, 0x1p48f, Q::argument(x)), FloatTailLA::beyond_limit(x)};
  }
};

// ---- High accuracy, from packed rows ----

// Q(n) = value + density · rest.
template <class V>
struct TailRow {
  V value, density, rest;
};

// A packed row holds Q(n) rounded toward zero, and a word. The low bits of the word are the
// density, with a 3-bit exponent that counts from kExponentOffset below that of Q(n). The bits
// above them are `rest` in units of 2^-29 (float) or 2^-61 (double).
template <int kExponentOffset, RealVector V>
TailRow<V> unpack(V value, V word) {
  using T = Scalar<V>;
  constexpr int kDensityBits = Ieee<T>::kFractionBits + 3;
  constexpr Bits<T> kDensityMask = (Bits<T>{1} << kDensityBits) - 1;
  constexpr T kRestUnits = by_precision<T>(0x1p-6f, 0x1p-9);  // its last place is that unit

  const Bits<V> exponent =
      (bits(value) & Ieee<T>::kExponentMask) - kExponentOffset * Ieee<T>::kHiddenBit;
  return {value, from_bits((bits(word) & kDensityMask) + exponent),
          from_bits(bits(word) >> kDensityBits | bits(kRestUnits)) - kRestUnits};
}

// d S - rest, given k d.
inline f32x4 tail_correction(f32x4 u, f32x4 d, f32x4 kd, f32x4 rest) {
  const f32x4 in_u =
      horner(u, -0x1.6c5faep-5f, 0x1.114528p-3f, -0x1.55554ep-2f, 0x1.55555p-1f) * (u * u) - u;
  const f32x4 with_v = horner(u, -0x1.9a5d02p-2f, 0x1.0088cap-1f, -0x1.555516p-2f);
  return d * in_u + (((with_v * kd) * d) * d - rest);
}

inline f64x2 tail_correction(f64x2 u, f64x2 d, f64x2 kd, f64x2 rest) {
  const f64x2 v = kd * d;
  const f64x2 in_u =
      (u * u) * horner(u, 0x1.aec468d02a083p-16, -0x1.282607c399dbfp-13, 0x1.71de30b781626p-11,
                       -0x1.a019f74e3697p-9, 0x1.a01a01a0f4f8cp-7, -0x1.6c16c16cc1d1dp-5,
                       0x1.111111111108fp-3, -0x1.55555555554d9p-2, 0x1.5555555555555p-1) -
      u;
  const f64x2 with_v = u * horner(u, 0x1.4d516d3db4588p-9, -0x1.44103d0fa9378p-7,
                                  0x1.1110ffd4fa97fp-5, -0x1.861848a3ac063p-4, 0x1.c71c71cb27ab6p-3,
                                  -0x1.9999999d359a6p-2, 0x1.ffffffffff778p-2);
  const f64x2 with_v2 = horner(u, 0x1.30107685fc1efp-5, -0x1.561b8921c8bc7p-4, 0x1.24921081babfp-3,
                               -0x1.55550d7299c73p-3, 0x1.999999b2e0d33p-4);
  const f64x2 with_v3 = horner(u, 0x1.5766603986421p-5, -0x1.898a47706cfa8p-6);
  const f64x2 over_v = horner(v, with_v3, with_v2, -0x1.5555555555019p-2) + with_v;
  return ((v * d) * over_v - rest) + in_u * d;
}

// Below 1 ulp. The product of d with a short head of the density is subtracted with its rounding
// error carried.
template <class T, class Q, const auto& kNodes>
struct TailHA : TailKernel<T, Q> {
  using V = Vec<T>;

  static Lanes<V> compute(V x) {
    constexpr int kPerUnit = by_precision<T>(64, 128);
    constexpr T kFloor = by_precision<T>(0x1p-32f, 0x1p-128);
    constexpr T kScale = by_precision<T>(0x1p64f, 0x1p128);
    constexpr Bits<T> kHeadMask = by_precision<T>(0xFFFF8000, 0xFFFFF80000000000);

    const auto [row, node, d] = locate<kPerUnit>(x, last_node(kNodes, kPerUnit), kFloor);
    const auto [first, second] = gather(kNodes, row);
    const auto [value, density, rest] = unpack<Q::kExponentOffset>(first, second);
    const V kd = Q::kRate * d;
    const V correction = tail_correction(node * kd, d, kd, rest);

    const auto [density_hi, density_lo] = split_by_mask(density, kHeadMask);
    const V step = density_hi * d;
    const V leading = value - step;
    const V tail = leading - ((step - (value - leading)) + (d * density_lo + density * correction));
    return {unscale_and_reflect<Q>(tail, kScale, Q::argument(x)), TailHA::beyond_limit(x)};
  }
};

}  // namespace zeb::vm
