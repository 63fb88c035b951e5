// The table of laws. The distribution functions are GSL's; where those do not converge, a limit law
// stands in whose error is far below what a test can see.
#include "laws.h"

#include <gsl/gsl_cdf.h>

#include <cmath>
#include <sstream>

namespace zeb::test {
namespace {

using Cdf = std::function<double(double)>;

constexpr i32 kAccurate = QLX_METHOD_ACCURATE;

Cdf normal(double mean, double variance) {
  return [=](double x) { return gsl_cdf_gaussian_P(x - mean, std::sqrt(variance)); };
}

class Table {
 public:
  std::vector<Law> rows;

  Table() { add_continuous(); }

 private:
  // The real distributions are displaced and scaled, except where that would hide values near 0.
  static constexpr double kA = -2, kBeta = 3;

  void add(const std::string& name, auto entry, Cdf cdf, double lower, double upper, i32 method,
           auto... parameters) {
    std::ostringstream label;
    label << name << " method " << (method & ~kAccurate);
    ((label << ", " << parameters), ...);
    rows.push_back({label.str(), draw_with(entry, method, parameters...), cdf, lower, upper});
  }

#define ADD_TWINS(Name, ...) \
  (add("s" #Name, _qlxsRng##Name, __VA_ARGS__), add("d" #Name, _qlxdRng##Name, __VA_ARGS__))

  static Cdf placed(auto standard_cdf, auto... parameters) {
    return [=](double x) { return standard_cdf((x - kA) / kBeta, parameters...); };
  }

  void add_continuous() {
    ADD_TWINS(Uniform, placed(gsl_cdf_flat_P, 0, 1), kA, kA + kBeta, kAccurate, kA, kA + kBeta);
    for (const i32 method : {0, 1, 2}) {
      ADD_TWINS(Gaussian, placed(gsl_cdf_ugaussian_P), -kInf, kInf, method, kA, kBeta);
    }
    for (const i32 method : {0, 1}) {
      ADD_TWINS(Lognormal, placed(gsl_cdf_lognormal_P, 0.5, 0.75), kA, kInf, method, 0.5, 0.75, kA,
                kBeta);
    }
    ADD_TWINS(Exponential, placed(gsl_cdf_exponential_P, 1), kA, kInf, 0, kA, kBeta);
    ADD_TWINS(Laplace, placed(gsl_cdf_laplace_P, 1), -kInf, kInf, 0, kA, kBeta);
    ADD_TWINS(Cauchy, placed(gsl_cdf_cauchy_P, 1), -kInf, kInf, 0, kA, kBeta);
    ADD_TWINS(Gumbel, placed([](double x) { return gsl_cdf_gumbel1_Q(-x, 1, 1); }), -kInf, kInf, 0,
              kA, kBeta);
    ADD_TWINS(Rayleigh, placed(gsl_cdf_rayleigh_P, std::sqrt(0.5)), kA, kInf, 0, kA, kBeta);
    for (const double alpha : {1.0, 2.0, 3.5}) {
      ADD_TWINS(Weibull, placed(gsl_cdf_weibull_P, 1, alpha), kA, kInf, 0, alpha, kA, kBeta);
    }
    for (const double alpha : {0.2, 0.59, 0.6, 0.95}) {
      const Cdf cdf = [=](double x) { return gsl_cdf_gamma_P(x, alpha, kBeta); };
      ADD_TWINS(Gamma, cdf, 0, kInf, 0, alpha, 0, kBeta);
    }
    for (const double alpha : {1.0, 1.1, 40.0}) {
      ADD_TWINS(Gamma, placed(gsl_cdf_gamma_P, alpha, 1), kA, kInf, 0, alpha, kA, kBeta);
    }
    for (const i32 v : {1, 2, 3, 5, 16, 18}) {
      ADD_TWINS(
          ChiSquare, [=](double x) { return gsl_cdf_chisq_P(x, v); }, 0, kInf, 0, v);
    }
    const std::pair<double, double> shapes[] = {{0.4, 0.6}, {0.5, 0.9}, {0.9, 0.6}, {0.5, 3},
                                                {2, 0.7},   {2.5, 7},   {1, 3},     {0.5, 1},
                                                {1, 1},     {400, 590}, {2, 5000}};
    for (const auto& [p, q] : shapes) {
      const Cdf cdf = [p = p, q = q](double x) { return gsl_cdf_beta_P(x / kBeta, p, q); };
      ADD_TWINS(Beta, cdf, 0, kBeta, kAccurate, p, q, 0, kBeta);
    }
    ADD_TWINS(Beta, normal(0.5, 0.25 / 1e7), 0, 1, 0, 5e6, 5e6, 0, 1);
    ADD_TWINS(Beta, placed(gsl_cdf_flat_P, 0, 1), kA, kA + kBeta, 0, NAN, 2, kA, kBeta);
  }

#undef ADD_TWINS
};

}  // namespace

const std::vector<Law>& laws() {
  static const Table table;
  return table.rows;
}

}  // namespace zeb::test
