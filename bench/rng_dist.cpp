// The distributions on MT19937 against GSL's on its MT19937, in each range of parameters with a
// method of its own: the time of each of 4096 variates drawn in one call, or for GSL in a loop of
// 4096 calls.
#include <gsl/gsl_randist.h>

#include <sstream>
#include <vector>

#include "harness.h"
#include "rng_stream.h"

namespace zeb::bench {
namespace {

constexpr int kValues = 4096;

template <class T, class... Parameters>
Prepare draws(QlxStatus (*entry)(int32_t, StreamState*, int32_t, T*, Parameters...), int32_t method,
              auto... parameters) {
  return [=] {
    return [=, stream = new_stream(QLX_BRNG_MT19937, 1), r = std::vector<T>(kValues)]() mutable {
      entry(method, stream.get(), kValues, r.data(), parameters...);
    };
  };
}

template <class T, class... Parameters>
Prepare gsl_draws(T (*variate)(const gsl_rng*, Parameters...), auto... parameters) {
  return [=] {
    const std::shared_ptr<gsl_rng> generator(gsl_rng_alloc(gsl_rng_mt19937), gsl_rng_free);
    return [=, r = std::vector<T>(kValues)]() mutable {
      for (T& value : r) value = variate(generator.get(), parameters...);
      keep(r);
    };
  };
}

Comparison row(const std::string& name, auto... parameters) {
  std::ostringstream label;
  label << "rng/dist/" << name;
  ((label << '/' << parameters), ...);
  return Comparison(label.str(), kValues);
}

Comparison twins(Comparison comparison, auto for_double, auto for_float, auto... arguments) {
  return comparison.ours("double", draws(for_double, arguments...))
      .ours("float", draws(for_float, arguments...));
}

void compare_continuous() {
  twins(row("Uniform"), _qlxdRngUniform, _qlxsRngUniform, 0, 0, 1)
      .baseline("GSL", gsl_draws(gsl_ran_flat, 0, 1));
  // Each of the Gaussian's methods beside GSL's fastest, its ziggurat.
  for (const auto& [method, name] : {std::pair{QLX_GAUSSIAN_BOX_MULLER, "Box-Muller"},
                                     {QLX_GAUSSIAN_BOX_MULLER_PAIRS, "Box-Muller pairs"},
                                     {QLX_GAUSSIAN_INVERSE, "inverse"}}) {
    twins(row("Gaussian", name), _qlxdRngGaussian, _qlxsRngGaussian, method, 0, 1)
        .baseline("GSL ziggurat", gsl_draws(gsl_ran_gaussian_ziggurat, 1));
  }
  twins(row("Exponential"), _qlxdRngExponential, _qlxsRngExponential, 0, 0, 1)
      .baseline("GSL", gsl_draws(gsl_ran_exponential, 1));
  for (const double alpha : {0.3, 0.8, 2.5}) {
    twins(row("Gamma", alpha), _qlxdRngGamma, _qlxsRngGamma, 0, alpha, 0, 1)
        .baseline("GSL", gsl_draws(gsl_ran_gamma, alpha, 1));
  }
  for (const auto& [p, q] : {std::pair{0.5, 0.5}, {0.5, 3}, {2, 5}}) {
    twins(row("Beta", p, q), _qlxdRngBeta, _qlxsRngBeta, 0, p, q, 0, 1)
        .baseline("GSL", gsl_draws(gsl_ran_beta, p, q));
  }
}

void compare_discrete() {
  for (const double lambda : {5, 50, 500}) {
    row("Poisson", lambda)
        .ours("exact", draws(_qlxiRngPoisson, QLX_POISSON_EXACT, lambda))
        .ours("normal", draws(_qlxiRngPoisson, QLX_POISSON_NORMAL, lambda))
        .baseline("GSL", gsl_draws(gsl_ran_poisson, lambda));
  }
  // Below the mode 100 the negative binomial is inverted by a walk from 0: with one success and a
  // mean of 9, 99 or 999 failures, the ratios show how its time grows with the variate.
  row("Negbinomial", 1)
      .ours("mean 9", draws(_qlxiRngNegbinomial, 0, 1.0, 0.1))
      .baseline("mean 99", draws(_qlxiRngNegbinomial, 0, 1.0, 0.01))
      .baseline("mean 999", draws(_qlxiRngNegbinomial, 0, 1.0, 0.001));
  for (const int ntrial : {20, 1000}) {
    row("Binomial", ntrial, 0.3)
        .ours("int", draws(_qlxiRngBinomial, 0, ntrial, 0.3))
        .baseline("GSL", gsl_draws(gsl_ran_binomial, 0.3, ntrial));
  }
}

const Suite suite([] {
  compare_continuous();
  compare_discrete();
});

}  // namespace
}  // namespace zeb::bench
