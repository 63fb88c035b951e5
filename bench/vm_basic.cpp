/*
 * Pits elementwise math routines in single and double precision against rivals that do the same
 * work. Each row names a routine and an interval for each argument, then chains its rivals. Add
 * and square have lambdas on SSE2 vectors of four floats or two doubles; the others use SLEEF
 * functions of those widths, mostly with the C library's scalar function beside them.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

constexpr Interval kWide{-1000, 1000}, kDivisors{0.5, 100};

void arithmetic() {
  row(VM(sAdd), kWide, kWide).lanes("SSE2", [](f32x4 a, f32x4 b) { return a + b; });
  row(VM(dAdd), kWide, kWide).lanes("SSE2", [](f64x2 a, f64x2 b) { return a + b; });
  row(VM(sSqr), kWide).lanes("SSE2", [](f32x4 x) { return x * x; });
  row(VM(dSqr), kWide).lanes("SSE2", [](f64x2 x) { return x * x; });
  row(VM(sAbs), kWide).sleef(Sleef_fabsf4_sse2).libm(fabsf);
  row(VM(dAbs), kWide).sleef(Sleef_fabsd2_sse2).libm(fabs);
}

void rounding() {
  row(VM(sCeil), kWide).sleef(Sleef_ceilf4_sse2).libm(ceilf);
  row(VM(dCeil), kWide).sleef(Sleef_ceild2_sse2).libm(ceil);
  row(VM(sRound), kWide).sleef(Sleef_roundf4_sse2).libm(roundf);
  row(VM(dRound), kWide).sleef(Sleef_roundd2_sse2).libm(round);
  // No libm rival here: modff hands back the integral part through a pointer, so it lacks the
  // one-argument shape of ceilf or roundf.
  row(VM(sModf), kWide).sleef(Sleef_modff4_sse2);
  row(VM(dModf), kWide).sleef(Sleef_modfd2_sse2);
}

void two_arguments() {
  row(VM(sFmax), kWide, kWide).sleef(Sleef_fmaxf4_sse2).libm(fmaxf);
  row(VM(dFmax), kWide, kWide).sleef(Sleef_fmaxd2_sse2).libm(fmax);
  row(VM(sNextAfter), kWide, kWide).sleef(Sleef_nextafterf4_sse2).libm(nextafterf);
  row(VM(dNextAfter), kWide, kWide).sleef(Sleef_nextafterd2_sse2).libm(nextafter);
  // Divisors stay at 0.5 or above, since a zero divisor gives NaN; quotients reach at most 1000 /
  // 0.5 = 2000.
  row(VM(sFmod), kWide, kDivisors).sleef(Sleef_fmodf4_sse2).libm(fmodf);
  row(VM(dFmod), kWide, kDivisors).sleef(Sleef_fmodd2_sse2).libm(fmod);
  row(VM(sRemainder), kWide, kDivisors).sleef(Sleef_remainderf4_sse2).libm(remainderf);
  row(VM(dRemainder), kWide, kDivisors).sleef(Sleef_remainderd2_sse2).libm(remainder);
}

const Suite suite([] {
  arithmetic();
  rounding();
  two_arguments();
});

}  // namespace
}  // namespace zeb::bench
