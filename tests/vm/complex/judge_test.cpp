// The judge of complex results, held to an error found independently: a result's distance from the
// exact one in ulps of the exact modulus's own binade. Each element is the point of modulus m at an
// angle, rounded to the type; a stand-in function gives it back unchanged, and the exact result is
// the point of modulus m on its ray, so that the distance is how far its modulus is from m.
#include <mpc.h>

#include <cmath>

#include "support/vm_errors.h"

namespace zeb::test {
namespace {

template <class Complex>
void give_arguments_back(const Invocation& call) {
  const auto [a, from] = call.arguments[0];
  const auto [r, to] = call.results[0];
  const int step_a = call.strided ? from : 1, step_r = call.strided ? to : 1;
  for (int i = 0; i < call.n; ++i) {
    static_cast<Complex*>(r)[i * step_r] = static_cast<const Complex*>(a)[i * step_a];
  }
}

template <class Complex>
Function identity() {
  return shaped<Complex, Complex>(sizeof(Complex) == 8 ? "cIdentity" : "zIdentity", 1, 1, false,
                                  give_arguments_back<Complex>);
}

// m z / |z|, of modulus m.
Reference on_ray_at(double m) {
  return Reference([m](mpc_ptr r, mpc_srcptr z, mpc_rnd_t rounding) {
    mpfr_t scale;
    mpfr_init2(scale, 256);
    mpc_abs(scale, z, MPFR_RNDN);
    mpfr_d_div(scale, m, scale, MPFR_RNDN);
    mpc_mul_fr(r, z, scale, rounding);
    mpfr_clear(scale);
  });
}

// ||z| - m| over the ulp of m's binade, [2^(e - 1), 2^e).
double distance_in_ulps(double re, double im, double m, int digits) {
  mpfr_t x, y, modulus;
  mpfr_inits2(256, x, y, modulus, nullptr);
  mpfr_set_d(x, re, MPFR_RNDN);
  mpfr_set_d(y, im, MPFR_RNDN);
  mpfr_hypot(modulus, x, y, MPFR_RNDN);
  mpfr_sub_d(modulus, modulus, m, MPFR_RNDN);
  int e;
  std::frexp(m, &e);
  mpfr_mul_2si(modulus, modulus, digits - e, MPFR_RNDN);
  const double distance = std::abs(mpfr_get_d(modulus, MPFR_RNDN));
  mpfr_clears(x, y, modulus, nullptr);
  return distance;
}

const struct {
  double m;
  const char* what;
} kModuli[] = {
    {1, "1, as every result of CIS has"},
    {2, "2, as Sqrt of 4i has"},
    {0x1p-3, "a power of two below 1"},
    {2 - 0x1p-30, "just below 2, in the binade below"},
    {1 - 0x1p-40, "just below 1, in the binade below"},
};

template <class Complex>
void expect_judged_in_own_binade() {
  using T = decltype(Complex::re);
  const Function function = identity<Complex>();
  const int digits = std::numeric_limits<T>::digits;
  for (const auto& [m, what] : kModuli) {
    const AccuracyRow row{.function = function,
                          .reference = on_ray_at(m),
                          .regions = {},
                          .bounds = all_slots(HUGE_VAL)};
    for (int k = 1; k <= 24; ++k) {
      const double angle = 0.27 * k;
      const Numbers element = {T(m * std::cos(angle)), T(m * std::sin(angle))};
      Errors errors;
      measure(row, element, errors);
      const double expected = distance_in_ulps(element[0], element[1], m, digits);
      EXPECT_NEAR(errors[0].error, expected, expected * 1e-9)
          << function.name << " of modulus " << what << " at " << to_text(element);
    }
  }
}

TEST(Judge, TakesTheUlpOfTheBinadeOfTheExactModulus) {
  expect_judged_in_own_binade<ComplexFloat>();
  expect_judged_in_own_binade<ComplexDouble>();
}

}  // namespace
}  // namespace zeb::test
