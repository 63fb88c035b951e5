// The routines of blas.h as plain loops, for targets without OpenBLAS. They aim at being right, not
// fast, and trust their arguments.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "blas.h"

namespace zeb::core {
namespace {

using Size = int64_t;

bool is(char flag, char letter) { return std::toupper(flag) == letter; }

// A matrix with a step for each index, so that transposing moves nothing.
template <class T>
struct View {
  T* data;
  Size down, across;

  T& operator()(Size i, Size j) const { return data[i * down + j * across]; }
  View transposed(bool wanted = true) const { return wanted ? View{data, across, down} : *this; }
};

template <class T>
View<T> matrix(T* a, Size lda, char trans = 'N') {
  return View<T>{a, 1, lda}.transposed(!is(trans, 'N'));
}

// The stored triangle, seen as the upper one.
template <class T>
View<T> upper(T* a, Size lda, char uplo) {
  return matrix(a, lda).transposed(is(uplo, 'L'));
}

// A vector as one column. With a negative increment it runs from its far end.
template <class T>
View<T> column(T* x, Size n, Size increment) {
  return {increment < 0 ? x - (n - 1) * increment : x, increment, 0};
}

// The symmetric matrix that has this upper triangle.
auto mirrored(auto triangle) {
  return [=](Size i, Size j) { return triangle(std::min(i, j), std::max(i, j)); };
}

// The sum of a(i, k) b(k, j) for first <= k < end.
auto dot(auto a, Size i, auto b, Size j, Size first, Size end) {
  decltype(a(i, first) * b(first, j)) sum = 0;
  for (Size k = first; k < end; ++k) sum += a(i, k) * b(k, j);
  return sum;
}

enum class Fill { kAll, kUpper };

// C = alpha A B + beta C, for A of m by k. A zero beta ignores what C holds.
template <class T>
void multiply(Size m, Size n, Size k, T alpha, auto a, auto b, T beta, View<T> c,
              Fill fill = Fill::kAll) {
  for (Size j = 0; j < n; ++j) {
    for (Size i = 0; i < (fill == Fill::kUpper ? j + 1 : m); ++i) {
      c(i, j) = alpha * dot(a, i, b, j, 0, k) + (beta == 0 ? 0 : beta * c(i, j));
    }
  }
}

// Turns columns p and q of n rows through an angle.
void rotate(View<double> a, Size n, Size p, Size q, double cosine, double sine) {
  for (Size i = 0; i < n; ++i) {
    const double x = a(i, p), y = a(i, q);
    a(i, p) = cosine * x - sine * y;
    a(i, q) = sine * x + cosine * y;
  }
}

// Jacobi's method: rotates a symmetric A until it is diagonal, and V with it. False if it never is.
bool diagonalise(Size n, View<double> a, View<double> v) {
  constexpr int kMaxSweeps = 60;
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool rotated = false;
    for (Size q = 1; q < n; ++q) {
      for (Size p = 0; p < q; ++p) {
        if (std::abs(a(p, q)) <= kEpsilon * std::min(std::abs(a(p, p)), std::abs(a(q, q))))
          continue;
        // The rotation through φ that clears a(p, q), by t = tan φ, the smaller root of
        // t² + 2t cot 2φ = 1: square roots alone, which every system rounds alike, where the C
        // library's atan, cos and sin need not.
        const double cotangent = (a(q, q) - a(p, p)) / (2 * a(p, q));  // of 2φ
        const double tangent = std::copysign(1.0, cotangent) /
                               (std::abs(cotangent) + std::sqrt(cotangent * cotangent + 1));
        const double cosine = 1 / std::sqrt(tangent * tangent + 1);
        for (const auto m : {a, a.transposed(), v}) rotate(m, n, p, q, cosine, tangent * cosine);
        a(p, q) = a(q, p) = 0;
        rotated = true;
      }
    }
    if (!rotated) return true;
  }
  return false;
}

// The ascending eigenvalues of a symmetric matrix, and with `jobz` 'V' its eigenvectors.
template <class T>
int eigensystem(char jobz, Size n, auto symmetric, T* values, View<T> vectors) {
  std::vector<double> cells(2 * n * n);
  const View<double> a = matrix(cells.data(), n), v = matrix(cells.data() + n * n, n);
  for (Size j = 0; j < n; ++j) {
    for (Size i = 0; i < n; ++i) a(i, j) = symmetric(i, j);
    v(j, j) = 1;
  }
  if (!diagonalise(n, a, v)) return 1;

  std::vector<Size> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](Size j) { return a(j, j); });
  for (Size j = 0; j < n; ++j) {
    values[j] = a(order[j], order[j]);
    for (Size i = 0; i < n && is(jobz, 'V'); ++i) vectors(i, j) = v(i, order[j]);
  }
  return 0;
}

// A length of -1 asks how much workspace is needed.
constexpr Size kWorkspaceQuery = -1;

}  // namespace

template <class T>
void Blas<T>::syr(char uplo, Size n, T alpha, const T* x, Size incx, T* a, Size lda) {
  const auto v = column(x, n, incx);
  multiply(n, n, 1, alpha, v, v.transposed(), T{1}, upper(a, lda, uplo), Fill::kUpper);
}

