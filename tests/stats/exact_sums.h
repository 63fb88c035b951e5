// Weighted covariances as exact rationals: MPFR at enough bits adds these products without
// rounding, and only the last division rounds.
#pragma once

#include <mpfr.h>

#include <initializer_list>
#include <utility>

#include "platform/types.h"

namespace zeb::test {

// Σ w (x − a)(y − b) / (W − W₂/W) over the observations added, with a and b the weighted means
// or centres that are given. Exact but for the last rounding to double, for values of up to about
// 2^±150 and weights anywhere in the range of double whose largest is at most 2^1021 times the
// least: the sums cancel by up to that ratio.
class ExactCovariance {
 public:
  static constexpr mpfr_prec_t kBits = 2560;

  explicit ExactCovariance(double centre_of_x = 0, double centre_of_y = 0)
      : centre_of_x_(centre_of_x), centre_of_y_(centre_of_y) {
    for (mpfr_ptr v : {w_, w2_, wx_, wy_, wxy_, t_, u_, d_}) mpfr_init2(v, kBits);
    for (mpfr_ptr v : {w_, w2_, wx_, wy_, wxy_}) mpfr_set_zero(v, 1);
  }
  ~ExactCovariance() {
    for (mpfr_ptr v : {w_, w2_, wx_, wy_, wxy_, t_, u_, d_}) mpfr_clear(v);
  }
  ExactCovariance(const ExactCovariance&) = delete;
  ExactCovariance& operator=(const ExactCovariance&) = delete;

  // Σ w (x − a)(y − b) + b Σ w (x − a) + a Σ w (y − b), which is Σ w x y − W a b, over W − W₂/W:
  // the cross-products about the centres as a given mean takes them, whether or not the centres
  // are the means.
  double products_about_centres() { return about_centres(false); }

  // The size of their terms: the same with the magnitude of each of the three.
  double size_of_products_about_centres() { return about_centres(true); }

  // The sums are of the deviations from the centres.
  void add(double w, double x, double y) {
    mpfr_set_d(t_, w, MPFR_RNDN);
    mpfr_add(w_, w_, t_, MPFR_RNDN);
    mpfr_sqr(u_, t_, MPFR_RNDN);
    mpfr_add(w2_, w2_, u_, MPFR_RNDN);
    mpfr_set_d(d_, x, MPFR_RNDN);
    mpfr_sub_d(d_, d_, centre_of_x_, MPFR_RNDN);
    mpfr_mul(u_, t_, d_, MPFR_RNDN);
    mpfr_add(wx_, wx_, u_, MPFR_RNDN);
    mpfr_set_d(d_, y, MPFR_RNDN);
    mpfr_sub_d(d_, d_, centre_of_y_, MPFR_RNDN);
    mpfr_mul(u_, u_, d_, MPFR_RNDN);
    mpfr_add(wxy_, wxy_, u_, MPFR_RNDN);
    mpfr_mul(u_, t_, d_, MPFR_RNDN);
    mpfr_add(wy_, wy_, u_, MPFR_RNDN);
  }

  // W and W₂, each rounded once.
  std::pair<double, double> weight_sums() const {
    return {mpfr_get_d(w_, MPFR_RNDN), mpfr_get_d(w2_, MPFR_RNDN)};
  }

  // The weighted means, Σwx / W and Σwy / W, about the centres.
  double mean_of_x() { return mean_of(wx_) + centre_of_x_; }
  double mean_of_y() { return mean_of(wy_) + centre_of_y_; }

  // (W Σwxy − Σwx Σwy) / (W² − W₂) about the means; about the given centres W Σwxy / (W² − W₂).
  double covariance(bool about_given_centres = false) {
    products_and_pairs(about_given_centres);
    return quotient();
  }

  // W − W₂/W, rounded once.
  double divisor() {
    mpfr_div(t_, w2_, w_, MPFR_RNDN);
    mpfr_sub(t_, w_, t_, MPFR_RNDN);
    return mpfr_get_d(t_, MPFR_RNDN);
  }

  // Adds Σ w (x − x̄)(y − ȳ) to `scatter` and W − W₂/W to `divisor`, each at kBits: the pooled
  // covariance of groups is the quotient of their totals.
  void add_to_pool(mpfr_ptr scatter, mpfr_ptr divisor) {
    products_and_pairs(false);
    for (mpfr_ptr v : {t_, u_}) mpfr_div(v, v, w_, MPFR_RNDN);
    mpfr_add(scatter, scatter, t_, MPFR_RNDN);
    mpfr_add(divisor, divisor, u_, MPFR_RNDN);
  }

 private:
  // W Σwxy − Σwx Σwy, or W Σwxy about the given centres, into t_, and W² − W₂ into u_.
  void products_and_pairs(bool about_given_centres) {
    mpfr_mul(t_, w_, wxy_, MPFR_RNDN);
    if (!about_given_centres) {
      mpfr_mul(u_, wx_, wy_, MPFR_RNDN);
      mpfr_sub(t_, t_, u_, MPFR_RNDN);
    }
    pair_products();
  }

  // W² − W₂ into u_.
  void pair_products() {
    mpfr_sqr(u_, w_, MPFR_RNDN);
    mpfr_sub(u_, u_, w2_, MPFR_RNDN);
  }

  // t_ / u_, rounded once.
  double quotient() {
    mpfr_div(t_, t_, u_, MPFR_RNDN);
    return mpfr_get_d(t_, MPFR_RNDN);
  }

  double mean_of(mpfr_srcptr sum) {
    mpfr_div(t_, sum, w_, MPFR_RNDN);
    return mpfr_get_d(t_, MPFR_RNDN);
  }

  // With `sizes`, of the magnitudes of the three terms.
  double about_centres(bool sizes) {
    const auto term = [&](mpfr_ptr value) {
      if (sizes) mpfr_abs(value, value, MPFR_RNDN);
    };
    mpfr_mul_d(t_, wx_, centre_of_y_, MPFR_RNDN);
    term(t_);
    mpfr_mul_d(u_, wy_, centre_of_x_, MPFR_RNDN);
    term(u_);
    mpfr_add(t_, t_, u_, MPFR_RNDN);
    mpfr_set(u_, wxy_, MPFR_RNDN);
    term(u_);
    mpfr_add(t_, t_, u_, MPFR_RNDN);
    mpfr_mul(t_, t_, w_, MPFR_RNDN);
    pair_products();
    return quotient();
  }

  double centre_of_x_, centre_of_y_;
  mpfr_t w_, w2_, wx_, wy_, wxy_, t_, u_, d_;
};

}  // namespace zeb::test
