// The range reduction of the exponentials: b^x = 2^m · 2^(j/N) · b^r.
//
// A step is the change of x that multiplies b^x by 2^(1/N). x lies n = N m + j steps from zero,
// give or take a remainder r of at most half a step.
#pragma once

#include <bit>

#include "simd/classify.h"
#include "simd/double_double.h"
#include "vm/explog/constants.h"

namespace zeb::vm {

// N is a power of two, and V a register or a scalar.
template <Real V, unsigned N>
class Steps {
  using T = Scalar<V>;

 public:
  // Rounds a number of steps to the integer n.
  explicit Steps(V steps) : Steps(steps, kShifter<T>) {}

  // Rounds a number of doublings to n / N, which then takes the place of n in remainder().
  static Steps of_doublings(V doublings) { return {doublings, kShifter<T> / N}; }

  // Rounds a number of steps to the nearest integer n whatever rounding the caller has set.
  static Steps nearest(V steps) requires RealVector<V> {
    return Steps(ShiftedSum{shifted_to_nearest(steps)});
  }

  V rounded() const { return rounded_; }

  V remainder(V x, T step) const { return x - rounded_ * step; }
  V remainder(V x, HiLo<T> step) const { return (x - rounded_ * step.hi) - rounded_ * step.lo; }

  // n, while it is not negative.
  Bits<V> count() const { return bits(shifted_) & Ieee<T>::kFractionMask / 2; }

  // j. It stays below N whatever x is.
  Bits<V> row() const { return bits(shifted_) & (N - 1); }

  // m, in the place of an exponent field.
  Bits<V> exponent() const {
    return (bits(shifted_) & ~Bits<T>{N - 1}) << (Ieee<T>::kFractionBits - kRowBits);
  }

  // y · 2^m and y / 2^m. They work on the exponent field, so the result must be normal.
  V scale(V y) const { return from_bits(bits(y) + exponent()); }
  V unscale(V y) const { return from_bits(bits(y) - exponent()); }

  // 2^m.
  V power() const { return scale(splat<V>(1)); }

  // m, for a scalar.
  int doublings() const { return static_cast<i32>(bits(shifted_) - bits(shifter_)) >> kRowBits; }

 private:
  static constexpr int kRowBits = std::countr_zero(N);

  Steps(V value, T shifter)
      : shifter_(shifter), shifted_(value + shifter), rounded_(shifted_ - shifter) {}
  // n + kShifter, rounded already.
  struct ShiftedSum {
    V value;
  };
  explicit Steps(ShiftedSum sum)
      : shifter_(kShifter<T>), shifted_(sum.value), rounded_(sum.value - kShifter<T>) {}

  T shifter_;
  V shifted_;  // its low bits hold n in two's complement
  V rounded_;
};

// The steps of e^x, each ln 2 / N long.
template <unsigned N, Real V>
Steps<V, N> natural_steps(V x) {
  return Steps<V, N>(x * (N * kLog2E<Scalar<V>>));
}

// The same for a kernel that keeps the caller's rounding, which may round the sum of the shift to a
// neighbour of n.
template <unsigned N, RealVector V>
Steps<V, N> natural_steps_to_nearest(V x) {
  return Steps<V, N>::nearest(x * (N * kLog2E<Scalar<V>>));
}

// e^r for |r| <= ln 2 / 2, highest degree first.
inline constexpr float kExpQuintic[] = {0x1.0fb3fcp-7f, 0x1.570724p-5f, 0x1.555958p-3f,
                                        0x1.fffe68p-2f, 0x1.fffffcp-1f, 1.0f};

}  // namespace zeb::vm