template <class T>
void Blas<T>::syrk(char uplo, char trans, Size n, Size k, T alpha, const T* a, Size lda, T beta,
                   T* c, Size ldc) {
  const auto factor = matrix(a, lda, trans);
  multiply(n, n, k, alpha, factor, factor.transposed(), beta, upper(c, ldc, uplo), Fill::kUpper);
}

template <class T>
void Blas<T>::gemm(char transa, char transb, Size m, Size n, Size k, T alpha, const T* a, Size lda,
                   const T* b, Size ldb, T beta, T* c, Size ldc) {
  multiply(m, n, k, alpha, matrix(a, lda, transa), matrix(b, ldb, transb), beta, matrix(c, ldc));
}

template <class T>
void Blas<T>::symm(char side, char uplo, Size m, Size n, T alpha, const T* a, Size lda, const T* b,
                   Size ldb, T beta, T* c, Size ldc) {
  const auto symmetric = mirrored(upper(a, lda, uplo));
  if (is(side, 'L')) {
    multiply(m, n, m, alpha, symmetric, matrix(b, ldb), beta, matrix(c, ldc));
  } else {
    multiply(m, n, n, alpha, matrix(b, ldb), symmetric, beta, matrix(c, ldc));
  }
}

template <class T>
void Blas<T>::gemv(char trans, Size m, Size n, T alpha, const T* a, Size lda, const T* x, Size incx,
                   T beta, T* y, Size incy) {
  if (!is(trans, 'N')) std::swap(m, n);
  multiply(m, 1, n, alpha, matrix(a, lda, trans), column(x, n, incx), beta, column(y, m, incy));
}

// A product from the right is the transpose of one from the left. The rows are replaced in the
// order in which each is last needed.
template <class T>
void Blas<T>::trmm(char side, char uplo, char transa, char diag, Size m, Size n, T alpha,
                   const T* a, Size lda, T* b, Size ldb) {
  const bool from_right = is(side, 'R'), flipped = is(transa, 'N') == from_right;
  const bool is_upper = is(uplo, 'U') != flipped, unit = is(diag, 'U');
  const auto triangle = matrix(a, lda).transposed(flipped);
  const auto x = matrix(b, ldb).transposed(from_right);
  if (from_right) std::swap(m, n);
  for (Size j = 0; j < n; ++j) {
    for (Size step = 0; step < m; ++step) {
      const Size i = is_upper ? step : m - 1 - step;
      const T rest = dot(triangle, i, x, j, is_upper ? i + 1 : 0, is_upper ? m : i);
      x(i, j) = alpha * ((unit ? x(i, j) : triangle(i, i) * x(i, j)) + rest);
    }
  }
}

template <class T>
int Blas<T>::potrf(char uplo, Size n, T* a, Size lda) {
  const auto u = upper(a, lda, uplo);
  for (Size j = 0; j < n; ++j) {
    for (Size i = 0; i < j; ++i) u(i, j) = (u(i, j) - dot(u.transposed(), i, u, j, 0, i)) / u(i, i);
    u(j, j) -= dot(u.transposed(), j, u, j, 0, j);
    if (!(u(j, j) > 0)) return j + 1;
    u(j, j) = std::sqrt(u(j, j));
  }
  return 0;
}

// The inverse of Uᵀ U is U⁻¹ U⁻ᵀ.
template <class T>
int Blas<T>::potri(char uplo, Size n, T* a, Size lda) {
  if (const int info = trtri(uplo, 'N', n, a, lda)) return info;
  const auto u = upper(a, lda, uplo);
  for (Size j = 0; j < n; ++j) {
    for (Size i = 0; i <= j; ++i) u(i, j) = dot(u, i, u.transposed(), j, j, n);
  }
  return 0;
}

// Each column of the inverse follows from the columns before it.
template <class T>
int Blas<T>::trtri(char uplo, char diag, Size n, T* a, Size lda) {
  const auto u = upper(a, lda, uplo);
  const bool unit = is(diag, 'U');
  const auto entry = [=](Size i, Size j) { return unit && i == j ? 1 : u(i, j); };
  for (Size j = 0; j < n; ++j) {
    if (entry(j, j) == 0) return j + 1;
  }
  for (Size j = 0; j < n; ++j) {
    if (!unit) u(j, j) = 1 / u(j, j);
    for (Size i = 0; i < j; ++i) u(i, j) = -dot(entry, i, u, j, i, j) * entry(j, j);
  }
  return 0;
}

template <class T>
int Blas<T>::syev(char jobz, char uplo, Size n, T* a, Size lda, T* w, T* work, Size lwork) {
  if (lwork == kWorkspaceQuery) return *work = 1, 0;
  return eigensystem(jobz, n, mirrored(upper(a, lda, uplo)), w, matrix(a, lda));
}

template <class T>
int Blas<T>::spevd(char jobz, char uplo, Size n, T* ap, T* w, T* z, Size ldz, T* work, Size lwork,
                   int64_t* iwork, Size liwork) {
  if (lwork == kWorkspaceQuery || liwork == kWorkspaceQuery) return *work = *iwork = 1, 0;
  const auto packed = [=](Size i, Size j) {
    return ap[is(uplo, 'U') ? i + j * (j + 1) / 2 : j + i * (2 * n - i - 1) / 2];
  };
  return eigensystem(jobz, n, mirrored(packed), w, matrix(z, ldz));
}

template struct Blas<float>;
template struct Blas<double>;

}  // namespace zeb::core
