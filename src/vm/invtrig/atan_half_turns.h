// atan(y / x) / π on registers, for a point in the first quadrant: what Atanpi and Atan2pi share.
#pragma once

#include "simd/flags.h"
#include "vm/frame/kernel.h"
#include "vm/invtrig/atan_reduction.h"
#include "vm/root/reciprocal.h"

namespace zeb::vm {

// ---- EP and LA: fits that include the factor 1/π ----

// `divide` forms a quotient t, and `series` gives atan(t) / (π t) from t².
template <class V>
V half_turns_by_octant(V y, V x, auto divide, auto series) {
  const Octant octant(y, x, greater(y, x));
  const V t = divide(octant.num, octant.den);
  return octant.base(0.5) + t * series(t * t);
}

inline f32x4 half_turns_ep(f32x4 y, f32x4 x) {
  return half_turns_by_octant(y, x, newton_quotient,
                              [](f32x4 s) { return even_and_odd(s, kAtanpiFloatEP); });
}

f32x4 half_turns_la(f32x4 y, f32x4 x, auto divide) {
  return half_turns_by_octant(y, x, divide,
                              [](f32x4 s) { return horner_chain<0, 1>(s, kAtanpiFloatLA); });
}

inline f64x2 half_turns_ep(f64x2 y, f64x2 x) {
  const auto divide = [](f64x2 num, f64x2 den) {
    const f64x2 r = reciprocal_seed(den), e = den * r - 1;
    return num * (r + (e * (e - 1)) * r);
  };
  return half_turns_by_octant(y, x, divide,
                              [](f64x2 s) { return even_and_odd(s, kAtanpiDoubleEP); });
}

// Double LA has one Horner chain of 22 terms, which is left to the frame to overlap across a block.
// Its result is the angle in the quadrant of (x, y), or for an Atanpi that of (1, y).
template <bool kHasAbscissa>
class HalfTurnsChain {
 public:
  static constexpr int kSteps = std::size(kAtanpiDoubleLA) - 1;
  i64x2 special_lanes;

  HalfTurnsChain(f64x2 y, f64x2 x, i64x2 special_lanes)
      : special_lanes(special_lanes), y_(y), x_(x) {
    const Octant octant(abs(y), abs(x), greater(abs(y), abs(x)));
    const auto [hi, lo] = split_by_mask(octant.den, 0xFFFFFFFF00000000);
    const f64x2 r = reciprocal_seed(octant.den), e = (hi * r - 1) + lo * r;
    t_ = octant.num * (r + (e * horner(e, 1, -1, 1, -1)) * r);
    base_ = octant.base(0.5);
  }

  // Unless each sum is pinned, the compiler puts the chains one after the other again.
  void step(int i) { sum_ = opaque(sum_ * (t_ * t_) + kAtanpiDoubleLA[kSteps - 1 - i]); }

  Lanes<f64x2> finish() const {
    const f64x2 angle = base_ + t_ * sum_;
    return {kHasAbscissa ? unfold_quadrant(angle, y_, x_, 1) : or_sign(angle, y_), special_lanes};
  }

 private:
  f64x2 y_, x_, t_, base_, sum_ = splat<f64x2>(kAtanpiDoubleLA[kSteps]);
};

// ---- HA: the series of radians, and the reduced tangent t divided by π in two parts ----

// `to_floats` splits t / π.
f32x4 half_turns_ha(f32x4 y, f32x4 x, auto to_floats) {
  const Sector<f32x4> sector = find_sector(y, x, kFloatSectorHalfTurns);
  const auto [low, high] = quotient_in_double(sector.turn(y, x), [](f64x2 num, f64x2 den, f64x2 r) {
    const f64x2 product = den * r, step = 2 - product;
    return num * (r * (step * (product * product + (step - product))));
  });
  const HiLo<f32x4> u = to_floats({low * kInvPi<double>, high * kInvPi<double>});
  const HiLo<f32x4> sum = fast_two_sum(sector.angle.hi, u.hi);
  const f32x4 excess = atan_excess(narrow(low, high), kAtanFloatHA);
  return sum.hi + (((u.lo + sector.angle.lo) + excess * u.hi) + sum.lo);
}

inline HiLo<f64x2> quotient_for_half_turns(SplitTangent t) {
  const HiLo<f64x2> den = short_head_of_sum(t.hi.den, t.lo.den);
  return quotient_from_seed(short_head_by_difference(t.hi.num, t.lo.num), den,
                            reciprocal_seed(den.hi),
                            [](f64x2 e) { return e * horner(e, 1, -1, 1, -1, 1, -1); });
}

inline f64x2 half_turns_in_sector(const Sector<f64x2>& sector, HiLo<f64x2> quotient) {
  const HiLo<f64x2> t = fast_two_sum(quotient.hi, quotient.lo), parts = short_head(t);
  const HiLo<f64x2> u = fast_two_sum(parts.hi * kInvPiParts.hi,
                                     parts.hi * kInvPiParts.lo + parts.lo * kInvPi<double>);
  const f64x2 excess = atan_excess(t.hi, kAtanDoubleHA);
  return sector.angle.hi + (u.hi + (excess * u.hi + (sector.angle.lo + u.lo)));
}

}  // namespace zeb::vm
