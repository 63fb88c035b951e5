// The core's BLAS and LAPACK exports: each reads its scalars and calls the routine of blas.h.
#include <cctype>
#include <vector>

#include "blas.h"
#include "zeb/core.h"

namespace {

using zeb::core::Blas;
using Flag = const char*;
using Size = const int64_t*;
using Size32 = const int32_t*;

// trmm on a triangle that is packed column by column.
template <class T>
void packed_trmm(char side, char uplo, char transa, char diag, int64_t m, int64_t n, T alpha,
                 const T* packed, T* b, int64_t ldb) {
  // An empty product leaves b as it is, reads nothing from the packed triangle and skips the
  // square allocation below, which with n = 0 could still be m by m.
  if (m <= 0 || n <= 0) return;
  // The triangle multiplies b, which is m by n, from the left or the right, so its order is m or
  // n: for a b of 2 by 5, a triangle on the left is 2 by 2 and one on the right 5 by 5.
  const int64_t order = std::toupper(side) == 'L' ? m : n;
  const bool upper = std::toupper(uplo) == 'U';
  // Starts as zeros, and the half that uplo does not name stays so; trmm does not read it.
  std::vector<T> full(order * order);
  for (int64_t column = 0; column < order; ++column) {
    const int64_t first = upper ? 0 : column, end = upper ? column + 1 : order;
    // The packed entries are taken strictly in sequence, so columns must be the outer loop and
    // rows must rise. For order 3, the six values land in full at 0, 3, 4, 6, 7, 8 when upper and
    // at 0, 1, 2, 4, 5, 8 when lower. The diagonal is copied for a unit triangle too, because its
    // places still take up room in the packed array.
    for (int64_t row = first; row < end; ++row) full[row + column * order] = *packed++;
  }
  // The copy has no gaps between columns, so its leading dimension is order. The result replaces
  // b.
  Blas<T>::trmm(side, uplo, transa, diag, m, n, alpha, full.data(), order, b, ldb);
}

}  // namespace

// The prefix p is pasted into each name, so s gives zeb_blas_ssyr and xs gives zeb_blas_xssyr with
// the same body. Scalars, sizes and flags are read through their pointers unconditionally, so none
// may be null; of a flag only the first character counts.
#define DEFINE_UPDATES(p, T)                                                                 \
  void zeb_blas_##p##syr(Flag uplo, Size n, const T* alpha, const T* x, Size incx, T* a,     \
                         Size lda) {                                                         \
    Blas<T>::syr(*uplo, *n, *alpha, x, *incx, a, *lda);                                      \
  }                                                                                          \
  void zeb_blas_##p##syrk(Flag uplo, Flag trans, Size n, Size k, const T* alpha, const T* a, \
                          Size lda, const T* beta, T* c, Size ldc) {                         \
    Blas<T>::syrk(*uplo, *trans, *n, *k, *alpha, a, *lda, *beta, c, *ldc);                   \
  }                                                                                          \
  void zeb_blas_##p##gemm(Flag transa, Flag transb, Size m, Size n, Size k, const T* alpha,  \
                          const T* a, Size lda, const T* b, Size ldb, const T* beta, T* c,   \
                          Size ldc) {                                                        \
    Blas<T>::gemm(*transa, *transb, *m, *n, *k, *alpha, a, *lda, b, *ldb, *beta, c, *ldc);   \
  }

// Here Size is a macro parameter that hides the alias of that name, so one body serves callers
// with 64-bit and with 32-bit integers. The pointer type has to match what the caller stores,
// since it sets how many bytes are read; the value then widens to int64_t in the call. The name
// comes whole because the variants differ at both ends.
#define DEFINE_TRMM(name, T, Size)                                                        \
  void name(Flag side, Flag uplo, Flag transa, Flag diag, Size m, Size n, const T* alpha, \
            const T* a, Size lda, T* b, Size ldb) {                                       \
    Blas<T>::trmm(*side, *uplo, *transa, *diag, *m, *n, *alpha, a, *lda, b, *ldb);        \
  }

