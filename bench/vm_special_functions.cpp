/*
 * Times the error functions, the normal distribution, the gamma functions and the exponential
 * integral. SLEEF and libm are the baselines for erf, erfc and gamma, and GSL's scalar double
 * functions for the others, wrapped in the float rows to return a float.
 */
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_sf_expint.h>
#include <sleef.h>

#include "vm_row.h"

namespace zeb::bench {
namespace {

// Gamma(30) is about 8.8e30; a float overflows just past 35.
constexpr Interval kBell{-5, 5}, kGammaArguments{0.1, 30};

// The inverse error functions are the normal quantile but for a change of variables.
template <class T>
T quantile(T p) {
  return gsl_cdf_ugaussian_Pinv(p);
}
template <class T>
T quantile_for_erf(T x) {
  // Maps x in (-1, 1) to a probability in (0, 1): 0.5 gives 0.75.
  return gsl_cdf_ugaussian_Pinv(0.5 + 0.5 * x);
}
template <class T>
T quantile_for_erfc(T x) {
  // Halving maps (0, 2) to (0, 1): 0.5 gives 0.25.
  return gsl_cdf_ugaussian_Pinv(0.5 * x);
}

void error_functions() {
  row(VM(sErf), kBell).sleef(Sleef_erff4_u10sse2).libm(erff);
  row(VM(dErf), kBell).sleef(Sleef_erfd2_u10sse2).libm(erf);
  row(VM(sErfc), kBell).sleef(Sleef_erfcf4_u15sse2).libm(erfcf);
  row(VM(dErfc), kBell).sleef(Sleef_erfcd2_u15sse2).libm(erfc);
  // Without the float return type, in_steps would store eight bytes for each element.
  row(VM(sCdfNorm), kBell).each("GSL", [](float x) -> float { return gsl_cdf_ugaussian_P(x); });
  row(VM(dCdfNorm), kBell).each("GSL", gsl_cdf_ugaussian_P);
}

void inverses() {
  // Each interval here spans the function's open domain, whose ends give infinities.
  row(VM(sErfInv), {-1, 1}).each("GSL", quantile_for_erf<float>);
  row(VM(dErfInv), {-1, 1}).each("GSL", quantile_for_erf<double>);
  row(VM(sErfcInv), {0, 2}).each("GSL", quantile_for_erfc<float>);
  row(VM(dErfcInv), {0, 2}).each("GSL", quantile_for_erfc<double>);
  row(VM(sCdfNormInv), {0, 1}).each("GSL", quantile<float>);
  row(VM(dCdfNormInv), {0, 1}).each("GSL", quantile<double>);
}

void gamma_functions() {
  row(VM(sLGamma), kGammaArguments).sleef(Sleef_lgammaf4_u10sse2).libm(lgammaf);
  row(VM(dLGamma), kGammaArguments).sleef(Sleef_lgammad2_u10sse2).libm(lgamma);
  row(VM(sTGamma), kGammaArguments).sleef(Sleef_tgammaf4_u10sse2).libm(tgammaf);
  row(VM(dTGamma), kGammaArguments).sleef(Sleef_tgammad2_u10sse2).libm(tgamma);
}

const Suite suite([] {
  error_functions();
  inverses();
  gamma_functions();
  // E1 is infinite at 0, so the range starts above it.
  row(VM(sExpInt1), {0.01, 10}).each("GSL", [](float x) -> float { return gsl_sf_expint_E1(x); });
  row(VM(dExpInt1), {0.01, 10}).each("GSL", gsl_sf_expint_E1);
});

}  // namespace
}  // namespace zeb::bench
