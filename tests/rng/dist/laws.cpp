// The table of laws. The distribution functions are GSL's; where those do not converge, a limit law
// stands in whose error is far below what a test can see.
#include "laws.h"

#include <gsl/gsl_cdf.h>

#include <array>
#include <cmath>
#include <sstream>
#include <tuple>
#include <utility>

#include "support/distributions.h"

namespace zeb::test {
namespace {

using Cdf = std::function<double(double)>;

// add_row ORs this flag into the word handed to the entry, while the row's own method stays as the
// distribution lists it.
constexpr i32 kAccurate = QLX_METHOD_ACCURATE;

// The second argument is a variance, but GSL wants a standard deviation, hence the root. No half
// step is added for integer laws, so a caller that needs one shifts the mean.
Cdf normal(double mean, double variance) {
  return [=](double x) { return gsl_cdf_gaussian_P(x - mean, std::sqrt(variance)); };
}

Cdf poisson(double mean) {
  return [=](double k) { return gsl_cdf_poisson_P(k, mean); };
}

class Table {
 public:
  std::vector<Law> rows;

  // The order of these calls fixes each row's index. The goodness-of-fit test picks a generator by
  // that index, so a row put in the middle moves the later rows to other generators.
  Table() {
    add_continuous();
    add_trials();
    add_hypergeometric();
    add_poisson();
    add_negbinomial();
    add_later_rows();
  }

 private:
  // The real distributions are displaced and scaled, except where that would hide values near 0.
  static constexpr double kA = -2, kBeta = 3;

  // A row for each method of the distribution, as rng.h gives them, with these flags, and within
  // each method one for each entry, which comes with the prefix of its rows' names: "s" and "d"
  // for a real distribution's two, "" for an integer one's.
  template <class... Entries>
  void add(const std::string& distribution_name,
           std::tuple<std::pair<const char*, Entries>...> entries, Cdf cdf, double lower,
           double upper, i32 flags, auto... parameters) {
    for (const Method& method : distribution(distribution_name).methods) {
      std::apply(
          [&](const auto&... entry) {
            (add_row(distribution_name, entry.first, entry.second, cdf, lower, upper, method, flags,
                     parameters...),
             ...);
          },
          entries);
    }
  }

  // A lone entry becomes a tuple of one with an empty prefix. The overload above is more
  // specialized for tuples, so this call goes there and does not recurse.
  void add(const std::string& distribution_name, auto entry, Cdf cdf, double lower, double upper,
           i32 flags, auto... parameters) {
    add(distribution_name, std::make_tuple(std::make_pair("", entry)), cdf, lower, upper, flags,
        parameters...);
  }