// For s this yields twelve functions, among them three trmm names, of which the two with 4arq read
// 32-bit sizes. The packed form also takes 32-bit sizes, and finds T from its pointers.
#define DEFINE_BLAS(p, T)                                                                        \
  DEFINE_UPDATES(p, T)                                                                           \
  DEFINE_UPDATES(x##p, T)                                                                        \
  DEFINE_TRMM(zeb_blas_##p##trmm, T, Size)                                                       \
  DEFINE_TRMM(zeb_blas_x##p##trmm_4arq, T, Size32)                                               \
  DEFINE_TRMM(zeb_blas4arq_##p##trmm, T, Size32)                                                 \
  void zeb_blas4arq_##p##ptrmm(Flag side, Flag uplo, Flag transa, Flag diag, Size32 m, Size32 n, \
                               const T* alpha, const T* ap, T* b, Size32 ldb) {                  \
    packed_trmm(*side, *uplo, *transa, *diag, *m, *n, *alpha, ap, b, *ldb);                      \
  }                                                                                              \
  void zeb_blas_x##p##symm(Flag side, Flag uplo, Size m, Size n, const T* alpha, const T* a,     \
                           Size lda, const T* b, Size ldb, const T* beta, T* c, Size ldc) {      \
    Blas<T>::symm(*side, *uplo, *m, *n, *alpha, a, *lda, b, *ldb, *beta, c, *ldc);               \
  }                                                                                              \
  void zeb_blas_##p##gemv(Flag trans, Size m, Size n, const T* alpha, const T* a, Size lda,      \
                          const T* x, Size incx, const T* beta, T* y, Size incy) {               \
    Blas<T>::gemv(*trans, *m, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);                   \
  }

// The status that Blas returns as an int goes out through info, which must not be null: potrf on a
// matrix whose second pivot is not positive stores 2, and success stores 0. The workspace lengths
// are passed on unchecked, so a query with lwork of -1 reaches the routine, which answers in work.
#define DEFINE_LAPACK(p, T)                                                                      \
  void zeb_lapack_##p##potrf(Flag uplo, Size n, T* a, Size lda, int64_t* info) {                 \
    *info = Blas<T>::potrf(*uplo, *n, a, *lda);                                                  \
  }                                                                                              \
  void zeb_lapack_##p##potri(Flag uplo, Size n, T* a, Size lda, int64_t* info) {                 \
    *info = Blas<T>::potri(*uplo, *n, a, *lda);                                                  \
  }                                                                                              \
  void zeb_lapack_##p##trtri(Flag uplo, Flag diag, Size n, T* a, Size lda, int64_t* info) {      \
    *info = Blas<T>::trtri(*uplo, *diag, *n, a, *lda);                                           \
  }                                                                                              \
  void zeb_lapack_##p##syev(Flag jobz, Flag uplo, Size n, T* a, Size lda, T* w, T* work,         \
                            Size lwork, int64_t* info) {                                         \
    *info = Blas<T>::syev(*jobz, *uplo, *n, a, *lda, w, work, *lwork);                           \
  }                                                                                              \
  void zeb_lapack_##p##spevd(Flag jobz, Flag uplo, Size n, T* ap, T* w, T* z, Size ldz, T* work, \
                             Size lwork, int64_t* iwork, Size liwork, int64_t* info) {           \
    *info = Blas<T>::spevd(*jobz, *uplo, *n, ap, w, z, *ldz, work, *lwork, iwork, *liwork);      \
  }

// The letter only forms the names and T alone selects the routines, so these pairs keep s on float
// and d on double. Another type would also need its own instantiation of Blas.
DEFINE_BLAS(s, float)
DEFINE_BLAS(d, double)
DEFINE_LAPACK(s, float)
DEFINE_LAPACK(d, double)
