// The imputation step: each missing value is drawn from its normal distribution given the observed
// values of its observation, and the moments of the completed data are taken on the way.
#pragma once

#include "platform/blas.h"
#include "stats/arrays.h"
#include "stats/covariance/missing/incomplete_data.h"
#include "stats/covariance/missing/normal_source.h"

namespace zeb::stats {

template <class T>
class Imputer {
 public:
  Imputer(IncompleteData<T>& data, NormalSource& source)
      : data_(data),
        source_(source),
        p_(data.values.p),
        block_length_(block_length(kBlockRoom, p_, data.values.n)),
        completed_(p_),
        factor_(p_ * p_),
        coefficients_(p_ * p_),
        zeros_(p_),
        block_(block_length_ * p_),
        noise_(block_length_ * p_) {
    if (zeros_) std::fill_n(zeros_.get(), p_, T{0});
  }

  // False if memory ran short.
  bool ready() const {
    return completed_.ready() && factor_ && coefficients_ && zeros_ && block_ && noise_;
  }

  // The parameters of the data as the last step completed them.
  const Bordered<T>& completed() const { return completed_; }

  // The draws go into the data and, unless it is null, to `imputed`. `theta` is left swept.
  QlxStatus SSMissingImpute(Bordered<T>& theta, T* imputed) {
    completed_.assign(data_.observed_sums);
    QlxStatus status = QLX_SS_OK;
    data_.patterns.for_each([&](const SplitPattern& split) {
      if (status) return;
      split.align(theta);
      if (!split.missing.empty()) status = impute_pattern(split, theta, imputed);
    });
    completed_.statistics_to_parameters(data_.values.n);
    return status;
  }

 private:
  static constexpr i64 kBlockRoom = 0x40000;
  static constexpr i64 kMostWithoutBlas = 20;  // variables

  // A block has a column for each of the m missing variables, and then for each of the o observed.
  QlxStatus impute_pattern(const SplitPattern& split, const Bordered<T>& theta, T* imputed) {
    const i64 m = std::ssize(split.missing), o = p_ - m;
    for (i64 k = 0; k < m; ++k) {
      for (i64 l = 0; l < m; ++l) factor_[k * m + l] = theta(split.missing[k], split.missing[l]);
      for (i64 j = 0; j < o; ++j)
        coefficients_[k * o + j] = theta(split.missing[k], split.observed[j]);
    }
    if (lapack::potrf('U', m, factor_.get(), m) != 0)
      return QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE;

    bool drawn = true;
    split.for_each_block(block_length_, [&](Members members) {
      drawn = drawn && source_.draw_vectors(std::ssize(members), m, zeros_.get(), factor_.get(),
                                            noise_.get());
      if (!drawn) return;
      const Columns<T> y = {block_.get(), members};
      regress(split, theta, y);
      complete(split, y, imputed);
      add_cross_products(split, y);
      add_own_products(split, y);
    });
    return drawn ? QLX_SS_OK : QLX_SS_IMPUTATION_DRAW_FAILED;
  }

  // Fills a block with the conditional means and the observed values.
  void regress(const SplitPattern& split, const Bordered<T>& theta, Columns<T> y) const {
    const i64 m = std::ssize(split.missing), o = p_ - m, length = y.length();
    for (i64 j = 0; j < o; ++j) y.gather(m + j, data_, split.observed[j]);
    if (m > kMostWithoutBlas && o > kMostWithoutBlas) {
      for (i64 k = 0; k < m; ++k) y.fill(k, theta(kConstant, split.missing[k]));
      return blas::gemm<T>('N', 'N', length, m, o, 1, y[m], length, coefficients_.get(), o, 1, y[0],
                           length);
    }
    for (i64 k = 0; k < m; ++k) {
      y.fill(k, 0);
      for (i64 j = 0; j < o; ++j) add_multiple(y[k], y[m + j], coefficients_[k * o + j], length);
      const T intercept = theta(kConstant, split.missing[k]);
      for (i64 t = 0; t < length; ++t) y[k][t] += intercept;
    }
  }

  // Adds the noise to the conditional means, and delivers the results.
  void complete(const SplitPattern& split, Columns<T> y, T* imputed) {
    const i64 m = std::ssize(split.missing);
    for (i64 k = 0; k < m; ++k) {
      for (i64 t = 0; t < y.length(); ++t) {
        const auto [index, offset] = y.members[t];
        const T value = data_.from_origin(split.missing[k], y[k][t] += noise_[t * m + k]);
        data_.values(index, split.missing[k]) = value;
        if (imputed) imputed[offset + k] = value;
      }
      completed_.add(split.missing[k], kConstant, sum_of_values(y[k], y.length()));
    }
  }

  // Room for m · max(m, o) products from BLAS: what the m · o coefficients leave of p².
  T* products(i64 m) const { return &coefficients_[m * (p_ - m)]; }

  void add_cross_products(const SplitPattern& split, Columns<T> y) {
    const i64 m = std::ssize(split.missing), o = p_ - m, length = y.length();
    const bool by_blas = p_ > kMostWithoutBlas && is_about_half(m, p_);
    if (by_blas)
      blas::gemm<T>('T', 'N', m, o, length, 1, y[0], length, y[m], length, 0, products(m), m);
    for (i64 k = 0; k < m; ++k) {
      for (i64 j = 0; j < o; ++j) {
        completed_.add(split.missing[k], split.observed[j],
                       by_blas ? products(m)[j * m + k] : dot_product(y[k], y[m + j], length));
      }
    }
  }

  void add_own_products(const SplitPattern& split, Columns<T> y) {
    const i64 m = std::ssize(split.missing), length = y.length();
    const bool by_blas = p_ > kMostWithoutBlas && m > p_ / 2;
    if (by_blas) blas::syrk<T>('U', 'T', m, length, 1, y[0], length, 0, products(m), m);
    for (i64 k = 0; k < m; ++k) {
      for (i64 l = 0; l <= k; ++l) {
        completed_.add(split.missing[k], split.missing[l],
                       by_blas ? products(m)[k * m + l] : dot_product(y[k], y[l], length));
      }
    }
  }

  IncompleteData<T>& data_;
  NormalSource& source_;
  i64 p_, block_length_;
  Bordered<T> completed_;
  Scratch<T> factor_;        // of a pattern's conditional covariance, by Cholesky
  Scratch<T> coefficients_;  // of its regression: a row for each missing variable
  Scratch<T> zeros_, block_, noise_;
};

}  // namespace zeb::stats