  void add_row(const std::string& distribution_name, const std::string& prefix, auto entry, Cdf cdf,
               double lower, double upper, const Method& method, i32 flags, auto... parameters) {
    // Every value is preceded by a comma, and methods_test.cpp cuts the point at the first comma
    // to recover the entry's name. Doubles print with six significant digits, so two points that
    // differ only beyond those would be taken for one.
    std::ostringstream values;
    ((values << ", " << parameters), ...);
    const std::string name = prefix + distribution_name;
    rows.push_back({name + " method " + std::to_string(method.word) + values.str(),
                    draw_with(entry, method.word | flags, parameters...), cdf, lower, upper,
                    distribution_name, method, name + values.str()});
  }

// A macro, because both entries' names are pasted from the distribution's: Gamma gives
// _qlxsRngGamma and _qlxdRngGamma. The rest passes through unchanged as cdf, bounds, flags and
// parameters.
#define ADD_TWINS(Name, ...)                                                                     \
  add(#Name,                                                                                     \
      std::make_tuple(std::make_pair("s", _qlxsRng##Name), std::make_pair("d", _qlxdRng##Name)), \
      __VA_ARGS__)

  // Turns the distribution function of a standard variate into that of kA + kBeta times it. For
  // the uniform law x = -0.5 maps to (-0.5 + 2) / 3 = 0.5.
  static Cdf placed(auto standard_cdf, auto... parameters) {
    return [=](double x) { return standard_cdf((x - kA) / kBeta, parameters...); };
  }

  void add_continuous() {
    ADD_TWINS(Uniform, placed(gsl_cdf_flat_P, 0, 1), kA, kA + kBeta, kAccurate, kA, kA + kBeta);
    ADD_TWINS(Gaussian, placed(gsl_cdf_ugaussian_P), -kInf, kInf, 0, kA, kBeta);
    ADD_TWINS(Lognormal, placed(gsl_cdf_lognormal_P, 0.5, 0.75), kA, kInf, 0, 0.5, 0.75, kA, kBeta);
    ADD_TWINS(Exponential, placed(gsl_cdf_exponential_P, 1), kA, kInf, 0, kA, kBeta);
    ADD_TWINS(Laplace, placed(gsl_cdf_laplace_P, 1), -kInf, kInf, 0, kA, kBeta);
    ADD_TWINS(Cauchy, placed(gsl_cdf_cauchy_P, 1), -kInf, kInf, 0, kA, kBeta);
    // This is the law of the minimum, the mirror image of GSL's: P(-G <= x) = P(G >= -x), hence
    // the upper tail at -x. At a standard x of 0 it gives 1 - 1/e.
    ADD_TWINS(Gumbel, placed([](double x) { return gsl_cdf_gumbel1_Q(-x, 1, 1); }), -kInf, kInf, 0,
              kA, kBeta);
    // GSL's exponent is x^2 / (2 sigma^2), so sigma = sqrt(0.5) leaves 1 - exp(-x^2).
    ADD_TWINS(Rayleigh, placed(gsl_cdf_rayleigh_P, std::sqrt(0.5)), kA, kInf, 0, kA, kBeta);
    for (const double alpha : {1.0, 2.0, 3.5}) {
      ADD_TWINS(Weibull, placed(gsl_cdf_weibull_P, 1, alpha), kA, kInf, 0, alpha, kA, kBeta);
    }
    for (const double alpha : {0.2, 0.59, 0.6, 0.95}) {
      // Below alpha = 1 the density is unbounded at 0, and adding -2 would round the smallest
      // variates together. The law is therefore only scaled.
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
    // For a large q, q times the variate tends to a gamma variate of shape p. With q = 1e6 that is
    // a gamma law of shape 0.5 and scale 1e-6.
    ADD_TWINS(
        Beta, [](double x) { return gsl_cdf_gamma_P(x, 0.5, 1e-6); }, 0, 1, 0, 0.5, 1e6, 0, 1);
    // Equal shapes p have variance 1 / (4 (2p + 1)), which is 0.25 / 1e7 to within one part in 1e7
    // here.
    ADD_TWINS(Beta, normal(0.5, 0.25 / 1e7), 0, 1, 0, 5e6, 5e6, 0, 1);
    // With a NaN for its first shape the row expects the flat law on [-2, 1], whatever the second
    // shape.
    ADD_TWINS(Beta, placed(gsl_cdf_flat_P, 0, 1), kA, kA + kBeta, 0, NAN, 2, kA, kBeta);
  }

#undef ADD_TWINS

  // The digest numbers the rows, so new ones come last.
  void add_later_rows() {
    // Narrower than a float's step.
    add("Beta", std::make_tuple(std::make_pair("d", _qlxdRngBeta)), normal(0.5, 0.25 / 2e14), 0, 1,
        0, 1e14, 1e14, 0, 1);
    // A small p and a mode below 100: the mixture, where inversion would walk too far.
    add(
        "Negbinomial", _qlxiRngNegbinomial,
        [](double k) { return gsl_cdf_negative_binomial_P(k, 5e-5, 0.5); }, 0, kInf, 0, 0.5, 5e-5);
  }

  void add_trials() {
    // The upper parameter 9 is excluded, so the variates are the 12 integers from -3 to 8. The k +
    // 1 makes the continuous law step correctly: k = -3 gives 1/12 and k = 8 gives 1.
    const Cdf flat = [](double k) { return gsl_cdf_flat_P(k + 1, -3, 9); };
    add("Uniform", _qlxiRngUniform, flat, -3, 8, 0, -3, 9);
    const Cdf whole = [](double k) { return gsl_cdf_flat_P(k + 1, INT32_MIN, INT32_MAX); };
    add("Uniform", _qlxiRngUniform, whole, INT32_MIN, INT32_MAX - 1, 0, INT32_MIN, INT32_MAX);
    const Cdf coin = [](double k) { return gsl_cdf_binomial_P(k, 0.3, 1); };
    add("Bernoulli", _qlxiRngBernoulli, coin, 0, 1, 0, 0.3);
    for (const double p : {0.3, 1e-9}) {
      // GSL counts the trials up to and including the success, from 1, whereas these variates
      // count the failures before it, from 0. At k = 0 the result is p.
      const Cdf cdf = [=](double k) { return gsl_cdf_geometric_P(k + 1, p); };
      add("Geometric", _qlxiRngGeometric, cdf, 0, kInf, 0, p);
    }
    const auto binomial = [&](i32 n, double p, Cdf cdf) {
      add("Binomial", _qlxiRngBinomial, cdf, 0, n, 0, n, p);
    };
    const std::pair<i32, double> trials[] = {{3, 0.4},      {59, 0.5},      {60, 0.5},
                                             {1000, 0.975}, {3000, 0.01},   {2000, 0.8},
                                             {90000, 0.3},  {150000, 0.001}};
    for (const auto& [n, p] : trials) {
      binomial(n, p, [n = n, p = p](double k) { return gsl_cdf_binomial_P(k, p, n); });
    }
    // The mean is 1e8 * 1e-6 = 100, and the Poisson limit is off by no more than about p = 1e-6.
    binomial(100'000'000, 1e-6, poisson(100));
    binomial(INT32_MAX, 1e-8, poisson(INT32_MAX * 1e-8));
    // The variance n/4 is 2^29, a deviation of about 23170, so one step of k is lost in it.
    binomial(INT32_MAX, 0.5, normal(0x1p30, 0x1p29));
  }

  // Both methods, in each of the four symmetries, and each test of the rejection method.
  void add_hypergeometric() {
    const std::array<i32, 3> urns[] = {{10, 7, 7},
                                       {100, 30, 20},
                                       {100, 30, 80},
                                       {100, 70, 20},
                                       {160, 79, 78},
                                       {162, 81, 81},
                                       {1000, 700, 600},
                                       {30000, 12000, 14000},
                                       {100000, 40000, 30000},
                                       {9'000'000, 20000, 20000},
                                       {INT32_MAX, 100000, 100000}};
    for (const auto& [l, s, m] : urns) {
      // GSL takes the marked items, the unmarked ones and then the sample size, an order unlike
      // the entry's l, s, m.
      const Cdf cdf = [l = l, s = s, m = m](double k) {
        return gsl_cdf_hypergeometric_P(k, m, l - m, s);
      };
      // When the sample exceeds the unmarked items, some marked ones must be drawn: {100, 30, 80}
      // leaves 20 unmarked, so the support runs from 10 to 30.
      add("Hypergeometric", _qlxiRngHypergeometric, cdf, std::max(0, s - (l - m)), std::min(s, m),
          0, l, s, m);
    }
    // The mean s m / l is 3 * 2^58 / 2^31 = 3 * 2^27. Multiplying by 3/4 for the unmarked share
    // and 1/4 for the undrawn share gives the variance 9 * 2^23.
    add("Hypergeometric", _qlxiRngHypergeometric, normal(0x3p27, 0x9p23), 0, 0x1p29, 0, INT32_MAX,
        3 << 29, 1 << 29);
  }

  // Adapts the entry that takes an array of means to the signature draw_with expects, repeating
  // lambda n times. The parentheses matter, as braces would make a vector of two elements. The
  // temporary lives until the call returns.
  static QlxStatus poisson_v(i32 method, StreamState* stream, i32 n, i32* r, double lambda) {
    return _qlxiRngPoissonV(method, stream, n, r, Values(n, lambda).data());
  }

  void add_poisson() {
    for (const double lambda : {0.05, 0.7, 5.5, 26.9, 27.0, 99.0, 100.5, 999.0, 1500.0, 5e6, 1e9}) {
      // Subtracting 0.5 from the mean is the continuity correction: P(X <= k) is close to the
      // normal law at k + 0.5.
      const Cdf cdf = lambda < 1e6 ? poisson(lambda) : normal(lambda - 0.5, lambda);
      add("Poisson", _qlxiRngPoisson, cdf, 0, kInf, 0, lambda);
      add("PoissonV", poisson_v, cdf, 0, kInf, 0, lambda);
    }
  }

  void add_negbinomial() {
    const auto negbinomial = [&](double a, double p, Cdf cdf) {
      add("Negbinomial", _qlxiRngNegbinomial, cdf, 0, kInf, 0, a, p);
    };
    const std::pair<double, double> shapes[] = {
        {0.5, 0.02},  {7.5, 0.4}, {100.9, 0.5},              // inversion
        {101, 0.5},   {8, 0.05},  {3000, 0.3},  {10, 1e-6},  // the hat in float
        {20, 1e-6},   {12, 5e-9},                            // in double, and past the range
        {1.5, 0.001}, {3, 0.01},  {0.8, 1e-8}};              // the mixture
    for (const auto& [a, p] : shapes) {
      negbinomial(a, p, [a = a, p = p](double k) {
        // For a small p, p times the variate is close to a gamma variate of shape a, so k follows
        // one of scale 1 / p. The shapes {10, 1e-6} give a mean near 1e7.
        return p > 1e-5 ? gsl_cdf_negative_binomial_P(k, p, a) : gsl_cdf_gamma_P(k, a, 1 / p);
      });
    }
    // The mean is 2e6 * 0.6 / 0.4 = 3e6 and the variance is that over p, with the same half-step
    // shift as for Poisson.
    negbinomial(2e6, 0.4, normal(3e6 - 0.5, 3e6 / 0.4));
    // The failure probability 2^-53 times 2^60 gives a mean of 128, and with p this near 1 the
    // variance equals the mean, as in a Poisson law.
    negbinomial(0x1p60, 1 - 0x1p-53, poisson(128));
  }
};

}  // namespace

const std::vector<Law>& laws() {
  // Built once, on the first call, and constant afterwards, so references and pointers to its rows
  // stay valid between calls.
  static const Table table;
  return table.rows;
}

}  // namespace zeb::test
