// The parameter step: a mean and a covariance from their normal-inverse-Wishart posterior.
//
// By Bartlett's decomposition UᵀU is a Wishart matrix of ν degrees of freedom if the upper triangle
// U has chi variates of ν, ν - 1, ... degrees on its diagonal and normal ones above it. With
// Λ = L Lᵀ and F = L U⁻¹, the covariance is then F Fᵀ, and the mean is μ + F z / √κ for normal z.
#pragma once

#include <limits>

#include "platform/blas.h"
#include "simd/lanes.h"
#include "stats/covariance/missing/bordered.h"
#include "stats/covariance/missing/normal_source.h"

namespace zeb::stats {

// Each step's posterior is the next one's prior.
template <class T>
class Posterior {
 public:
  Posterior(i64 p, NormalSource& source)
      : p_(p), source_(source), nu_(p), mu_(p), lambda_(p * p), u_(p * p), f_(p * p), z_(p) {}

  // False if memory ran short.
  bool ready() const { return mu_ && lambda_ && u_ && f_ && z_; }

  // `prior` holds μ, κ, ν and the packed Λ, and μ is kept about `origin`, as the means of the data
  // are. Without a prior all are 0 but ν, which is p: μ then lies at the origin, which a κ of 0
  // makes no matter.
  void start_from(const T* prior, const T* origin) {
    if (!prior) {
      std::fill_n(mu_.get(), p_, T{0});
      std::fill_n(lambda_.get(), p_ * p_, T{0});
      return;
    }
    for (i64 i = 0; i < p_; ++i) mu_[i] = prior[i] - origin[i];
    kappa_ = std::max(T{0}, prior[p_]);
    nu_ = std::max(p_, as_count(prior[p_ + 1]).value_or(p_));
    SymmetricMatrix<const T>{prior + p_ + 2, p_, MatrixForm::kUpperPacked}.unpack(lambda_.get());
  }

  // `sample` holds the parameters of n complete observations.
  QlxStatus SSMissingDrawParams(const Bordered<T>& sample, i64 n, Bordered<T>& theta) {
    update(sample, T(n));
    nu_ += n;
    if (!draw_bartlett_factor() || !source_.draw(p_, z_.get())) return QLX_SS_POSTERIOR_DRAW_FAILED;
    if (const QlxStatus status = factor_covariance()) return status;
    store_draw(theta);
    return QLX_SS_OK;
  }

 private:
  static constexpr i64 kBatchLength = 1024;

  // A prior may claim more degrees of freedom than could ever be counted through. Beyond this many
  // squares a chi variate is the root of a gamma variate, which costs as little at any degrees.
  static constexpr u64 kMostSquares = u64{1} << 20;

  void update(const Bordered<T>& sample, T n) {
    const SymmetricMatrix<T> lambda = {lambda_.get(), p_};
    const T* mean = &sample(kConstant, 0);
    const T total = kappa_ + n, strength = kappa_ * n / total;
    lambda.fill([&](i64 j, i64 i) {
      return n * sample(i, j) + (mean[j] - mu_[j]) * ((mean[i] - mu_[i]) * strength) + lambda(j, i);
    });
    for (i64 i = 0; i < p_; ++i) mu_[i] = mean[i] * (n / total) + mu_[i] * (kappa_ / total);
    kappa_ = total;
  }

  // consume(batch, length) until `count` variates have been drawn. False if the generator fails.
  bool draw_in_batches(u64 count, auto consume) {
    T batch[kBatchLength];
    while (count > 0) {
      const i64 length = std::min<u64>(count, kBatchLength);
      if (!source_.draw(length, batch)) return false;
      consume(batch, length);
      count -= length;
    }
    return true;
  }

  // The root of a sum of squared normal variates, added in the order drawn, or of twice a gamma
  // variate of shape degrees / 2: both are chi-square variates of those degrees.
  bool draw_chi(u64 degrees, T& chi) {
    T squares = 0;
    const bool drawn = degrees > kMostSquares
                           ? source_.draw_gamma(T(double(degrees) / 2), T{2}, squares)
                           : draw_in_batches(degrees, [&](const T* batch, i64 length) {
                               for (i64 i = 0; i < length; ++i) squares += batch[i] * batch[i];
                             });
    chi = square_root(squares);
    return drawn;
  }

  bool draw_bartlett_factor() {
    for (i64 k = 0; k < p_; ++k) {
      if (!draw_chi(nu_ - k, u_[k * p_ + k])) return false;
    }
    i64 column = 1, row = 0;
    return draw_in_batches(p_ * (p_ - 1) / 2, [&](const T* batch, i64 length) {
      for (i64 i = 0; i < length; ++i) {
        u_[column * p_ + row] = batch[i];
        if (++row == column) row = 0, ++column;
      }
    });
  }

  // F = L U⁻¹
  QlxStatus factor_covariance() {
    std::copy_n(lambda_.get(), p_ * p_, f_.get());
    if (lapack::potrf('L', p_, f_.get(), p_) != 0) return QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE;
    for (i64 column = 1; column < p_; ++column) std::fill_n(&f_[column * p_], column, T{0});
    if (lapack::trtri('U', 'N', p_, u_.get(), p_) != 0) return QLX_SS_POSTERIOR_INVERSION_FAILED;
    blas::trmm<T>('R', 'U', 'N', 'N', p_, p_, 1, u_.get(), p_, f_.get(), p_);
    return QLX_SS_OK;
  }

  void store_draw(Bordered<T>& theta) const {
    T* mean = &theta(kConstant, 0);
    std::copy_n(mu_.get(), p_, mean);
    blas::gemv<T>('N', p_, p_, T(1 / square_root(double{kappa_})), f_.get(), p_, z_.get(), 1, 1,
                  mean, 1);
    const SymmetricMatrix<T> covariance = {u_.get(), p_};  // U has served
    blas::syrk<T>('U', 'N', p_, p_, 1, f_.get(), p_, 0, covariance.cells, p_);
    theta.set_parameters(mean, covariance);
  }

  i64 p_;
  NormalSource& source_;
  u64 nu_;       // the degrees of freedom
  T kappa_ = 0;  // the strength of the mean
  Scratch<T> mu_, lambda_;
  Scratch<T> u_, f_, z_;  // the matrices by columns
};

}  // namespace zeb::stats
