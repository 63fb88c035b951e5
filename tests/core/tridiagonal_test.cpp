// The tridiagonal solvers, on systems built from known solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zeb/core.h"

namespace {

// The three diagonals of a tridiagonal matrix, with the precision and its core routines as
// template arguments, so that one test body serves float and double. `solve` needs the factors
// that `factor` leaves in the same vectors.
template <class T, auto kFactor, auto kSolve, auto kFactorAndSolve>
struct Matrix {
  using Element = T;
  std::vector<T> lower, diagonal, upper;

  int64_t factor() {
    // 99 is a result that no test expects, so a routine that leaves `info` unwritten fails its
    // check.
    int64_t n = diagonal.size(), info = 99;
    kFactor(&n, lower.data(), diagonal.data(), upper.data(), &info);
    return info;
  }

  int64_t solve(std::vector<T>& b, int64_t columns, const char* trans = "N") const {
    // The leading dimension follows from the size of `b`, which must hold `columns` columns of
    // equal length, padding included.
    int64_t n = diagonal.size(), ldb = b.size() / columns, info = 99;
    kSolve(trans, &n, &columns, lower.data(), diagonal.data(), upper.data(), b.data(), &ldb, &info);
    return info;
  }

  // Works on the matrix's own vectors, so a caller that still needs the matrix passes a copy.
  int64_t factor_and_solve(std::vector<T>& b, int64_t columns) {
    int64_t n = diagonal.size(), ldb = b.size() / columns, info = 99;
    kFactorAndSolve(&n, &columns, lower.data(), diagonal.data(), upper.data(), b.data(), &ldb,
                    &info);
    return info;
  }
};

template <class M>
class Tridiagonal : public testing::Test {};
using Precisions = testing::Types<Matrix<float, sdttrfb_4dfl, sdttrsb_4dfl, sdtsvb_4dfl>,
                                  Matrix<double, ddttrfb_4dfl, ddttrsb_4dfl, ddtsvb_4dfl>>;
TYPED_TEST_SUITE(Tridiagonal, Precisions);

TYPED_TEST(Tridiagonal, RecoversKnownSolutionsAndLeavesThePaddingAlone) {
  using T = typename TypeParam::Element;
  constexpr int kColumns = 3;
  for (const int n : {1, 2, 3, 50}) {
    TypeParam a;
    for (int i = 0; i < n; ++i) a.diagonal.push_back(9 + i % 4);
    // Row sums off the diagonal reach at most 4 + 2 = 6, below the least diagonal value 9, so
    // elimination needs no row exchange.
    for (int i = 1; i < n; ++i) a.lower.push_back(i % 3 - 4), a.upper.push_back(i % 2 + 1);

    // One row more than the matrix has: the last cell of each column keeps its value from
    // `expected`, and the final loop checks it too.
    const int ldb = n + 1;
    std::vector<T> expected(kColumns * ldb);
    // The cast comes before the subtraction, since 0 - 3 would wrap in `size_t`. The values run
    // from -3 to 3.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = T(i * 5 % 7) - 3;
    std::vector<T> b = expected;
    for (int c = 0; c < kColumns; ++c) {
      const T* x = &expected[c * ldb];
      for (int i = 0; i < n; ++i) {
        // Small whole numbers, so the right-hand side is exact in float as well.
        b[c * ldb + i] = a.diagonal[i] * x[i] + (i > 0 ? a.lower[i - 1] * x[i - 1] : 0) +
                         (i < n - 1 ? a.upper[i] * x[i + 1] : 0);
      }
    }

    std::vector<T> in_one_call = b;
    EXPECT_EQ(TypeParam(a).factor_and_solve(in_one_call, kColumns), 0);
    EXPECT_EQ(a.factor(), 0);
    EXPECT_EQ(a.solve(b, kColumns), 0);
    // Exact equality: one call must round just as the two separate steps do.
    EXPECT_EQ(b, in_one_call);
    for (size_t i = 0; i < b.size(); ++i) {
      EXPECT_NEAR(b[i], expected[i], 8 * std::numeric_limits<T>::epsilon()) << n << ", " << i;
    }
  }
}

TYPED_TEST(Tridiagonal, ReportsTheFirstZeroPivot) {
  EXPECT_EQ((TypeParam{{}, {0}, {}}.factor()), 1);
  EXPECT_EQ((TypeParam{{1}, {0, 1}, {1}}.factor()), 1);  // regular, but only with an exchange
  // The second pivot is 2 - 1 / 2 * 4 = 0, so 2 is expected, counted from 1.
  EXPECT_EQ((TypeParam{{1, 1}, {2, 2, 0}, {4, 1}}.factor()), 2);
  std::vector<typename TypeParam::Element> b = {1, 1};
  EXPECT_EQ((TypeParam{{1}, {2, 2}, {4}}.factor_and_solve(b, 1)), 2);
}

TYPED_TEST(Tridiagonal, PassesNaNThroughAndRefusesToTranspose) {
  std::vector<typename TypeParam::Element> b = {1, 1};
  TypeParam a{{1}, {NAN, INFINITY}, {1}};
  // A NaN pivot does not equal 0, so it is no zero pivot to report.
  EXPECT_EQ(a.factor_and_solve(b, 1), 0);
  EXPECT_TRUE(std::isnan(b[0]) && std::isnan(b[1]));
  // Minus the position of the refused argument, `trans`, as in LAPACK.
  EXPECT_EQ(a.solve(b, 1, "T"), -1);
}

}  // namespace
