// The core library's BLAS and LAPACK for either element type, with scalars by value. Matrices are
// stored by columns, and the arguments are the standard ones.
#pragma once

#include <type_traits>

#include "platform/types.h"
#include "zeb/core.h"

namespace zeb {

// Whichever of two twins serves the element type T.
template <class T, class ForFloat, class ForDouble>
constexpr auto for_type(ForFloat for_float, ForDouble for_double) {
  if constexpr (std::is_same_v<T, float>) {
    return for_float;
  } else {
    return for_double;
  }
}

namespace blas {

// A += alpha x xᵀ in one triangle.
template <class T>
void syr(char uplo, i64 n, T alpha, const T* x, i64 incx, T* a, i64 lda) {
  for_type<T>(zeb_blas_ssyr, zeb_blas_dsyr)(&uplo, &n, &alpha, x, &incx, a, &lda);
}

// C = alpha A Aᵀ + beta C in one triangle; Aᵀ A with `trans` 't'.
template <class T>
void syrk(char uplo, char trans, i64 n, i64 k, T alpha, const T* a, i64 lda, T beta, T* c,
          i64 ldc) {
  for_type<T>(zeb_blas_ssyrk, zeb_blas_dsyrk)(&uplo, &trans, &n, &k, &alpha, a, &lda, &beta, c,
                                              &ldc);
}

// C = alpha op(A) op(B) + beta C.
template <class T>
void gemm(char transa, char transb, i64 m, i64 n, i64 k, T alpha, const T* a, i64 lda, const T* b,
          i64 ldb, T beta, T* c, i64 ldc) {
  for_type<T>(zeb_blas_sgemm, zeb_blas_dgemm)(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b,
                                              &ldb, &beta, c, &ldc);
}

// y = alpha op(A) x + beta y.
template <class T>
void gemv(char trans, i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x, i64 incx, T beta,
          T* y, i64 incy) {
  for_type<T>(zeb_blas_sgemv, zeb_blas_dgemv)(&trans, &m, &n, &alpha, a, &lda, x, &incx, &beta, y,
                                              &incy);
}

// B = alpha op(A) B for a triangular A; B op(A) with `side` 'r'.
template <class T>
void trmm(char side, char uplo, char transa, char diag, i64 m, i64 n, T alpha, const T* a, i64 lda,
          T* b, i64 ldb) {
  for_type<T>(zeb_blas_strmm, zeb_blas_dtrmm)(&side, &uplo, &transa, &diag, &m, &n, &alpha, a, &lda,
                                              b, &ldb);
}

// ---- The forms for the body of a parallel loop. ----

template <class T>
void xsyr(char uplo, i64 n, T alpha, const T* x, i64 incx, T* a, i64 lda) {
  for_type<T>(zeb_blas_xssyr, zeb_blas_xdsyr)(&uplo, &n, &alpha, x, &incx, a, &lda);
}

template <class T>
void xsyrk(char uplo, char trans, i64 n, i64 k, T alpha, const T* a, i64 lda, T beta, T* c,
           i64 ldc) {
  for_type<T>(zeb_blas_xssyrk, zeb_blas_xdsyrk)(&uplo, &trans, &n, &k, &alpha, a, &lda, &beta, c,
                                                &ldc);
}

template <class T>
void xgemm(char transa, char transb, i64 m, i64 n, i64 k, T alpha, const T* a, i64 lda, const T* b,
           i64 ldb, T beta, T* c, i64 ldc) {
  for_type<T>(zeb_blas_xsgemm, zeb_blas_xdgemm)(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b,
                                                &ldb, &beta, c, &ldc);
}

// C = alpha A B + beta C for a symmetric A, of which one triangle is read.
template <class T>
void xsymm(char side, char uplo, i64 m, i64 n, T alpha, const T* a, i64 lda, const T* b, i64 ldb,
           T beta, T* c, i64 ldc) {
  for_type<T>(zeb_blas_xssymm, zeb_blas_xdsymm)(&side, &uplo, &m, &n, &alpha, a, &lda, b, &ldb,
                                                &beta, c, &ldc);
}

// ---- trmm with 32-bit sizes: for a small triangle, a large one and a packed one. ----

template <class T>
void small_trmm(char side, char uplo, char transa, char diag, i32 m, i32 n, T alpha, const T* a,
                i32 lda, T* b, i32 ldb) {
  for_type<T>(zeb_blas_xstrmm_4arq, zeb_blas_xdtrmm_4arq)(&side, &uplo, &transa, &diag, &m, &n,
                                                          &alpha, a, &lda, b, &ldb);
}

template <class T>
void large_trmm(char side, char uplo, char transa, char diag, i32 m, i32 n, T alpha, const T* a,
                i32 lda, T* b, i32 ldb) {
  for_type<T>(zeb_blas4arq_strmm, zeb_blas4arq_dtrmm)(&side, &uplo, &transa, &diag, &m, &n, &alpha,
                                                      a, &lda, b, &ldb);
}

template <class T>
void packed_trmm(char side, char uplo, char transa, char diag, i32 m, i32 n, T alpha, const T* ap,
                 T* b, i32 ldb) {
  for_type<T>(zeb_blas4arq_sptrmm, zeb_blas4arq_dptrmm)(&side, &uplo, &transa, &diag, &m, &n,
                                                        &alpha, ap, b, &ldb);
}

}  // namespace blas

// Each returns `info`: 0 for success.
namespace lapack {

// The Cholesky factor of a positive definite matrix, in place.
template <class T>
i64 potrf(char uplo, i64 n, T* a, i64 lda) {
  i64 info = 0;
  for_type<T>(zeb_lapack_spotrf, zeb_lapack_dpotrf)(&uplo, &n, a, &lda, &info);
  return info;
}

// The inverse of a positive definite matrix, in place of its Cholesky factor.
template <class T>
i64 potri(char uplo, i64 n, T* a, i64 lda) {
  i64 info = 0;
  for_type<T>(zeb_lapack_spotri, zeb_lapack_dpotri)(&uplo, &n, a, &lda, &info);
  return info;
}

// The inverse of a triangular matrix, in place.
template <class T>
i64 trtri(char uplo, char diag, i64 n, T* a, i64 lda) {
  i64 info = 0;
  for_type<T>(zeb_lapack_strtri, zeb_lapack_dtrtri)(&uplo, &diag, &n, a, &lda, &info);
  return info;
}

// The ascending eigenvalues of a symmetric matrix; with `jobz` 'v' its eigenvectors replace it.
template <class T>
i64 syev(char jobz, char uplo, i64 n, T* a, i64 lda, T* w, T* work, i64 lwork) {
  i64 info = 0;
  for_type<T>(zeb_lapack_ssyev, zeb_lapack_dsyev)(&jobz, &uplo, &n, a, &lda, w, work, &lwork,
                                                  &info);
  return info;
}

// The same for a packed matrix, with the eigenvectors in `z`.
template <class T>
i64 spevd(char jobz, char uplo, i64 n, T* ap, T* w, T* z, i64 ldz, T* work, i64 lwork, i64* iwork,
          i64 liwork) {
  i64 info = 0;
  for_type<T>(zeb_lapack_sspevd, zeb_lapack_dspevd)(&jobz, &uplo, &n, ap, w, z, &ldz, work, &lwork,
                                                    iwork, &liwork, &info);
  return info;
}

}  // namespace lapack
}  // namespace zeb
