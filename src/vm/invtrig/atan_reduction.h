// The reductions of the angle of a point (x, y) in the first quadrant. The one-argument functions
// take x = 1.
//
// EP and LA take the smaller coordinate over the larger. HA turns the point back by the angle of a
// nearby slope c, one of five: atan(y / x) = atan c + atan((y - c·x) / (x + c·y)).
#pragma once

#include "simd/classify.h"
#include "simd/convert.h"
#include "simd/gather.h"
#include "simd/polynomial.h"
#include "vm/invtrig/angles.h"
#include "vm/invtrig/atan_series.h"
#include "vm/trig/short_heads.h"

namespace zeb::vm {

// The quotient num / den, not yet formed.
template <class V>
struct Tangent {
  V num, den;
};

// The angle of (x, y) from that of (|x|, |y|).
template <class V>
V unfold_quadrant(V angle, V y, V x, Scalar<V> half_turn) {
  return or_sign(where(sign_mask(x), splat<V>(half_turn)) + xor_sign(angle, x), y);
}

// ---- Octants ----

// In the steep lanes the angle is a right angle plus atan(-x / y).
template <class V>
struct Octant : Tangent<V> {
  Mask<V> steep;

  Octant(V y, V x, Mask<V> steep)
      : Tangent<V>{select(steep, -x, y), select(steep, y, x)}, steep(steep) {}

  V base(Scalar<V> right_angle) const { return where(steep, splat<V>(right_angle)); }
};

// 1/d to about 22 bits.
inline f32x4 newton_reciprocal(f32x4 d) {
  const f32x4 r = reciprocal_estimate(d);
  return r * (2 - d * r);
}

inline f32x4 newton_quotient(f32x4 num, f32x4 den) { return num * newton_reciprocal(den); }

// ---- Sectors ----

// The steepest sector has the slope ∞, which is written as c = 1 without the terms that lack c.
template <class V>
struct Sector {
  V c;
  Mask<V> steepest;
  HiLo<V> angle;

  Tangent<V> turn(V y, V x) const {
    return {where(~steepest, y) - c * x, where(~steepest, x) + c * y};
  }

