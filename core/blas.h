// The dense linear algebra behind the core's BLAS and LAPACK exports.
#pragma once

#include <cstdint>

namespace zeb::core {

// The standard routines, with scalars by value. The LAPACK ones return `info`. One source file
// defines them all and instantiates them for float and double.
template <class T>
struct Blas {
  using Size = int64_t;

  static void syr(char uplo, Size n, T alpha, const T* x, Size incx, T* a, Size lda);
  static void syrk(char uplo, char trans, Size n, Size k, T alpha, const T* a, Size lda, T beta,
                   T* c, Size ldc);
  static void gemm(char transa, char transb, Size m, Size n, Size k, T alpha, const T* a, Size lda,
                   const T* b, Size ldb, T beta, T* c, Size ldc);
  static void symm(char side, char uplo, Size m, Size n, T alpha, const T* a, Size lda, const T* b,
                   Size ldb, T beta, T* c, Size ldc);
  static void gemv(char trans, Size m, Size n, T alpha, const T* a, Size lda, const T* x, Size incx,
                   T beta, T* y, Size incy);
  static void trmm(char side, char uplo, char transa, char diag, Size m, Size n, T alpha,
                   const T* a, Size lda, T* b, Size ldb);

  static int potrf(char uplo, Size n, T* a, Size lda);
  static int potri(char uplo, Size n, T* a, Size lda);
  static int trtri(char uplo, char diag, Size n, T* a, Size lda);
  static int syev(char jobz, char uplo, Size n, T* a, Size lda, T* w, T* work, Size lwork);
  static int spevd(char jobz, char uplo, Size n, T* ap, T* w, T* z, Size ldz, T* work, Size lwork,
                   int64_t* iwork, Size liwork);
};

}  // namespace zeb::core
