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

// SLEEF has sinpi and cospi, of 0.506 ulp, but no tanpi and nothing in degrees: the degree forms
// and Tanpi are set beside its functions of radians on the same numbers, named in their labels. A
// wider range of arguments would slow only those.
void in_other_units() {
  row(VM(sSind), kModerate).lanes("SLEEF sin", Sleef_sinf4_u10sse2);
  row(VM(dSind), kModerate).lanes("SLEEF sin", Sleef_sind2_u10sse2);
  row(VM(sCosd), kModerate).lanes("SLEEF cos", Sleef_cosf4_u10sse2);
  row(VM(dCosd), kModerate).lanes("SLEEF cos", Sleef_cosd2_u10sse2);
  row(VM(sTand), kModerate).lanes("SLEEF tan", Sleef_tanf4_u10sse2);
  row(VM(dTand), kModerate).lanes("SLEEF tan", Sleef_tand2_u10sse2);
  row(VM(sSinpi), kModerate).sleef(Sleef_sinpif4_u05sse2);
  row(VM(dSinpi), kModerate).sleef(Sleef_sinpid2_u05sse2);
  row(VM(sCospi), kModerate).sleef(Sleef_cospif4_u05sse2);
  row(VM(dCospi), kModerate).sleef(Sleef_cospid2_u05sse2);
  row(VM(sTanpi), kModerate).lanes("SLEEF tan", Sleef_tanf4_u10sse2);
  row(VM(dTanpi), kModerate).lanes("SLEEF tan", Sleef_tand2_u10sse2);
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
