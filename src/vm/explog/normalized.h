// The first step of every scalar logarithm: its argument as 2^k · m with 1 <= m < 2.
#pragma once

#include "simd/classify.h"
#include "simd/double_double.h"

namespace zeb::vm {

template <class T>
struct Normalized {
  int k = -Ieee<T>::kBias;
  T m;

  // x is positive and finite. No arithmetic touches a subnormal, so the flush mode does not matter.
  explicit Normalized(T x) {
    if (!is_normal(x)) {
      x = significand(x) - 1;
      k -= Ieee<T>::kBias - 1;
    }
    k += exponent_field(x);
    m = significand(x);
  }

  // Which of 2^kBits equal cells of [1, 2) holds m.
  template <int kBits>
  int cell() const {
    return (bits(m) & Ieee<T>::kFractionMask) >> (Ieee<T>::kFractionBits - kBits);
  }

  // The j, from 0 to 64, for which 1 + j/64 is nearest to m.
  int node() const { return bits(m + by_precision<T>(0x1p17f + 1, 0x1p46 + 1)) & 127; }

  // m with a first part rounded to the last place of `shifter`.
  HiLo<T> split(T shifter) const {
    const T hi = (m + shifter) - shifter;
    return {hi, m - hi};
  }

  // k log 2 - log c, from the two parts of each. The first sum is exact.
  HiLo<T> coarse_log(HiLo<T> log_of_two, HiLo<T> node) const {
    return {k * log_of_two.hi + node.hi, k * log_of_two.lo + node.lo};
  }
};

}  // namespace zeb::vm
