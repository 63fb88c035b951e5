// Exponentials of one element, for arguments whose results near or leave the normal range.
#pragma once

#include "simd/flags.h"
#include "simd/polynomial.h"
#include "vm/explog/exp_steps.h"
#include "vm/tables/exp2_table64_relative.h"
#include "zeb/vm.h"

namespace zeb::vm {

// y · 2^m for a normal result. m may be one more than the largest exponent if y < 1.
template <class T>
T times_power_of_two(T y, int m) {
  return m > Ieee<T>::kBias ? (y * power_of_two<T>(m - 1)) * 2 : y * power_of_two<T>(m);
}

// The value 2^doublings · (head + rest).
struct ScaledSum {
  int doublings;
  double head, rest;

  // 2^m · 2^(j/64) · (1 + p).
  ScaledSum(const Steps<double, 64>& steps, double p) : doublings(steps.doublings()) {
    const auto [hi, lo] = exp2_table64_relative[steps.row()];
    head = hi;
    rest = (p + lo) * hi;
  }

  double normal() const { return times_power_of_two(rest + head, doublings); }

  // The sum is formed 2^60 times too large. Where many of its bits survive the way back, rounding
  // it twice would show: then 20 leading bits go back exactly, and only the others are rounded.
  double subnormal() const {
    constexpr int kLift = 60, kFewBitsLeft = -1033;
    constexpr double kBack = power_of_two<double>(-kLift), kSplitter = 0x1.8p32;

    const double lift = power_of_two<double>(doublings + kLift);
    const auto [sum, error] = fast_two_sum(head * lift, rest * lift);
    if (doublings <= kFewBitsLeft) return sum * kBack;

    const double large = sum * kSplitter;
    const double leading = (sum + large) - large;
    return leading * kBack + (error + (sum - leading)) * kBack;
  }
};

// e^r - 1 for |r| <= ln 2 / 128.
template <Real V>
V expm1_within_step(V r) {
  return horner(r, 0x1.6c16a1c2a3ffdp-10, 0x1.111123aaf20d3p-7, 0x1.5555555558fccp-5,
                0x1.55555555548f8p-3, 0.5) *
             r * r +
         r;
}

inline constexpr HiLo<double> kLn2By64 = divided(kLn2Parts<double>, 64);

// e^x in parts. For a float, the small part of the step is taken off first.
template <class T>
ScaledSum exp_parts(T x) {
  constexpr auto kStep = by_precision<T>(HiLo{kLn2By64.lo, kLn2By64.hi}, kLn2By64);
  const auto steps = natural_steps<64>(double{x});
  return {steps, expm1_within_step(steps.remainder(x, kStep))};
}

// The arguments at which the result of an exponential changes its kind.
template <class T>
struct ExpRange {
  T lowest;         // the first with a result that is not zero
  T lowest_normal;  // the first with a normal result
  T highest;        // the last with a finite result
};

template <class T>
inline constexpr ExpRange<T> kExpRange = by_precision<T>(
    ExpRange<float>{-0x1.9fe368p+6f, -0x1.5d589ep+6f, 0x1.62e42ep+6f},
    ExpRange<double>{-0x1.74910d52d3051p+9, -0x1.6232bdd7abcd2p+9, 0x1.62e42fefa39efp+9});

// An exponential of any x, with its status, given one that serves the range.
template <class T>
ArqStatus checked_power(T x, T& result, const ExpRange<T>& range, T (&power)(T)) {
  if (!is_finite(x)) {
    result = is_infinite(x) && sign_bit(x) ? 0 : x * x;
    return ARQ_OK;
  }
  if (x > range.highest) {
    result = raise_overflow<T>();
    return ARQ_OVERFLOW;
  }
  result = x < range.lowest ? raise_underflow<T>() : power(x);
  return x < range.lowest_normal ? ARQ_UNDERFLOW : ARQ_OK;
}

// e^x within kExpRange, worked out in double precision.
template <class T>
T exp_in_range(T x) {
  const ScaledSum parts = exp_parts(x);
  return static_cast<T>(x < kExpRange<T>.lowest_normal ? parts.subnormal() : parts.normal());
}

// The same in single precision throughout, to a few ulp.
inline float rough_exp_in_range(float x) {
  constexpr int kLift = 60;

  const auto steps = natural_steps<1>(x);
  const float p = horner(steps.remainder(x, kLn2Parts<float>), 0x1.12a1dep-7f, 0x1.57636cp-5f,
                         0x1.55538cp-3f, 0x1.fffd0ap-2f, 0x1.000002p+0f, 0x1.000002p+0f);
  if (x >= kExpRange<float>.lowest_normal) return times_power_of_two(p, steps.doublings());
  return (p * power_of_two<float>(steps.doublings() + kLift)) * power_of_two<float>(-kLift);
}

// e^x of any x, with its status.
template <class T>
ArqStatus scalar_exp(T x, T& result) {
  return checked_power(x, result, kExpRange<T>, exp_in_range<T>);
}

inline ArqStatus rough_scalar_exp(float x, float& result) {
  return checked_power(x, result, kExpRange<float>, rough_exp_in_range);
}

}  // namespace zeb::vm
