/*
 * Tests two operations on column-major covariance matrices, each in double and float through one
 * shared template: the rank test, which may raise the diagonal, and the inversion of a lower
 * triangle. Besides results and statuses, the tests pin down which elements a call must leave
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/allocations.h"
#include "zeb/numeric.h"

namespace {

template <class T>
void expect_rank_repairs(auto test_rank) {
  constexpr T kTiny = 1000 * std::numeric_limits<T>::denorm_min();
  // The raised cases expect a hundredth of the largest eigenvalue on the diagonal: eigenvalues 2
  // and 0 give 1 + 0.02, and 50 gives 0 + 0.5.
  const struct {
    int n;
    std::vector<T> matrix;
    int status;
    T first_variance;
  } cases[] = {
      {1, {2}, 0, 2},
      {1, {0}, 0, kTiny},
      {1, {-1}, QLX_COV_SINGULAR, -1},
      {2, {1, 1, 1, 1}, 0, T(1.02)},
      {2, {0, 0, 0, 0}, QLX_COV_SINGULAR, 0},
      {3, {4, 1, 2, 1, 3, 1, 2, 1, 5}, 0, 4},
      {3, {0, 0, 0, 0, 0, 0, 0, 0, 50}, 0, 0.5},  // the second eigenvalue is zero too
  };
  for (const auto& [n, matrix, status, first_variance] : cases) {
    std::vector<T> a = matrix;
    EXPECT_EQ(test_rank(n, a.data()), status);
    // One lift applies to the whole diagonal. It is 0 in the singular cases, which must come back
    // unchanged.
    const T lift = first_variance - matrix[0];
    for (int j = 0; j < n; ++j) {
      const T variance = matrix[j * (n + 1)] + lift;
      EXPECT_NEAR(a[j * (n + 1)], variance, 1e-6 * std::abs(variance));
      for (int i = j + 1; i < n; ++i) EXPECT_EQ(a[i + j * n], matrix[i + j * n]);
    }
  }
  zeb::test::expect_clean_allocation_failures(QLX_COV_NO_MEMORY, [&] {
    T identity[] = {1, 0, 0, 1};
    return test_rank(2, identity);
  });
}

TEST(Covariance, RankTestLiftsOnlyANearlySingularDiagonal) {
  expect_rank_repairs<double>(__qlxdTestCovRank);
  expect_rank_repairs<float>(__qlxsTestCovRank);
}

template <class T>
void expect_inverses(auto invert) {
  constexpr T kUnused = -99;
  // A Hilbert matrix plus 1, 2, 3 and so on along the diagonal, which keeps it symmetric and
  // positive definite.
  auto entry = [](int i, int j) { return T(1) / (1 + i + j) + (i == j ? 1 + i : 0); };
  for (int n = 1; n <= 5; ++n) {
    std::vector<T> a(n * n);
    // Element k is row k % n of column k / n. The strict upper triangle gets a marker, which must
    // survive the inversion.
    for (int k = 0; k < n * n; ++k) a[k] = k % n >= k / n ? entry(k % n, k / n) : kUnused;
    ASSERT_EQ(invert(n, a.data()), 0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double product = 0;
        // The inverse is stored in the lower triangle only, so the larger index is taken as the
        // row.
        for (int k = 0; k < n; ++k) product += entry(i, k) * a[std::max(k, j) + std::min(k, j) * n];
        EXPECT_NEAR(product, i == j, 8 * std::numeric_limits<T>::epsilon());
        EXPECT_TRUE(i >= j || a[i + j * n] == kUnused);
      }
    }

    const std::vector<T> singular(n * n, n == 1 ? 0 : 1);
    a = singular;
    EXPECT_EQ(invert(n, a.data()), QLX_COV_NOT_POSITIVE_DEFINITE);
    // A refused matrix must be intact up to order 3; for larger orders its contents are left open.
    EXPECT_TRUE(n > 3 || a == singular);
  }
}

TEST(Covariance, InvertsTheLowerTriangleOrRefuses) {
  expect_inverses<double>(__qlxdInvCov);
  expect_inverses<float>(__qlxsInvCov);
}

}  // namespace
