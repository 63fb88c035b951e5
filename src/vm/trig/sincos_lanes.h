// Sine and cosine of one register together, by each of the methods that SinCos has. All reduce |x|
// once and give the sine its sign afterwards.
#pragma once

#include "simd/convert.h"
#include "vm/trig/reduce_large.h"
#include "vm/trig/sincos_table.h"
#include "vm/trig/sine_polynomial.h"

namespace zeb::vm {

// The largest |x| for the methods without a table.
template <class V>
inline constexpr Scalar<V> kSinCosPolynomialLimit = by_precision<V>(kFloatReductionLimit, 0x1p23);

// Degree 9 and degree 15.
inline constexpr SineFit kFloatSinCosLA{
    kFloatPiIn4, std::array{0x1.5dbdfp-19f, -0x1.9f6ffep-13f, 0x1.110ed4p-7f, -0x1.55554ep-3f}};
inline constexpr SineFit kDoubleSinCosLA{
    kDoublePiIn4, std::array{-0x1.9f0d60811aac8p-41, 0x1.60e6857a2f22p-33, -0x1.ae63546002231p-26,
                             0x1.71de38030feap-19, -0x1.a01a019a5b86dp-13, 0x1.111111110a4a6p-7,
                             -0x1.55555555554a7p-3}};

// LA and EP. With |x| = nπ + r, the cosine comes from a second reduction, by the one of n ± 1/2
// that lies on the side of r. The polynomial misses 1 at π/2, so a zero argument is set apart.
template <const auto& kFit, RealVector V>
SineCosine<V> sincos_by_polynomial(V x) {
  const V ax = abs(x);
  const auto [n, parity] = nearest_multiple(ax, kInvPi<V>);
  const V side = sign_of(subtract_multiple(ax, n, std::array{kFit.pi[0], kFit.pi[1]}));
  const V sin = sine_polynomial<kFit>(subtract_multiple(ax, n, kFit.pi));
  const V cos =
      sine_polynomial<kFit>(subtract_multiple(ax, n + flip(splat<V>(0.5), side), kFit.pi));
  return {xor_sign(flip(sin, parity), x),
          select(equal(x, 0), splat<V>(1), flip(cos, flip(parity, -side)))};
}

// Float HA. In double precision one reduction serves both: cos r = sin(π/2 - |r|).
// `to_float` takes the four doubles of a result, before their signs are set.
SineCosine<f32x4> sincos_narrowed_by(f32x4 x, auto to_float) {
  const f32x4 ax = abs(x);
  const auto [n, parity] = nearest_multiple(ax, kInvPi<float>);
  const auto half = [](f64x2 a, f64x2 multiple) -> SineCosine<f64x2> {
    const f64x2 r = subtract_multiple(a, multiple, kFloatSineHA.pi);
    return {sine_polynomial<kFloatSineHA>(r),
            sine_polynomial<kFloatSineHA>(kHalfPi<double> - abs(r))};
  };
  const auto low = half(widen(ax).low, widen(n).low), high = half(widen(ax).high, widen(n).high);
  return {xor_sign(flip(to_float(low.sin, high.sin), parity), x),
          flip(to_float(low.cos, high.cos), parity)};
}

inline SineCosine<f32x4> sincos_in_double(f32x4 x) {
  return sincos_narrowed_by(x, [](f64x2 low, f64x2 high) { return narrow(low, high); });
}

// Double HA, up to kNodeReductionLimit.
inline SineCosine<f64x2> sincos_by_nodes(f64x2 x) {
  const auto [sin, cos] = sincos_from_table(reduce_to_node(abs(x)));
  return {xor_sign(sin, x), cos};
}

// Any finite x beyond the limits of the others.
template <RealVector V>
SineCosine<V> sincos_of_large(V x) {
  const auto [sin, cos] = sincos_from_table(reduce_large(abs(x)));
  return {xor_sign(sin, x), cos};
}

}  // namespace zeb::vm
