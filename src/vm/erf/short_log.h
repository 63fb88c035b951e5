// The table step that two scalar logarithms share: ln(2^e m) = e ln 2 - ln r + ln(1 + u), where r
// is an 11-bit reciprocal of m and u = m r - 1 is below 0.0022.
#pragma once

#include "simd/classify.h"
#include "simd/double_double.h"

namespace zeb::vm {

// 2^exponent · mantissa, with 1 <= mantissa < 2.
struct Normalized {
  int exponent;
  double mantissa;

  // Which of 2^kBits equal cells of [1, 2) holds the mantissa.
  template <int kBits>
  int cell() const {
    return (bits(mantissa) & Ieee<double>::kFractionMask) >> (Ieee<double>::kFractionBits - kBits);
  }
};

// For x > 0. No arithmetic touches a subnormal, so the flush mode does not matter.
inline Normalized normalize(double x) {
  using Double = Ieee<double>;
  int exponent = -Double::kBias;
  if (exponent_field(x) == 0) {
    x = from_bits(bits(x) | Double::kOne) - 1;
    exponent -= Double::kBias - 1;
  }
  return {exponent + exponent_field(x),
          from_bits((bits(x) & Double::kFractionMask) | Double::kOne)};
}

namespace short_log {

inline constexpr HiLo<double> kLn2 = {0x1.62e42feep-1, 0x1.a39ef35793c76p-33};

// ln(1 + u) = u + c2 u^2 + ... + c6 u^6
inline constexpr double kC2 = -0.5, kC3 = 0x1.555555554d0dfp-2, kC4 = -0x1.ffffffffe169dp-3,
                        kC5 = 0x1.999a24cdb6abcp-3, kC6 = -0x1.5555f7bd1fcd4p-3;

}  // namespace short_log
}  // namespace zeb::vm
