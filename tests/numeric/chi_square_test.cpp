/*
 * Checks the chi-square distribution, density and quantile and the log-gamma function against
 * references from MPFR and GSL. The quantile is tested by a round trip: its result goes through
 * exact_tails, and the tail found there is compared with the probability asked for. The remaining
 * tests cover the ends of the range and the status and mode that calls leave behind.
 */
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "zeb/numeric.h"
#include "zeb/vm.h"

namespace {

constexpr double kDegrees[] = {0.3, 1, 2, 3, 10, 51, 400};

struct Tails {
  double lower, upper;
};

// The upper tail is the incomplete gamma function of (df / 2, x / 2) over the complete one, and
// the lower tail is 1 minus that. With 300 bits the subtraction keeps a tiny lower tail: at 1e-30,
// about 2^-100, some 200 bits are left.
Tails exact_tails(double df, double x) {
  MPFR_DECL_INIT(a, 300);
  MPFR_DECL_INIT(q, 300);
  mpfr_set_d(a, df / 2, MPFR_RNDN);
  mpfr_set_d(q, x / 2, MPFR_RNDN);
  // This needs a as the shape, so it must come before the next line overwrites a with the complete
  // gamma function.
  mpfr_gamma_inc(q, a, q, MPFR_RNDN);
  mpfr_gamma(a, a, MPFR_RNDN);
  mpfr_div(q, q, a, MPFR_RNDN);
  mpfr_ui_sub(a, 1, q, MPFR_RNDN);
  return {mpfr_get_d(a, MPFR_RNDN), mpfr_get_d(q, MPFR_RNDN)};
}

TEST(ChiSquare, DistributionAndDensity) {
  for (const double df : kDegrees) {
    for (const double ratio : {0.2, 0.5, 0.99, 1.0, 1.01, 2.0, 3.0}) {
      const double x = ratio * df;
      // The density has a factor 2^(-df / 2), so an error in ln 2 grows with df: at 400 degrees
      // the ratio expected below is 1 - 8.0e-9, well outside the tolerance of 1e-12.
      const double p = exact_tails(df, x).lower, density = gsl_ran_chisq_pdf(x, df);
      EXPECT_NEAR(__qlxdChi2CDF(df, x), p, 1e-12 * p) << df << " " << x;
      // The short ln 2 is too large by 4.0e-11.
      EXPECT_NEAR(__qlxdChi2PDF(df, x) / density, 1 - 4.00546e-11 * df / 2, 1e-12)
          << df << " " << x;
    }
  }
}

TEST(ChiSquare, TheQuantileInvertsTheUpperTail) {
  // With 2 degrees the quantile is -2 ln(1 - p), which is 2 ln 2 at one half.
  EXPECT_NEAR(__qlxdChi2ICDF(2, 0.5), 1.3862943611198906, 1e-14);
  for (const double df : kDegrees) {
    for (const double p : {1e-20, 1e-6, 0.025, 0.5, 0.975, 1 - 1e-12, 1 - 0x1p-53}) {
      const double tail = exact_tails(df, __qlxdChi2ICDF(df, p)).upper;
      EXPECT_NEAR(tail, 1 - p, 1e-12 * (1 - p)) << df << " " << p;
    }
  }
}

// What is met is 1 - p, so below some 1e-3 the lower tail keeps an absolute error, which reaches
// 5.1e-15 at 51 degrees and p = 7.5e-12.
TEST(ChiSquare, TheQuantileOfATinyProbabilityIsOffByAnAbsoluteError) {
  double largest = 0;
  for (const double df : {0.3, 1.0, 2.0, 10.0, 51.0, 400.0}) {
    for (double p = 1e-30; p < 1e-3; p *= 1.5) {
      const double error = std::abs(exact_tails(df, __qlxdChi2ICDF(df, p)).lower - p);
      EXPECT_LT(error, 6e-15) << df << " " << p;
      largest = std::max(largest, error);
    }
  }
  // A floor under the error as well, so that the figure stated above the test cannot go stale if
  // the quantile becomes more accurate.
  EXPECT_GT(largest, 3e-15);
}

TEST(ChiSquare, TheEndsOfTheRange) {
  const ArqMode mode = _arqGetMode();
  EXPECT_EQ(__qlxdChi2CDF(3, 0), 0);
  EXPECT_EQ(__qlxdChi2CDF(0, 3), 0);
  EXPECT_EQ(__qlxdChi2CDF(1000, 1e-3), 0);
  EXPECT_EQ(__qlxdChi2CDF(3, 1e5), 1);
  EXPECT_EQ(__qlxdChi2CDF(3, INFINITY), 1);
  // NAN and INFINITY are floats, and a braced list needs one type, hence the float literals beside
  // them.
  for (const double x : {-1.f, 0.f, NAN, INFINITY}) EXPECT_EQ(__qlxdChi2PDF(3, x), 0);
  EXPECT_EQ(__qlxdChi2ICDF(3, 0), 0);
  EXPECT_EQ(__qlxdChi2ICDF(3, 1), INFINITY);
  for (const double df : {0.f, NAN, INFINITY}) EXPECT_TRUE(std::isnan(__qlxdChi2ICDF(df, 0.5)));
  EXPECT_TRUE(std::isnan(__qlxdChi2ICDF(3, NAN)));
  EXPECT_EQ(_arqGetMode(), mode);
}

// The density comes from one call of the exponential, which reports a result that is subnormal or
// 0 as it would in a vector call.
TEST(ChiSquare, ATinyDensityReportsAnUnderflow) {
  // With 2 degrees the density is exp(-x / 2) / 2: about 5e-305 at 1400, 1e-313 at 1440, and below
  // the smallest subnormal at 1500.
  const struct {
    double x;
    int kind;
    ArqStatus status;
  } cases[] = {{1400, FP_NORMAL, ARQ_OK},
               {1440, FP_SUBNORMAL, ARQ_UNDERFLOW},
               {1500, FP_ZERO, ARQ_UNDERFLOW}};
  for (const auto& c : cases) {
    _arqClearErrStatus();
    EXPECT_EQ(std::fpclassify(__qlxdChi2PDF(2, c.x)), c.kind) << c.x;
    EXPECT_EQ(_arqGetErrStatus(), c.status) << c.x;
  }
  _arqClearErrStatus();
}

double exact_log_gamma(double x) {
  MPFR_DECL_INIT(y, 53);
  int sign;
  mpfr_set_d(y, x, MPFR_RNDN);
  mpfr_lgamma(y, &sign, y, MPFR_RNDN);
  return mpfr_get_d(y, MPFR_RNDN);
}

TEST(LogGamma, IsAccurateAndReportsNothing) {
  _arqClearErrStatus();
  // Log-gamma is 0 at 1 and 2, where the relative tolerance below becomes 0 and demands an exact
  // result. The last argument of the first row lies next to another zero, between -3 and -2.
  std::vector<double> arguments = {0.5,   -0.5,  1,       1 + 0x1p-40, 2,    -2.4570247382208006,
                                   -15.5, -17.3, -600.75, 0x1p-1074,   1e300};
  std::mt19937 random(1);
  for (int i = 0; i < 2000; ++i) arguments.push_back((0x1p-31 * random() - 1) * (i % 2 ? 5 : 700));
  for (const double x : arguments) {
    const double exact = exact_log_gamma(x);
    EXPECT_NEAR(__qlxdLGamma(x), exact, 0x1p-52 * std::abs(exact)) << x;
  }
  // Poles at zero and the negative integers, -1e20 among them; at 3e305 the true value, about
  // 2.1e308, exceeds the largest double.
  for (const double x : {0.0, -0.0, -3.0, -1e20, 3e305, -HUGE_VAL})
    EXPECT_EQ(__qlxdLGamma(x), INFINITY);
  EXPECT_TRUE(std::isnan(__qlxdLGamma(NAN)));
  EXPECT_EQ(_arqGetErrStatus(), ARQ_OK);
}

}  // namespace
