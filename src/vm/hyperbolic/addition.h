// What Cosh and Sinh share. Both split |x| = a + r, with a a multiple of ln 2 / N, and use
//
//   f(a + r) = f(a) cosh r + f'(a) sinh r,
//
// where f(a) and f'(a) are the sum and the difference of e^a / 2 and e^-a / 2.
#pragma once

#include "simd/gather.h"
#include "vm/explog/scalar_exp.h"
#include "vm/tables/exp2_table128.h"

namespace zeb::vm {

// |x| = a + r.
template <RealVector V, unsigned N>
struct Split {
  // For floats, ln 2 with a first part of 12 bits.
  static constexpr HiLo<Scalar<V>> kDoubling =
      by_precision<V>(HiLo{0x1.62ep-1f, 0x1.0bfbe8p-15f}, kLn2Parts<double>);

  Steps<V, N> steps;
  V r;

  explicit Split(V x, HiLo<Scalar<V>> ln2 = kDoubling)
      : Split(x, abs(x) * kLog2E<Scalar<V>>, ln2) {}

  Split(V x, V doublings, HiLo<Scalar<V>> ln2 = kDoubling)
      : steps(Steps<V, N>::of_doublings(doublings)), r(steps.remainder(abs(x), ln2)) {}
};

// ---- Floats, LA and EP: a is a multiple of ln 2, and needs no table ----

// 87.3365, the top word of the last |x| for which e^-a / 2 has an exponent field.
inline constexpr i32 kLargestWithoutTable = 0x42AEAC4E;

struct WholeDoublings : Split<f32x4, 1> {
  f32x4 cosh_a, sinh_a;

  explicit WholeDoublings(f32x4 x) : Split(x) {
    const f32x4 rising = steps.scale(splat<f32x4>(0.5f)),
                falling = steps.unscale(splat<f32x4>(0.5f));
    cosh_a = falling + rising;
    sinh_a = rising - falling;
  }
};

// f(a + r) from f(a) and f'(a).
inline f32x4 advance_la(f32x4 value, f32x4 slope, f32x4 r) {
  const f32x4 r2 = r * r;
  const f32x4 sinh_r = r + (horner(r2, 0x1.1228c2p-7f, 0x1.5554aep-3f) * r2) * r;
  const f32x4 cosh_r_less_one = r2 * horner(r2, 0x1.6d5146p-10f, 0x1.5554e4p-5f, 0.5f);
  return value + (cosh_r_less_one * value + slope * sinh_r);
}

inline f32x4 advance_ep(f32x4 value, f32x4 slope, f32x4 r) {
  const f32x4 odd = horner(r * r, 0x1.599a5cp-3f, 0x1.fff792p-1f);   // sinh r / r
  const f32x4 even = horner(r * r, 0x1.59472ap-5f, 0x1.fff65ep-2f);  // (cosh r - 1) / r²
  return value + r * (slope * odd + (even * value) * r);
}

// ---- Floats, HA: a cubic for each of the first 256 multiples of ln 2 / 16 ----

// 88.7012, beyond which the scale of a cubic would not fit.
inline constexpr i32 kLargestWithCubics = 0x42B16700;

// Beyond the table e^-a is lost in rounding, so its last 16 rows repeat, doubled each time.
class Cubics {
 public:
  u32x4 row;
  f32x4 lead;  // the table keeps this out of the constant term, unless f is sinh and a is small
  f32x4 rest;

  Cubics(f32x4 x, const auto& table) {
    const Split<f32x4, 16> split(x);
    const u32x4 k = split.steps.count();
    row = ((255 - k) >> 28 << 4 | k) & 255;
    doublings_ = (k - row) << (Ieee<float>::kFractionBits - 4);

    const auto [t0, t1, t2, t3] = gather(table, row);
    lead = t2 + t2;
    rest = horner(split.r, t3, t2, t1, t0);
  }

  f32x4 sum() const { return from_bits(bits(lead + rest) + doublings_); }

 private:
  u32x4 doublings_;  // in the place of an exponent field
};

// ---- Doubles ----

// 707.7: up to this top word of |x|, e^-a / 2 is normal.
inline constexpr i32 kLargestDouble = 0x40861D99;
// 669.78: beyond this top word of |x| the low parts of e^-a underflow, which double Sinh's HA
// carries.
inline constexpr i32 kLargestSinhHA = 0x4084EE33;
// From here on, in doublings |x| log2 e, double Sinh's HA takes the first step of its table.
inline constexpr double kSinhHAFirstStepFrom = 1.5 / 16;

// cosh r - 1 for |r| <= ln 2 / 256, in LA.
inline f64x2 cosh_less_one(f64x2 r) {
  return (r * r) * horner(r * r, 0x1.55555cf16d299p-5, 0x1.ffffffffffdbdp-2);
}

// ---- One element ----

// e^y / 2, for a y that is too large for e^-y to count.
inline double HypHalfExp(double y) {
  const auto steps = natural_steps<64>(y);
  const double p = expm1_within_step(steps.remainder(y, kLn2By64));
  const auto [hi, lo] = EvenRows{exp2_table128}[steps.row()];
  return times_power_of_two((p * hi + lo) + hi, steps.doublings() - 1);
}

// cosh x, which is also |sinh x|, for such an x if it is finite.
template <class T>
ArqStatus large_cosh(T x, T& result) {
  constexpr T kFirstOverflow = by_precision<T>(0x1.65a9fap+6f, 0x1.633ce8fb9f87ep+9);

  if (abs(x) >= kFirstOverflow) {
    result = raise_overflow<T>();
    return ARQ_OVERFLOW;
  }
  result = static_cast<T>(HypHalfExp(abs(x)));
  return ARQ_OK;
}

}  // namespace zeb::vm
