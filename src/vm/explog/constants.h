// The logarithms of 2 and e that the exponential and logarithmic kernels have in common.
#pragma once

#include "simd/double_double.h"

namespace zeb::vm {

template <class T>
inline constexpr T kLn2 = by_precision<T>(0x1.62e43p-1f, 0x1.62e42fefa39efp-1);

template <class T>
inline constexpr T kLog2E = by_precision<T>(0x1.715476p+0f, 0x1.71547652b82fep+0);

// ln 2 with a first part of 15 or 36 bits, whose product with an exponent is exact.
template <class T>
inline constexpr HiLo<T> kLn2Parts = by_precision<T>(HiLo{0x1.62e4p-1f, 0x1.7f7d1cp-20f},
                                                     HiLo{0x1.62e42fefap-1, 0x1.cf79abc9e3b3ap-40});

// The same with 9 bits, whose product with a count of small steps is exact.
inline constexpr HiLo<float> kLn2NineBits{0x1.63p-1f, -0x1.bd0106p-13f};

// The step of the tables with 1024 rows.
inline constexpr HiLo<double> kLn2By1024{0x1.62e42fecp-11, 0x1.d1cf79abc9e3bp-42};

// (2^r - 1) / r for |r| <= 1/128, highest degree first, fitted for the absolute error of 2^r - 1,
// which double Exp2 adds to 1.
inline constexpr double kExp2Series[] = {0x1.5d870c4d8440ap-10, 0x1.3b2ad33f8b48bp-7,
                                         0x1.c6b08d7076268p-5, 0x1.ebfbdff82a23ap-3, kLn2<double>};

// Where the vector paths of double Exp2 and Exp10 and of Expm1 end, beyond which the special
// routines take the lane: Exp2 from 1022 in size, Exp10 beyond the top word of 307.65, where the
// results would leave the normal range; Expm1 beyond 125 or 1021 times ln 2.
inline constexpr double kDoubleExp2VectorBelow = 1022;
inline constexpr i32 kDoubleExp10LastTopWord = 0x40733A70;
template <class T>
inline constexpr T kExpm1Largest = by_precision<T>(0x1.5a92d6p+6f, 0x1.61da04cbafe43p+9);
// Log1p's vector paths take x up to here, and its special routine takes larger x.
template <class T>
inline constexpr T kLog1pLargest = by_precision<T>(0x1p118f, 0x1.ffffffffffp+1012);

// A constant in two parts, divided by a power of two.
template <class T>
constexpr HiLo<T> divided(HiLo<T> constant, int n) {
  return {constant.hi / n, constant.lo / n};
}

}  // namespace zeb::vm
