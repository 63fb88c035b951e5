// The BLAS and LAPACK exports, called through the module's wrappers, against plain products.
#include "platform/blas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace zeb {
namespace {

// Stored by columns with a spare row, so that a leading dimension mistaken for a size shows.
template <class T>
struct Matrix {
  // Seed 0 leaves every cell 0. Another seed fills all cells, the spare row's too, with whole
  // numbers from -3 to 3: seed 1 begins -2, 0, -3. The remainder is unsigned, so it is made an int
  // before the 3 is taken off.
  Matrix(i64 rows, i64 columns, int seed = 0)
      : rows(rows), columns(columns), ld(rows + 1), cells(ld * columns) {
    for (size_t i = 0; seed && i < cells.size(); ++i)
      cells[i] = int((i * i + seed * i + seed) % 7) - 3;
  }

  T& operator()(i64 i, i64 j) { return cells[i + j * ld]; }
  T operator()(i64 i, i64 j) const { return cells[i + j * ld]; }
  T* data() { return cells.data(); }

  template <class Entry>
  static Matrix of(i64 rows, i64 columns, Entry entry) {
    Matrix made(rows, columns);
    for (i64 j = 0; j < columns; ++j)
      for (i64 i = 0; i < rows; ++i) made(i, j) = entry(i, j);
    return made;
  }
  static Matrix identity(i64 n) {
    return of(n, n, [](i64 i, i64 j) { return i == j; });
  }

  Matrix transposed() const {
    return of(columns, rows, [&](i64 i, i64 j) { return (*this)(j, i); });
  }
  Matrix upper() const {
    return of(rows, columns, [&](i64 i, i64 j) { return i <= j ? (*this)(i, j) : 0; });
  }
  Matrix lower() const { return transposed().upper().transposed(); }
  // Reads nothing below the diagonal: entry (2, 0) comes from (0, 2). A result of which only the
  // upper triangle is defined can so be used as a whole symmetric matrix.
  Matrix upper_mirrored() const {
    return of(rows, columns, [&](i64 i, i64 j) { return (*this)(std::min(i, j), std::max(i, j)); });
  }
  // The columns follow one another, each from its diagonal entry down and without the spare row:
  // order 3 gives (0,0), (1,0), (2,0), (1,1), (2,1), (2,2).
  std::vector<T> packed_lower() const {
    std::vector<T> packed;
    for (i64 j = 0; j < columns; ++j)
      for (i64 i = j; i < rows; ++i) packed.push_back((*this)(i, j));
    return packed;
  }

  friend Matrix operator*(T scale, const Matrix& a) {
    return of(a.rows, a.columns, [&](i64 i, i64 j) { return scale * a(i, j); });
  }
  friend Matrix operator+(const Matrix& a, const Matrix& b) {
    return of(a.rows, a.columns, [&](i64 i, i64 j) { return a(i, j) + b(i, j); });
  }
  friend Matrix operator*(const Matrix& a, const Matrix& b) {
    return of(a.rows, b.columns, [&](i64 i, i64 j) {
      T sum = 0;
      for (i64 k = 0; k < a.columns; ++k) sum += a(i, k) * b(k, j);
      return sum;
    });
  }

