// Symmetric matrices in extended precision, and normal data, for the covariance tests.
#pragma once

#include "stats/fixture.h"

namespace zeb::test {

inline constexpr i64 kFull = QLX_SS_MATRIX_FULL, kLower = QLX_SS_MATRIX_LOWER_PACKED,
                     kUpper = QLX_SS_MATRIX_UPPER_PACKED;
inline constexpr i64 kForms[] = {kFull, kLower, kUpper};

template <class T>
inline constexpr double kEpsilon = std::numeric_limits<T>::epsilon();

using Vector = std::vector<Float80>;

struct Matrix {
  static Matrix of(i64 p, auto element) {
    Matrix matrix = {p, {}};
    for (i64 k = 0; k < p * p; ++k) matrix.cells.push_back(element(k / p, k % p));
    return matrix;
  }

  Float80 operator()(i64 i, i64 j) const { return cells[i * p + j]; }

  template <class T = Float80>
  std::vector<T> stored(i64 form) const {
    std::vector<T> values;
    for (i64 i = 0; i < p; ++i) {
      for (i64 j = form == kUpper ? i : 0; j < (form == kLower ? i + 1 : p); ++j)
        values.push_back(T((*this)(i, j)));
    }
    return values;
  }

  // As a covariance: what is left of it once variable k is known.
  Matrix given(i64 k) const {
    const Matrix& a = *this;
    return of(p, [&](i64 i, i64 j) { return a(i, j) - a(i, k) * a(k, j) / a(k, k); });
  }

  i64 p;
  Vector cells;
};

// A normal distribution, from which variables can be taken as known one by one.
struct Normal {
  // Means 0, 1, 2, 0, ..., deviations 1, 2, 1, ... and correlations 0.6^|i - j|.
  static Normal example(i64 p) {
    Vector mean;
    for (i64 j = 0; j < p; ++j) mean.push_back(j % 3);
    return {mean, Matrix::of(p, [](i64 i, i64 j) {
              return (1 + i % 2) * (1 + j % 2) * std::pow(0.6L, std::abs(i - j));
            })};
  }

  // Returns how many standard deviations the value lay from what was expected.
  Float80 observe(i64 k, Float80 value) {
    const Float80 deviation = value - mean[k], variance = covariance(k, k);
    for (i64 j = 0; j < covariance.p; ++j) mean[j] += covariance(j, k) / variance * deviation;
    covariance = covariance.given(k);
    return deviation / std::sqrt(variance);
  }

  Vector mean;
  Matrix covariance;
};

// From Normal::example(p).
template <class T>
Sample<T> normal_sample(i64 p, i64 n) {
  std::mt19937 engine(p + n);
  std::normal_distribution<double> normal;
  Sample<T> sample = {p, n, {}, {}};
  for (i64 i = 0; i < n; ++i) {
    double z = 0;
    for (i64 j = 0; j < p; ++j) {
      z = j == 0 ? normal(engine) : 0.6 * z + 0.8 * normal(engine);
      sample.cells.push_back(T(j % 3 + (1 + j % 2) * z));
    }
  }
  return sample;
}

// Of the observations with weight(i), in two passes.
struct Moments {
  template <class T>
  Moments(const Sample<T>& x, auto weight) : mean(x.p) {
    Vector w;
    for (i64 i = 0; i < x.n; ++i) w.push_back(weight(i));
    const auto weighted_sum = [&](auto term) {
      Float80 sum = 0;
      for (i64 i = 0; i < x.n; ++i) sum += w[i] * term(i);
      return sum;
    };
    total = weighted_sum([](i64) { return 1; });
    degrees_of_freedom = total - weighted_sum([&](i64 i) { return w[i]; }) / total;
    for (i64 j = 0; j < x.p; ++j) mean[j] = weighted_sum([&](i64 i) { return x(i, j); }) / total;
    scatter = Matrix::of(x.p, [&](i64 j, i64 k) {
      return weighted_sum([&](i64 i) { return (x(i, j) - mean[j]) * (x(i, k) - mean[k]); });
    });
  }

  Matrix scatter_over(Float80 divisor) const {
    return Matrix::of(scatter.p, [&](i64 j, i64 k) { return scatter(j, k) / divisor; });
  }

  Float80 total, degrees_of_freedom;
  Vector mean;
  Matrix scatter;
};

// Compares as many values as are expected, from `first` on.
void expect_near(const auto& actual, const auto& expected, double tolerance, size_t first = 0) {
  ASSERT_LE(first + expected.size(), actual.size());
  for (size_t k = 0; k < expected.size(); ++k)
    ASSERT_NEAR(actual[first + k], expected[k], tolerance) << "at " << first + k;
}

}  // namespace zeb::test
