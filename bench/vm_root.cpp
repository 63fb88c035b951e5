/*
 * Times quotients, roots and fixed fractional powers. quotients_and_square_roots() gives generic
 * lambdas to lanes(), which applies them to whole registers, while other_roots() sets scalar libm
 * calls beside its rows, with SLEEF too for Hypot and Cbrt.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

constexpr Interval kPositive{0.001, 1000}, kSigned{-1000, 1000};

// Against a loop of the processor's own instructions.
void quotients_and_square_roots() {
  const auto inverse = [](auto x) { return 1 / x; };
  const auto quotient = [](auto a, auto b) { return a / b; };
  const auto root = [](auto x) { return square_root(x); };
  const auto inverse_root = [](auto x) { return 1 / square_root(x); };
  row(VM(sInv), kSigned).lanes("SSE2", inverse);
  row(VM(dInv), kSigned).lanes("SSE2", inverse);
  row(VM(sDiv), kSigned, kSigned).lanes("SSE2", quotient);
  row(VM(dDiv), kSigned, kSigned).lanes("SSE2", quotient);
  row(VM(sSqrt), kPositive).lanes("SSE2", root);
  row(VM(dSqrt), kPositive).lanes("SSE2", root);
  row(VM(sInvSqrt), kPositive).lanes("SSE2", inverse_root);
  row(VM(dInvSqrt), kPositive).lanes("SSE2", inverse_root);
}

void other_roots() {
  row(VM(sHypot), kSigned, kSigned).sleef(Sleef_hypotf4_u05sse2).libm(hypotf);
  row(VM(dHypot), kSigned, kSigned).sleef(Sleef_hypotd2_u05sse2).libm(hypot);
  row(VM(sCbrt), kSigned).sleef(Sleef_cbrtf4_u10sse2).libm(cbrtf);
  row(VM(dCbrt), kSigned).sleef(Sleef_cbrtd2_u10sse2).libm(cbrt);

  const auto inv_cbrt = [](auto x) { return 1 / std::cbrt(x); };
  // Squaring first makes the argument nonnegative: -8 gives 64 and then 4, where pow(-8, 2.0 / 3)
  // is NaN.
  const auto pow2o3 = [](auto x) { return std::cbrt(x * x); };
  // The exponent has the type of x, since a double one would make std::pow return double in the
  // float row.
  const auto pow3o2 = [](auto x) { return std::pow(x, decltype(x){1.5}); };
  // The label matters: each() also times short calls when it is "libm" and f returns the row's own
  // type.
  row(VM(sInvCbrt), kSigned).each("libm", inv_cbrt);
  row(VM(dInvCbrt), kSigned).each("libm", inv_cbrt);
  row(VM(sPow2o3), kSigned).each("libm", pow2o3);
  row(VM(dPow2o3), kSigned).each("libm", pow2o3);
  row(VM(sPow3o2), kPositive).each("libm", pow3o2);
  row(VM(dPow3o2), kPositive).each("libm", pow3o2);
}

const Suite suite([] {
  quotients_and_square_roots();
  other_roots();
});

}  // namespace
}  // namespace zeb::bench
