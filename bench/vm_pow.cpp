/*
 * Times powers against SLEEF and libm, with Powr set beside the same baselines as Pow.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// Positive bases allow fractional exponents, and results stay within 1e-24 to 1e24, as 1000^8 is
// 1e24.
constexpr Interval kBases{0.001, 1000}, kExponents{-8, 8}, kOneExponent{2.7, 2.7};

const Suite suite([] {
  row(VM(sPow), kBases, kExponents).sleef(Sleef_powf4_u10sse2).libm(powf);
  row(VM(dPow), kBases, kExponents).sleef(Sleef_powd2_u10sse2).libm(pow);
  row(VM(sPowr), kBases, kExponents).sleef(Sleef_powf4_u10sse2).libm(powf);
  row(VM(dPowr), kBases, kExponents).sleef(Sleef_powd2_u10sse2).libm(pow);
  row(VM(sPowx), kBases, kOneExponent).sleef(Sleef_powf4_u10sse2).libm(powf);
  row(VM(dPowx), kBases, kOneExponent).sleef(Sleef_powd2_u10sse2).libm(pow);
});

}  // namespace
}  // namespace zeb::bench
