#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// Every contender takes its quickest reduction on the first, and its slowest on the second.
constexpr Interval kModerate{-10, 10}, kHuge{1e20, 1e30};

void moderate() {
  row(VM(sSin), kModerate).sleef(Sleef_sinf4_u10sse2).libm(sinf);
  row(VM(dSin), kModerate).sleef(Sleef_sind2_u10sse2).libm(sin);
  row(VM(sCos), kModerate).sleef(Sleef_cosf4_u10sse2).libm(cosf);
  row(VM(dCos), kModerate).sleef(Sleef_cosd2_u10sse2).libm(cos);
  row(VM(sTan), kModerate).sleef(Sleef_tanf4_u10sse2).libm(tanf);
  row(VM(dTan), kModerate).sleef(Sleef_tand2_u10sse2).libm(tan);
  row(VM(sSinCos), kModerate).sleef(Sleef_sincosf4_u10sse2);
  row(VM(dSinCos), kModerate).sleef(Sleef_sincosd2_u10sse2);
}

// The baselines take the same numbers as radians, so a wider range would slow only them.
void in_other_units() {
  row(VM(sSind), kModerate).sleef(Sleef_sinf4_u10sse2);
  row(VM(dSind), kModerate).sleef(Sleef_sind2_u10sse2);
  row(VM(sCosd), kModerate).sleef(Sleef_cosf4_u10sse2);
  row(VM(dCosd), kModerate).sleef(Sleef_cosd2_u10sse2);
  row(VM(sTand), kModerate).sleef(Sleef_tanf4_u10sse2);
  row(VM(dTand), kModerate).sleef(Sleef_tand2_u10sse2);
  row(VM(sSinpi), kModerate).sleef(Sleef_sinf4_u10sse2);
  row(VM(dSinpi), kModerate).sleef(Sleef_sind2_u10sse2);
  row(VM(sCospi), kModerate).sleef(Sleef_cosf4_u10sse2);
  row(VM(dCospi), kModerate).sleef(Sleef_cosd2_u10sse2);
  row(VM(sTanpi), kModerate).sleef(Sleef_tanf4_u10sse2);
  row(VM(dTanpi), kModerate).sleef(Sleef_tand2_u10sse2);
}

void huge() {
  row("sSin_huge", zeb_arq_kernel_sSin_ttab, kHuge).sleef(Sleef_sinf4_u10sse2).libm(sinf);
  row("dSin_huge", zeb_arq_kernel_dSin_ttab, kHuge).sleef(Sleef_sind2_u10sse2).libm(sin);
}

const Suite suite([] {
  moderate();
  in_other_units();
  huge();
});

}  // namespace
}  // namespace zeb::bench