  // For x = 0.
  Tangent<V> turn(V y) const { return {where(~steepest, y), c * y}; }
};

// The angles of the slopes 1/2, 1, 2 and ∞. In radians the heads have 21 bits.
inline constexpr HiLo<f32x4> kFloatSectorRadians{
    {0x1.dac67p-2f, 0x1.921fbp-1f, 0x1.1b6e2p+0f, 0x1.921fbp+0f},
    {0x1.586edp-28f, 0x1.5110bp-23f, -0x1.b451p-22f, 0x1.5110bp-22f}};
inline constexpr HiLo<f32x4> kFloatSectorHalfTurns{{0x1.2e4052p-3f, 0.25f, 0x1.68dfd8p-2f, 0.5f},
                                                   {-0x1.31067cp-30f, 0, -0x1.d9df3p-27f, 0}};

// Atan's EP and float LA take atan a = π/2 + atan(-1/a) above this a = |x|, and double LA reads
// its table of multiples of 1/4 below the end.
inline constexpr double kAtanByReciprocalAbove = 1, kAtanQuartersEnd = 7.875;

// The slopes y/x at which the sectors meet, in increasing order.
inline constexpr float kFloatSectorSlopes[] = {0.375f, 0.72f, 1.75f, 2.6875f};
inline constexpr double kDoubleSectorSlopes[] = {0.4375, 0.6875, 1.1875, 2.4375};

// Encodings are compared, so that a quiet NaN raises no flag.
inline Sector<f32x4> find_sector(f32x4 y, f32x4 x, const HiLo<f32x4>& angles) {
  const auto below = [&](float slope) { return signed_bits(y) < signed_bits(slope * x); };
  const auto [first, second, third, steepest_from] = kFloatSectorSlopes;
  const i32x4 steepest = signed_bits(y) > signed_bits(steepest_from * x);
  const i32x4 index = 2 - steepest + below(first) + below(second) + below(third);
  return {pick_or_zero(f32x4{0.5f, 1, 2, 1}, index),
          steepest,
          {pick_or_zero(angles.hi, index), pick_or_zero(angles.lo, index)}};
}

struct SectorRow {
  double c, hi, lo;
};

inline constexpr SectorRow kDoubleSectorRadians[] = {
    {1, kHalfPiParts<double>.hi, kHalfPiParts<double>.lo},
    {1.5, 0x1.f730bd281f69bp-1, 0x1.007887af0cbbdp-56},
    {1, 0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
    {0.5, 0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0, 0, 0},
};
inline constexpr SectorRow kDoubleSectorHalfTurns[] = {
    {1, 0.5, 0},  {1.5, 0x1.40574872217afp-2, -0x1.03ac36994c04ep-56},
    {1, 0.25, 0}, {0.5, 0x1.2e4051d9df308p-3, 0x1.995a23db6b8d4p-57},
    {0, 0, 0},
};

// Only the comparisons of the upper words count.
inline Sector<f64x2> find_sector(f64x2 y, f64x2 x, const SectorRow (&rows)[5]) {
  const auto above = [&](double slope) { return i32x4(y) > i32x4(slope * x); };
  const auto [first, second, third, steepest_from] = kDoubleSectorSlopes;
  const i32x4 steepest = above(steepest_from);
  const i32x4 row = 4 + above(first) + above(second) + above(third) + steepest;
  const auto [c, hi, lo] = gather(rows, u64x2(row) >> 32);
  return {c, i64x2(top_word(f64x2(steepest))), {hi, lo}};
}

// ---- Quotients of floats, in double precision ----

// f(num, den, r) for each half of the lanes, where r is the estimate of 1 / den.
Halves<f64x2> quotient_in_double(Tangent<f32x4> t, auto f) {
  const auto num = widen(t.num), den = widen(t.den), r = widen(reciprocal_estimate(t.den));
  return {f(num.low, den.low, r.low), f(num.high, den.high, r.high)};
}

// Doubles as two floats each, the first cut or rounded.
inline HiLo<f32x4> cut_to_floats(Halves<f64x2> x) {
  constexpr u64 kFloatBits = 0xFFFFFFFFE0000000;
  const auto low = split_by_mask(x.low, kFloatBits), high = split_by_mask(x.high, kFloatBits);
  return {narrow(low.hi, high.hi), narrow(low.lo, high.lo)};
}

inline HiLo<f32x4> round_to_floats(Halves<f64x2> x) {
  const f32x4 low = narrow(x.low), high = narrow(x.high);
  return {low_pairs(low, high), narrow(x.low - widen(low).low, x.high - widen(high).low)};
}

// ---- Quotients of doubles, in two parts ----

// The turned heads and tails of a point.
using SplitTangent = HiLo<Tangent<f64x2>>;

inline SplitTangent turn_in_parts(const Sector<f64x2>& sector, f64x2 y, f64x2 x) {
  const HiLo<f64x2> ys = short_head(y), xs = short_head(x);
  return {sector.turn(ys.hi, xs.hi), sector.turn(ys.lo, xs.lo)};
}

// For x = 1.
inline SplitTangent turn_in_parts(const Sector<f64x2>& sector, f64x2 y) {
  const HiLo<f64x2> ys = short_head(y);
  return {sector.turn(ys.hi, splat<f64x2>(1)), sector.turn(ys.lo)};
}

// hi + lo with a short head, by way of the difference hi - lo and twice lo.
inline HiLo<f64x2> short_head_by_difference(f64x2 hi, f64x2 lo) {
  const f64x2 difference = hi - lo;
  return short_head(HiLo{difference, lo - (difference - hi)});
}

// num / den for short heads, as an exact product and the rest. With a seed r of 1 / den and
// den·r = 1 + e, `series` gives 1 / (1 + e) - 1.
HiLo<f64x2> quotient_from_seed(HiLo<f64x2> num, HiLo<f64x2> den, f64x2 r, auto series) {
  const f64x2 correction = series((den.hi * r - 1) + den.lo * r) * r;
  return {num.hi * r, (num.hi * correction + correction * num.lo) + num.lo * r};
}

// ---- The lanes that the kernels take ----

// Magnitudes in [smallest, limit).
template <class T>
struct AtanWindow {
  T smallest, limit;

  Mask<Vec<T>> excludes(Vec<T> x) const {
    return magnitude_outside(x, top_word(smallest), top_word(limit) - 1);
  }
};

// Where a reciprocal is normal.
template <class T>
inline constexpr AtanWindow<T> kWideAtanWindow = by_precision<T>(AtanWindow{0x1p-125f, 0x1p123f},
                                                                 AtanWindow{0x1p-1020, 0x1p993});

// Where the differences and low parts of the arguments are normal too, and so is every correction
// to a reciprocal that counts. Outside it the flush mode could drop them.
template <class T>
inline constexpr AtanWindow<T> kNarrowAtanWindow = by_precision<T>(AtanWindow{0x1p-103f, 0x1p123f},
                                                                   AtanWindow{0x1p-969, 0x1p961});

}  // namespace zeb::vm
