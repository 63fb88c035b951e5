// The beta and gamma laws at small shapes, which put much of their mass below the smallest normal
// number or within a few steps of 1. Their distribution functions come from series evaluated in
// MPFR, and the cells are spaced by powers of 2 towards each end.
#include <gsl/gsl_cdf.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "laws.h"
#include "support/mpfr_number.h"

namespace zeb::test {
namespace {

using Real = MpfrNumber<256>;

// exp(ln_prefactor) times the sum of the terms that next(term, n) gives after 1, which must fall
// geometrically once they fall.
double series(Real& ln_prefactor, auto next) {
  Real sum(1), term(1);
  for (long n = 0;; ++n) {
    next(term, n);
    mpfr_add(sum, sum, term, MPFR_RNDN);
    if (mpfr_cmpabs(term, sum) < 0 && mpfr_get_exp(term) < mpfr_get_exp(sum) - 200) break;
  }
  mpfr_exp(ln_prefactor, ln_prefactor, MPFR_RNDN);
  mpfr_mul(sum, sum, ln_prefactor, MPFR_RNDN);
  return sum.rounded();
}

// I_x(p, q) = x^p (1 - x)^q / (p B(p, q)) times the sum over n of (p + q)_n / (p + 1)_n x^n. For
// x <= 1/2 the terms fall at least as 2^-n.
double lower_beta_cdf(double x, double p, double q) {
  Real ln_prefactor, work, shape_p(p), shape_q(q), sum_of_shapes(p);
  mpfr_add_d(sum_of_shapes, sum_of_shapes, q, MPFR_RNDN);
  mpfr_log(ln_prefactor, Real(x), MPFR_RNDN);
  mpfr_mul(ln_prefactor, ln_prefactor, shape_p, MPFR_RNDN);
  mpfr_log1p(work, Real(-x), MPFR_RNDN);
  mpfr_mul(work, work, shape_q, MPFR_RNDN);
  mpfr_add(ln_prefactor, ln_prefactor, work, MPFR_RNDN);
  mpfr_lngamma(work, sum_of_shapes, MPFR_RNDN);
  mpfr_add(ln_prefactor, ln_prefactor, work, MPFR_RNDN);
  for (Real* shape : {&shape_p, &shape_q}) {
    mpfr_lngamma(work, *shape, MPFR_RNDN);
    mpfr_sub(ln_prefactor, ln_prefactor, work, MPFR_RNDN);
  }
  mpfr_log(work, shape_p, MPFR_RNDN);
  mpfr_sub(ln_prefactor, ln_prefactor, work, MPFR_RNDN);
  return series(ln_prefactor, [&](Real& term, long n) {
    mpfr_mul_d(term, term, x * (p + q + n) / (p + 1 + n), MPFR_RNDN);
  });
}

double beta_cdf(double x, double p, double q) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return x <= 0.5 ? lower_beta_cdf(x, p, q) : 1 - lower_beta_cdf(1 - x, q, p);
}

// P(a, x) = x^a e^-x / Gamma(a + 1) times the sum over n of x^n / (a + 1)_n.
double gamma_cdf(double x, double a) {
  if (x <= 0) return 0;
  Real ln_prefactor, work;
  mpfr_log(ln_prefactor, Real(x), MPFR_RNDN);
  mpfr_mul_d(ln_prefactor, ln_prefactor, a, MPFR_RNDN);
  mpfr_sub_d(ln_prefactor, ln_prefactor, x, MPFR_RNDN);
  mpfr_lngamma(work, Real(a + 1), MPFR_RNDN);
  mpfr_sub(ln_prefactor, ln_prefactor, work, MPFR_RNDN);
  return series(ln_prefactor,
                [&](Real& term, long n) { mpfr_mul_d(term, term, x / (a + 1 + n), MPFR_RNDN); });
}

struct SmallShapes {
  std::string name;
  Draw draw;
  std::function<double(double)> cdf;
  std::vector<double> ends;  // of the cells, before those too small are joined
  double upper;              // of the support, whose lower end is 0
  double least_step;         // between the subnormal numbers of the variates' type
};

// 0, for the variates that round to it, 2^-k from the least subnormal number of T to the smallest
// normal one in about 8 steps, and from there up to 1/2 in about 20.
template <class T>
std::vector<double> powers_of_two_up_to_half() {
  using Limits = std::numeric_limits<T>;
  const int least_normal = Limits::min_exponent - 1, least = least_normal + 1 - Limits::digits;
  std::vector<double> ends = {0};
  for (int k = least; k < least_normal; k += (least_normal - least) / 8) {
    ends.push_back(std::ldexp(1.0, k));
  }
  for (int k = least_normal; k <= -1; k += std::max(1, -least_normal / 20)) {
    ends.push_back(std::ldexp(1.0, k));
  }
  return ends;
}

// The largest real whose variate rounds to at most `end`: past it by half a step where the end is
// subnormal, and by so little that it does not count where it is normal.
double rounding_end(double end, double least_step) { return end + least_step / 2; }

// The same and its mirror image towards 1, as near as the variates' own rounding allows.
template <class T>
std::vector<double> beta_ends() {
  constexpr int kNearestToOne = sizeof(T) == 4 ? 16 : 20;
  std::vector<double> ends = powers_of_two_up_to_half<T>();
  for (int k = 2; k <= kNearestToOne; k += 2) ends.push_back(1 - std::ldexp(1.0, -k));
  return ends;
}

template <class T>
std::vector<double> gamma_ends() {
  std::vector<double> ends = powers_of_two_up_to_half<T>();
  ends.insert(ends.end(), {1, 2, 4, 8, 16, 32});
  return ends;
}

std::string label(const char* name, auto... shapes) {
  std::ostringstream text;
  text << name;
  ((text << " " << shapes), ...);
  return text.str();
}

std::vector<SmallShapes> cases() {
  std::vector<SmallShapes> all;
  const auto add_beta = [&]<class T>(auto entry, T p, T q) {
    all.push_back({label(sizeof(T) == 4 ? "sBeta" : "dBeta", p, q), draw_with(entry, 0, p, q, 0, 1),
                   [=](double x) { return beta_cdf(x, p, q); }, beta_ends<T>(), 1,
                   std::numeric_limits<T>::denorm_min()});
  };
  const auto add_gamma = [&]<class T>(auto entry, T alpha) {
    all.push_back({label(sizeof(T) == 4 ? "sGamma" : "dGamma", alpha),
                   draw_with(entry, 0, alpha, 0, 1), [=](double x) { return gamma_cdf(x, alpha); },
                   gamma_ends<T>(), kInf, std::numeric_limits<T>::denorm_min()});
  };
  for (const auto& [p, q] : {std::pair{1e-3, 1e-3},
                             {1e-3, 0.5},
                             {0.5, 1e-3},
                             {1e-3, 0.99},
                             {1e-3, 3.0},
                             {0.05, 0.02},
                             {1e-9, 1e-9}}) {
    add_beta(_qlxdRngBeta, p, q);
  }
  for (const auto& [p, q] : {std::pair{0.01f, 0.01f},
                             {0.01f, 0.5f},
                             {0.01f, 0.99f},
                             {0.01f, 3.0f},
                             {0.1f, 0.05f},
                             {1e-3f, 0.99f},
                             {1e-9f, 0.99f}}) {
    add_beta(_qlxsRngBeta, p, q);
  }
  for (const double alpha : {1e-3, 0.01, 0.2}) add_gamma(_qlxdRngGamma, alpha);
  for (const float alpha : {0.01f, 0.2f}) add_gamma(_qlxsRngGamma, alpha);
  return all;
}

// The probability of a worse chi-square statistic, over cells that each expect enough variates.
double goodness_of_fit(const SmallShapes& law, StreamState* stream, size_t n) {
  constexpr double kLeastExpected = 20;
  std::vector<double> ends, through;
  for (const double end : law.ends) {
    const double below = law.cdf(rounding_end(end, law.least_step));
    const double last = through.empty() ? 0 : through.back();
    if (n * (below - last) >= kLeastExpected && n * (1 - below) >= kLeastExpected) {
      ends.push_back(end);
      through.push_back(below);
    }
  }
  through.push_back(1);
  std::vector<double> counts(through.size());
  for (const double x : sample(law.draw, stream, n)) {
    if (!(x >= 0 && x <= law.upper)) return 0;
    ++counts[std::ranges::lower_bound(ends, x) - ends.begin()];
  }
  double statistic = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double expected = n * (through[i] - (i ? through[i - 1] : 0));
    statistic += (counts[i] - expected) * (counts[i] - expected) / expected;
  }
  return gsl_cdf_chisq_Q(statistic, counts.size() - 1);
}

TEST(SmallShapes, BetaAndGammaFitTheirDistributionFunctions) {
  for (const SmallShapes& law : cases()) {
    const Stream stream(QLX_BRNG_MT19937, {2026});
    EXPECT_GT(goodness_of_fit(law, stream, 1'000'000), 1e-4) << law.name;
  }
}

// The series against values that are known in closed form.
TEST(SmallShapes, TheSeriesGiveKnownValues) {
  EXPECT_NEAR(beta_cdf(0.3, 0.5, 0.5), 2 / std::numbers::pi * std::asin(std::sqrt(0.3)), 1e-15);
  EXPECT_NEAR(beta_cdf(0.8, 2, 3), gsl_cdf_beta_P(0.8, 2, 3), 1e-15);
  EXPECT_NEAR(gamma_cdf(3, 1), 1 - std::exp(-3.0), 1e-15);
  EXPECT_NEAR(gamma_cdf(0.7, 0.5), std::erf(std::sqrt(0.7)), 1e-15);
}

}  // namespace
}  // namespace zeb::test
