/*
 * Times exponentials and logarithms against SLEEF and libm; the two Logb rows have libm alone. The
 * ranges keep clear of overflow, underflow and poles, so ordinary arguments are what is timed.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// Draws are uniform, not logarithmic: about 99% of them exceed 10, and few fall below 1.
constexpr Interval kPositive{0.001, 1000};

void exponentials() {
  // Float exp overflows above about 88.7 and leaves the normal range below -87.3; for double the
  // limits are about 709.8 and -708.4.
  row(VM(sExp), {-80, 80}).sleef(Sleef_expf4_u10sse2).libm(expf);
  row(VM(dExp), {-700, 700}).sleef(Sleef_expd2_u10sse2).libm(exp);
  row(VM(sExp2), {-120, 120}).sleef(Sleef_exp2f4_u10sse2).libm(exp2f);
  row(VM(dExp2), {-1000, 1000}).sleef(Sleef_exp2d2_u10sse2).libm(exp2);
  row(VM(sExp10), {-35, 35}).sleef(Sleef_exp10f4_u10sse2).libm(exp10f);
  row(VM(dExp10), {-300, 300}).sleef(Sleef_exp10d2_u10sse2).libm(exp10);
  row(VM(sExpm1), {-10, 10}).sleef(Sleef_expm1f4_u10sse2).libm(expm1f);
  row(VM(dExpm1), {-10, 10}).sleef(Sleef_expm1d2_u10sse2).libm(expm1);
}

void logarithms() {
  row(VM(sLn), kPositive).sleef(Sleef_logf4_u10sse2).libm(logf);
  row(VM(dLn), kPositive).sleef(Sleef_logd2_u10sse2).libm(log);
  row(VM(sLog2), kPositive).sleef(Sleef_log2f4_u10sse2).libm(log2f);
  row(VM(dLog2), kPositive).sleef(Sleef_log2d2_u10sse2).libm(log2);
  row(VM(sLog10), kPositive).sleef(Sleef_log10f4_u10sse2).libm(log10f);
  row(VM(dLog10), kPositive).sleef(Sleef_log10d2_u10sse2).libm(log10);
  // Log1p has its pole at -1; at -0.9 the logarithm is that of 0.1.
  row(VM(sLog1p), {-0.9, 10}).sleef(Sleef_log1pf4_u10sse2).libm(log1pf);
  row(VM(dLog1p), {-0.9, 10}).sleef(Sleef_log1pd2_u10sse2).libm(log1p);
  row(VM(sLogb), kPositive).libm(logbf);
  row(VM(dLogb), kPositive).libm(logb);
}

const Suite suite([] {
  exponentials();
  logarithms();
});

}  // namespace
}  // namespace zeb::bench
