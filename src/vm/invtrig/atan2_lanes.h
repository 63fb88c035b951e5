// atan2(y, x) in radians on registers, in each accuracy. Every compute() marks the lanes that it
// cannot serve; those that settle_axes() leaves marked are for the routines of atan2_scalar.h.
#pragma once

#include "vm/frame/kernel.h"
#include "vm/invtrig/atan_reduction.h"
#include "vm/root/reciprocal.h"

namespace zeb::vm {

// ---- The steps of HA, which Atan shares ----

// To about 46 bits.
inline Halves<f64x2> precise_quotient(Tangent<f32x4> t) {
  return quotient_in_double(t, [](f64x2 num, f64x2 den, f64x2 r) {
    const f64x2 e = 1 - den * r;
    return num * ((r + e * r) * (e * e + 1));
  });
}

// `seed` estimates a reciprocal.
HiLo<f64x2> precise_quotient(HiLo<f64x2> num, HiLo<f64x2> den, auto seed) {
  return quotient_from_seed(num, den, seed(den.hi),
                            [](f64x2 e) { return horner(e, e, -e, e, -e, e, -e); });
}

HiLo<f64x2> precise_quotient(SplitTangent t, auto seed) {
  return precise_quotient(short_head_of_sum(t.hi.num, t.lo.num),
                          short_head_of_sum(t.hi.den, t.lo.den), seed);
}

// The sector's angle plus atan t. `low` is the sum of all low parts, that of t included.
inline f32x4 angle_in_sector(const Sector<f32x4>& sector, HiLo<f32x4> t, f32x4 low) {
  const f32x4 s = t.hi * t.hi;
  return sector.angle.hi + (t.hi + (low + t.hi * (s * even_and_odd(s, kAtanFloatHA))));
}

inline f64x2 angle_in_sector(const Sector<f64x2>& sector, HiLo<f64x2> t, f64x2 low) {
  const f64x2 sum = t.lo + t.hi, s = sum * sum;
  return sector.angle.hi + (t.hi + (low + sum * (s * even_and_odd(s, kAtanDoubleHA))));
}

// ---- The accuracies ----

// `arctangent` takes a numerator and a denominator that is at least as large.
template <class V>
Lanes<V> atan2_by_octant(V y, V x, auto arctangent) {
  constexpr auto kWindow = kWideAtanWindow<Scalar<V>>;
  const Octant octant(abs(y), abs(x), greater_equal(abs(y), abs(x)));
  const V angle = arctangent(octant.num, octant.den) + octant.base(kHalfPi<V>);
  return {unfold_quadrant(angle, y, x, kPiParts<V>.hi), kWindow.excludes(y) | kWindow.excludes(x)};
}

// The low part of π enters the sum before the angle is rounded.
template <class V>
Lanes<V> atan2_by_sector(V y, V x, const Sector<V>& sector, HiLo<V> t, HiLo<Scalar<V>> pi) {
  constexpr auto kWindow = kNarrowAtanWindow<Scalar<V>>;
  const V low = where(sign_mask(x), splat<V>(-pi.lo)) + (sector.angle.lo + t.lo);
  return {unfold_quadrant(angle_in_sector(sector, t, low), y, x, pi.hi),
          kWindow.excludes(y) | kWindow.excludes(x)};
}

struct Atan2EP {
  static Lanes<f32x4> compute(f32x4 y, f32x4 x) {
    return atan2_by_octant(y, x, [](f32x4 num, f32x4 den) {
      const f32x4 t = newton_quotient(num, den);
      return t * even_and_odd(t * t, kAtanFloatEP);
    });
  }

  static Lanes<f64x2> compute(f64x2 y, f64x2 x) {
    return atan2_by_octant(y, x, [](f64x2 num, f64x2 den) {
      const f64x2 t = num * quick_reciprocal(den);
      return t * even_and_odd(t * t, kAtanDoubleEP);
    });
  }
};

struct Atan2LA {
  static Lanes<f32x4> compute(f32x4 y, f32x4 x) {
    return atan2_by_octant(y, x, [](f32x4 num, f32x4 den) {
      const f32x4 t = num / den;
      return t * even_and_odd(t * t, kAtanFloatLA);
    });
  }

  static Lanes<f64x2> compute(f64x2 y, f64x2 x) {
    return atan2_by_octant(y, x, [](f64x2 num, f64x2 den) {
      const f64x2 t = num / den, s = t * t, s2 = s * s, s4 = s2 * s2;
      const auto& c = kAtanDoubleLA;
      return t + t * ((s4 * horner_chain<4, 4>(s4, c) + s * horner_chain<1, 4>(s4, c)) +
                      s2 * (horner_chain<2, 4>(s4, c) + s * horner_chain<3, 4>(s4, c)));
    });
  }
};

struct Atan2HA {
  // π, in float with a head on the grid of the sectors' angles, in double with a short tail.
  static constexpr HiLo<float> kFloatPi{0x1.921fcp+1f, -0x1.5777a6p-20f};
  static constexpr HiLo<double> kDoublePi{kPiParts<double>.hi, 0x1.1a64p-53};

  static Lanes<f32x4> compute(f32x4 y, f32x4 x) {
    const Sector<f32x4> sector = find_sector(abs(y), abs(x), kFloatSectorRadians);
    const HiLo<f32x4> t = round_to_floats(precise_quotient(sector.turn(abs(y), abs(x))));
    return atan2_by_sector(y, x, sector, t, kFloatPi);
  }

  static Lanes<f64x2> compute(f64x2 y, f64x2 x) { return with_numerator(y, x, short_head_of_sum); }

  // `join` makes the numerator, with a short head, from its two terms.
  static Lanes<f64x2> with_numerator(f64x2 y, f64x2 x, auto join) {
    const Sector<f64x2> sector = find_sector(abs(y), abs(x), kDoubleSectorRadians);
    const auto [hi, lo] = turn_in_parts(sector, abs(y), abs(x));
    const HiLo<f64x2> t =
        precise_quotient(join(hi.num, lo.num), short_head_of_sum(hi.den, lo.den), reciprocal_seed);
    const auto [angle, outside] = atan2_by_sector(y, x, sector, t, kDoublePi);
    return {angle, outside | tiny_ratio(y, x)};
  }

  // The low part of a quotient below about 2^-959 could underflow.
  static i64x2 tiny_ratio(f64x2 y, f64x2 x) {
    return i64x2(top_magnitude(x) - top_magnitude(y) >= top_word(0x1p959) - top_word(1.0));
  }
};

// Finishes the lanes in which a coordinate is zero and the other is no NaN. In flush mode a
// subnormal is a zero.
template <class V>
Lanes<V> settle_axes(V y, V x, Lanes<V> lanes) {
  const Mask<V> on_axis = (equal(y, 0) & equal(x, x)) | (equal(x, 0) & equal(y, y));
  const V angle = unfold_quadrant(where(~equal(y, 0), splat<V>(kHalfPi<V>)), y, x, kPiParts<V>.hi);
  return {select(on_axis, angle, lanes.value), lanes.special_lanes & ~on_axis};
}

}  // namespace zeb::vm
