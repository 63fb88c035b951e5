/*
 * Times the hyperbolic functions and their inverses, float then double, against SLEEF and libm on
 * ranges inside each domain.
 */
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

const Suite suite([] {
  row(VM(sCosh), {-20, 20}).sleef(Sleef_coshf4_u10sse2).libm(coshf);
  row(VM(dCosh), {-20, 20}).sleef(Sleef_coshd2_u10sse2).libm(cosh);
  row(VM(sSinh), {-20, 20}).sleef(Sleef_sinhf4_u10sse2).libm(sinhf);
  row(VM(dSinh), {-20, 20}).sleef(Sleef_sinhd2_u10sse2).libm(sinh);
  // 1 - tanh(8) is about 2.3e-7, so a float result has only just not saturated to 1.
  row(VM(sTanh), {-8, 8}).sleef(Sleef_tanhf4_u10sse2).libm(tanhf);
  row(VM(dTanh), {-8, 8}).sleef(Sleef_tanhd2_u10sse2).libm(tanh);
  row(VM(sAcosh), {1, 100}).sleef(Sleef_acoshf4_u10sse2).libm(acoshf);
  row(VM(dAcosh), {1, 100}).sleef(Sleef_acoshd2_u10sse2).libm(acosh);
  row(VM(sAsinh), {-100, 100}).sleef(Sleef_asinhf4_u10sse2).libm(asinhf);
  row(VM(dAsinh), {-100, 100}).sleef(Sleef_asinhd2_u10sse2).libm(asinh);
  // Atanh is infinite at -1 and 1; atanh(0.99) is about 2.65.
  row(VM(sAtanh), {-0.99, 0.99}).sleef(Sleef_atanhf4_u10sse2).libm(atanhf);
  row(VM(dAtanh), {-0.99, 0.99}).sleef(Sleef_atanhd2_u10sse2).libm(atanh);
});

}  // namespace
}  // namespace zeb::bench
