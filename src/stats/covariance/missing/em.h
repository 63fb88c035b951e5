// The maximum-likelihood mean and covariance of incomplete normal data, by the EM algorithm. Each
// iteration adds to the statistics of the observed values what the missing ones are expected to add
// under the current parameters, and takes the parameters of the result.
#pragma once

#include "platform/blas.h"
#include "stats/arrays.h"
#include "stats/covariance/missing/incomplete_data.h"

namespace zeb::stats {

template <class T>
class ExpectationMaximization {
 public:
  explicit ExpectationMaximization(IncompleteData<T>& data)
      : data_(data),
        p_(data.values.p),
        n_(data.values.n),
        sums_(p_),
        previous_(p_),
        known_(block_size()),
        expected_(block_size()) {}

  // Fills the data's observed sums, and improves `theta` until no element changes by `tolerance`.
  QlxStatus run(Bordered<T>& theta, i64 most_iterations, T tolerance) {
    if (!sums_.ready() || !previous_.ready() || !known_ || !expected_) return QLX_SS_NO_MEMORY;
    sum_observed();
    for (i64 iteration = 0; iteration < most_iterations; ++iteration) {
      sums_.assign(data_.observed_sums);
      previous_.assign(theta);
      data_.patterns.for_each([&](const SplitPattern& split) {
        split.align(theta);
        if (!split.missing.empty()) SSMissingPrepare(split, theta);
      });
      theta.assign(sums_);
      theta.statistics_to_parameters(n_);
      if (largest_change(theta) < tolerance) break;
    }
    return QLX_SS_OK;
  }

 private:
  static constexpr i64 kBlockRoom = 0x20000;
  static constexpr i64 kMostWithoutBlas = 10;  // variables

  i64 block_size() const { return std::min(std::max(p_ + 1, kBlockRoom), (p_ + 1) * n_); }

  void sum_observed() {
    Bordered<T>& sums = data_.observed_sums;
    sums.clear();
    data_.patterns.for_each([&](const SplitPattern& split) {
      sums(kConstant, kConstant) += T(split.pattern.count);
      split.for_each_block(block_length(kBlockRoom, p_, n_), [&](Members members) {
        const Columns<T> x = {known_.get(), members};
        for (const i64 v : split.observed) {
          x.gather(v, data_, v);
          sums.add(v, kConstant, sum_of_values(x[v], x.length()));
          for (const i64 w : split.observed) {
            if (w <= v) sums.add(v, w, dot_product(x[v], x[w], x.length()));
          }
        }
      });
    });
  }

  // Adds what is expected of a pattern's missing values, under parameters aligned with it. The
  // terms go to the rows of the missing variables, and among those to the upper triangle.
  void SSMissingPrepare(const SplitPattern& split, const Bordered<T>& theta) {
    for (const i64 u : split.missing) {
      for (const i64 w : split.missing) sums_(u, w) += theta(u, w) * T(split.pattern.count);
    }
    split.for_each_block(block_length(kBlockRoom, p_ + 1, n_), [&](Members members) {
      // Column -1 is that of the constant.
      const Columns<T> known = {known_.get() + members.size(), members};
      const Columns<T> expected = {expected_.get() + members.size(), members};
      regress(split, theta, known, expected);
      add_cross_products(split, known, expected);
      add_own_products(split, expected);
    });
    for (const i64 u : split.missing) {
      for (i64 v = kConstant; v < p_; ++v) {
        if (v == kConstant || v > u || split.pattern.observes(v)) sums_(v, u) = sums_(u, v);
      }
    }
  }

  // `known` gets the constant and the observed values, and `expected` the conditional means of the
  // missing ones. Their other columns are zero, so that BLAS can take them whole.
  void regress(const SplitPattern& split, const Bordered<T>& theta, Columns<T> known,
               Columns<T> expected) const {
    const i64 length = known.length();
    known.fill(kConstant, 1);
    for (const i64 u : split.missing) known.fill(u, 0);
    for (const i64 v : split.observed) known.gather(v, data_, v);
    std::fill_n(expected[kConstant], (p_ + 1) * length, T{0});
    for (const i64 u : split.missing) {
      expected.fill(u, theta(u, kConstant));
      for (const i64 v : split.observed) add_multiple(expected[u], known[v], theta(u, v), length);
    }
  }

  void add_cross_products(const SplitPattern& split, Columns<T> known, Columns<T> expected) {
    const i64 length = known.length(), order = p_ + 1;
    if (p_ > kMostWithoutBlas && is_about_half(std::ssize(split.missing), p_)) {
      return blas::gemm<T>('T', 'N', order, order, length, 1, known[kConstant], length,
                           expected[kConstant], length, 1, sums_.cells(), order);
    }
    for (const i64 u : split.missing) {
      sums_(u, kConstant) += sum_of_values(expected[u], length);
      for (const i64 v : split.observed) sums_(u, v) += dot_product(expected[u], known[v], length);
    }
  }

  void add_own_products(const SplitPattern& split, Columns<T> expected) {
    const i64 length = expected.length(), order = p_ + 1;
    if (p_ > kMostWithoutBlas && std::ssize(split.missing) > p_ / 2) {
      return blas::syrk<T>('L', 'T', order, length, 1, expected[kConstant], length, 1,
                           sums_.cells(), order);
    }
    for (const i64 u : split.missing) {
      for (const i64 w : split.missing) {
        if (w >= u) sums_(u, w) += dot_product(expected[u], expected[w], length);
      }
    }
  }

  // The corner does not count, and nor does a NaN.
  T largest_change(const Bordered<T>& theta) const {
    T largest = 0;
    for (i64 i = 1; i < theta.size(); ++i)
      largest = std::max(largest, abs(theta.cells()[i] - previous_.cells()[i]));
    return largest;
  }

  IncompleteData<T>& data_;
  i64 p_, n_;
  Bordered<T> sums_, previous_;
  Scratch<T> known_, expected_;  // a block each
};

}  // namespace zeb::stats
