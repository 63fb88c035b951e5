// Symmetric matrices of the variables with a border for the constant 1, and the sweep operator.
//
// As statistics, such a matrix holds the count, the sums and the sums of products. As parameters it
// holds -1, the means and the covariances. Once parameters are swept on some variables, the row of
// each other variable holds its regression on those, and its covariances given those.
#pragma once

#include <algorithm>
#include <functional>

#include "platform/memory.h"
#include "stats/symmetric.h"

namespace zeb::stats {

// The border counts as the variable before the first.
inline constexpr i64 kConstant = -1;

// Stored by rows, with both triangles.
template <class T>
class Bordered {
 public:
  explicit Bordered(i64 p) : p_(p), cells_(size()) {}

  // False if memory ran short.
  bool ready() const { return bool(cells_); }

  i64 p() const { return p_; }
  i64 size() const { return (p_ + 1) * (p_ + 1); }
  T* cells() const { return cells_.get(); }

  T& operator()(i64 u, i64 v) const { return cells_[(u + 1) * (p_ + 1) + v + 1]; }
  void set(i64 u, i64 v, T value) { (*this)(u, v) = (*this)(v, u) = value; }
  void add(i64 u, i64 v, T term) { set(u, v, (*this)(u, v) + term); }

  void clear() { std::fill_n(cells(), size(), T{0}); }
  void assign(const Bordered& other) { std::copy_n(other.cells(), size(), cells()); }

  void sweep(i64 k) { SSMissingSweep(k, -1); }
  void reverse_sweep(i64 k) { SSMissingSweep(k, 1); }

  // From the statistics of n observations to their means and their covariances, of divisor n.
  void statistics_to_parameters(i64 n) {
    const T inverse = 1 / T(n);
    for (i64 i = 0; i < size(); ++i) cells_[i] *= inverse;
    sweep(kConstant);
  }

  void set_parameters(const T* mean, const auto& covariance) {
    set(kConstant, kConstant, -1);
    for (i64 u = 0; u < p_; ++u) {
      set(u, kConstant, mean[u]);
      for (i64 v = 0; v <= u; ++v) set(u, v, covariance(u, v));
    }
  }

  // Parameters from and to an estimate of the caller's: the means, then the packed covariances.
  void load(const T* estimate) {
    set_parameters(estimate, SymmetricMatrix<const T>{estimate + p_, p_, MatrixForm::kUpperPacked});
  }

  void store(T* estimate) const {
    std::copy_n(&(*this)(kConstant, 0), p_, estimate);
    SymmetricMatrix<T>{estimate + p_, p_, MatrixForm::kUpperPacked}.fill(std::cref(*this));
  }

 private:
  // With pivot d: it becomes -1/d, the rest of its row and column are divided by -direction · d,
  // and every other a(u, v) loses a(u, k) a(k, v) / d.
  void SSMissingSweep(i64 k, T direction) {
    Bordered& a = *this;
    const T new_pivot = -1 / a(k, k), factor = direction * new_pivot, pivot = -direction / factor;
    for (i64 v = kConstant; v < p_; ++v) set(k, v, a(k, v) * factor);
    for (i64 u = kConstant; u < p_; ++u) {
      if (u == k) continue;
      const T weighted = pivot * a(k, u);
      for (i64 v = kConstant; v <= u; ++v) {
        if (v != k) set(u, v, a(u, v) - a(k, v) * weighted);
      }
    }
    a(k, k) = new_pivot;
  }

  i64 p_;
  Scratch<T> cells_;
};

}  // namespace zeb::stats