  // Members are initialised in this order, and cells takes its size from ld, so ld has to stay
  // ahead of it.
  i64 rows, columns, ld;
  std::vector<T> cells;
};

// The tolerance is absolute, about 1.2e-4 for float and 2.2e-13 for double, so it suits small
// entries only. The spare row is not compared.
template <class T>
void expect_near(const Matrix<T>& got, const Matrix<T>& want) {
  const double tolerance = 1000 * std::numeric_limits<T>::epsilon();
  for (i64 j = 0; j < want.columns; ++j)
    for (i64 i = 0; i < want.rows; ++i)
      EXPECT_NEAR(got(i, j), want(i, j), tolerance) << i << ", " << j;
}

// The product a·aᵀ has no negative eigenvalue, so 5 more on the diagonal puts each of them at 5 or
// above, well away from a singular matrix.
template <class T>
Matrix<T> positive_definite(i64 n) {
  const Matrix<T> a(n, n, 2);
  return a * a.transposed() + T(5) * Matrix<T>::identity(n);
}

template <class T>
class LinearAlgebra : public testing::Test {};
using Reals = testing::Types<float, double>;
TYPED_TEST_SUITE(LinearAlgebra, Reals);

TYPED_TEST(LinearAlgebra, SymmetricUpdatesTouchOneTriangle) {
  using T = TypeParam;
  Matrix<T> a(4, 3, 1), row(1, 3, 2), start(3, 3, 3);
  for (const auto syr : {blas::syr<T>, blas::xsyr<T>}) {
    auto c = start;
    // The entries of a one-row matrix lie ld = 2 cells apart, so its ld serves as the vector's
    // stride.
    syr('u', 3, 2, row.data(), row.ld, c.data(), c.ld);
    // Below the diagonal start alone is expected, so a write to the other triangle fails here.
    expect_near(c, start + (T(2) * row.transposed() * row).upper());
  }
  for (const auto syrk : {blas::syrk<T>, blas::xsyrk<T>}) {
    auto c = start;
    syrk('L', 't', 3, 4, 2, a.data(), a.ld, 3, c.data(), c.ld);
    // With a beta of 3 the lower triangle becomes 2·aᵀa + 3·start: start counts once outside
    // lower() and twice inside it.
    expect_near(c, start + (T(2) * (a.transposed() * a + start)).lower());
  }
}

TYPED_TEST(LinearAlgebra, GeneralAndSymmetricProducts) {
  using T = TypeParam;
  Matrix<T> a(4, 3, 1), b(4, 2, 2), start(3, 2, 3);
  for (const auto gemm : {blas::gemm<T>, blas::xgemm<T>}) {
    auto c = start;
    gemm('t', 'N', 3, 2, 4, 2, a.data(), a.ld, b.data(), b.ld, -1, c.data(), c.ld);
    expect_near(c, T(2) * a.transposed() * b + T(-1) * start);
  }

  Matrix<T> square(4, 4, 4), product(4, 2, 5);
  // The second 'L' picks the lower triangle, which the transposition below brings to where
  // upper_mirrored reads. As square is not symmetric, use of its upper triangle would show. With a
  // beta of 0 the old entries of product must not count.
  blas::xsymm<T>('L', 'L', 4, 2, 2, square.data(), square.ld, b.data(), b.ld, 0, product.data(),
                 product.ld);
  expect_near(product, T(2) * square.transposed().upper_mirrored() * b);

  Matrix<T> x(1, 3, 2), y(4, 1, 3);
  // Worked out before the call, which overwrites y.
  const auto want = T(2) * a * x.transposed() + T(3) * y;
  blas::gemv<T>('N', 4, 3, 2, a.data(), a.ld, x.data(), x.ld, 3, y.data(), 1);
  expect_near(y, want);
}

TYPED_TEST(LinearAlgebra, TriangularProducts) {
  using T = TypeParam;
  Matrix<T> a(3, 3, 1), wide(3, 5, 2), tall(5, 3, 3);
  auto b = tall;
  // The product replaces b, so each call starts from a fresh copy. The full a is passed, and its
  // entries below the diagonal must have no effect.
  blas::trmm<T>('R', 'U', 'N', 'N', 5, 3, 2, a.data(), a.ld, b.data(), b.ld);
  expect_near(b, T(2) * tall * a.upper());
  for (const auto trmm : {blas::small_trmm<T>, blas::large_trmm<T>}) {
    b = wide;
    trmm('L', 'U', 'T', 'N', 3, 5, 2, a.data(), a.ld, b.data(), b.ld);
    expect_near(b, T(2) * a.upper().transposed() * wide);
  }
  b = wide;
  blas::packed_trmm<T>('l', 'l', 'n', 'n', 3, 5, 2, a.packed_lower().data(), b.data(), b.ld);
  expect_near(b, T(2) * a.lower() * wide);
}

TYPED_TEST(LinearAlgebra, FactorsAndInverses) {
  using T = TypeParam;
  const auto s = positive_definite<T>(4), identity = Matrix<T>::identity(4);
  auto factor = s;
  ASSERT_EQ(lapack::potrf('u', 4, factor.data(), factor.ld), 0);
  // potrf leaves the entries of s below the diagonal, so upper() drops them before the product is
  // formed.
  expect_near(factor.upper().transposed() * factor.upper(), s);

  auto inverse = factor;
  ASSERT_EQ(lapack::trtri('U', 'N', 4, inverse.data(), inverse.ld), 0);
  expect_near(inverse.upper() * factor.upper(), identity);
  // trtri has overwritten its copy, and potri needs the factor, not s itself.
  inverse = factor;
  ASSERT_EQ(lapack::potri('u', 4, inverse.data(), inverse.ld), 0);
  expect_near(inverse.upper_mirrored() * s, identity);

  auto singular = identity;
  singular(2, 2) = 0;
  // Both routines report the place of the failing diagonal entry counted from 1, so index 2 gives
  // 3.
  EXPECT_EQ(lapack::trtri('U', 'N', 4, singular.data(), singular.ld), 3);
  EXPECT_EQ(lapack::potrf('L', 4, singular.data(), singular.ld), 3);

  // A NaN pivot is not positive, whether it was given or comes of a NaN above it.
  for (const auto& [i, j, info] : {std::tuple{2, 2, 3}, {0, 1, 2}, {1, 3, 4}}) {
    // A NaN at (0, 1) leaves the first pivot at 1 but makes the second 1 - NaN², hence info 2; one
    // at (1, 3) first reaches the fourth pivot.
    auto undefined = identity;
    undefined(i, j) = std::numeric_limits<T>::quiet_NaN();
    EXPECT_EQ(lapack::potrf('U', 4, undefined.data(), undefined.ld), info) << i << ", " << j;
    // This moves the NaN below the diagonal, (0, 1) to (1, 0), into the triangle that 'L' reads.
    undefined = undefined.transposed();
    EXPECT_EQ(lapack::potrf('L', 4, undefined.data(), undefined.ld), info) << i << ", " << j;
  }
}

TYPED_TEST(LinearAlgebra, EigenvaluesAscendAndVectorsDiagonalise) {
  using T = TypeParam;
  // The sizes are the least that spevd accepts when it also computes vectors, 41 and 23 for order
  // 4; syev needs less and shares the space.
  constexpr i64 n = 4, kWork = n * n + 6 * n + 1, kIntegerWork = 5 * n + 3;
  const auto s = positive_definite<T>(n);
  T w[n], work[kWork];
  i64 iwork[kIntegerWork];
  // An eigenvector's sign is arbitrary, so the vectors are judged by their products: zᵀz must be
  // the identity and zᵀsz the diagonal of w, which each solver fills anew.
  const auto check = [&](const Matrix<T>& z) {
    EXPECT_TRUE(std::is_sorted(w, w + n));
    expect_near(z.transposed() * z, Matrix<T>::identity(n));
    expect_near(z.transposed() * s * z,
                Matrix<T>::of(n, n, [&](i64 i, i64 j) { return i == j ? w[i] : 0; }));
  };

  // syev takes its matrix and returns the vectors in the same cells; the zeros below the diagonal
  // would spoil the result if it read them.
  auto z = s.upper();
  ASSERT_EQ(lapack::syev('V', 'U', n, z.data(), z.ld, w, work, kWork), 0);
  check(z);
  // Cleared, so that the vectors of syev cannot pass for those of spevd.
  z = Matrix<T>(n, n);
  ASSERT_EQ(lapack::spevd('V', 'L', n, s.packed_lower().data(), w, z.data(), z.ld, work, kWork,
                          iwork, kIntegerWork),
            0);
  check(z);
}

}  // namespace
}  // namespace zeb
