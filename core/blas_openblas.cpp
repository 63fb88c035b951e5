// The routines of blas.h on OpenBLAS, through its Fortran interface with 32-bit integers.
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "blas.h"

// Only the addresses of these are used: `fortran` derives each signature from its arguments.
extern "C" {
using Routine = void();
Routine ssyr_, ssyrk_, sgemm_, ssymm_, sgemv_, strmm_, spotrf_, spotri_, strtri_, ssyev_, sspevd_;
Routine dsyr_, dsyrk_, dgemm_, dsymm_, dgemv_, dtrmm_, dpotrf_, dpotri_, dtrtri_, dsyev_, dspevd_;
}

namespace zeb::core {
namespace {

// The module's callers lend it their own threads, and OpenBLAS's would compete with those. Its
// build on OpenMP shares a call out among as many threads as OpenMP's count for the calling thread,
// which it reads afresh on every call, so that count is one for the length of each call. The count
// is the calling thread's own, so that callers on other threads are not disturbed, and the core's
// threading table finds it as it was.
class OnTheCallersThreadAlone {
 public:
  OnTheCallersThreadAlone() : threads_(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~OnTheCallersThreadAlone() { omp_set_num_threads(threads_); }
  OnTheCallersThreadAlone(const OnTheCallersThreadAlone&) = delete;
  OnTheCallersThreadAlone& operator=(const OnTheCallersThreadAlone&) = delete;

 private:
  int threads_;
};

int narrow(int64_t size) {
  if (std::in_range<int>(size)) return static_cast<int>(size);
  std::fputs("zeb_core: a matrix is too large for the 32-bit sizes of OpenBLAS\n", stderr);
  std::abort();
}

// Keeps a scalar alive for the length of a call, so that it can be passed by address.
template <class Value>
struct Argument {
  Value value;
  const void* address() const {
    if constexpr (std::is_pointer_v<Value>)
      return value;
    else
      return &value;
  }
};

template <class Value>
Argument<Value> argument(Value value) {
  return {value};
}
Argument<int> argument(int64_t size) { return {narrow(size)}; }

template <class>
using Address = const void*;

// Calls the float or the double routine with every argument by address. Fortran expects the length
// of each flag after the last argument; no routine has more than four, and spare ones do no harm.
template <class T, class... Values>
void fortran(Routine* for_float, Routine* for_double, Values... values) {
  using Signature = void(Address<Values>..., size_t, size_t, size_t, size_t);
  const auto routine =
      reinterpret_cast<Signature*>(std::is_same_v<T, float> ? for_float : for_double);
  const OnTheCallersThreadAlone serial;
  routine(argument(values).address()..., 1, 1, 1, 1);
}

// The same for a routine whose last argument is `info`.
template <class T, class... Values>
int fortran_info(Routine* for_float, Routine* for_double, Values... values) {
  int info = 0;
  fortran<T>(for_float, for_double, values..., &info);
  return info;
}

}  // namespace

template <class T>
void Blas<T>::syr(char uplo, Size n, T alpha, const T* x, Size incx, T* a, Size lda) {
  fortran<T>(ssyr_, dsyr_, uplo, n, alpha, x, incx, a, lda);
}

template <class T>
void Blas<T>::syrk(char uplo, char trans, Size n, Size k, T alpha, const T* a, Size lda, T beta,
                   T* c, Size ldc) {
  fortran<T>(ssyrk_, dsyrk_, uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

template <class T>
void Blas<T>::gemm(char transa, char transb, Size m, Size n, Size k, T alpha, const T* a, Size lda,
                   const T* b, Size ldb, T beta, T* c, Size ldc) {
  fortran<T>(sgemm_, dgemm_, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

template <class T>
void Blas<T>::symm(char side, char uplo, Size m, Size n, T alpha, const T* a, Size lda, const T* b,
                   Size ldb, T beta, T* c, Size ldc) {
  fortran<T>(ssymm_, dsymm_, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

template <class T>
void Blas<T>::gemv(char trans, Size m, Size n, T alpha, const T* a, Size lda, const T* x, Size incx,
                   T beta, T* y, Size incy) {
  fortran<T>(sgemv_, dgemv_, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

template <class T>
void Blas<T>::trmm(char side, char uplo, char transa, char diag, Size m, Size n, T alpha,
                   const T* a, Size lda, T* b, Size ldb) {
  fortran<T>(strmm_, dtrmm_, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

// OpenBLAS takes a NaN pivot for a positive one and goes on. As LAPACK's own routine and the loops
// do, the first NaN on the diagonal of the factor is reported as a pivot that is not positive: it
// stands where the first NaN pivot was.
template <class T>
int Blas<T>::potrf(char uplo, Size n, T* a, Size lda) {
  if (const int info = fortran_info<T>(spotrf_, dpotrf_, uplo, n, a, lda)) return info;
  for (Size j = 0; j < n; ++j) {
    if (std::isnan(a[j * lda + j])) return int(j + 1);
  }
  return 0;
}

template <class T>
int Blas<T>::potri(char uplo, Size n, T* a, Size lda) {
  return fortran_info<T>(spotri_, dpotri_, uplo, n, a, lda);
}

template <class T>
int Blas<T>::trtri(char uplo, char diag, Size n, T* a, Size lda) {
  return fortran_info<T>(strtri_, dtrtri_, uplo, diag, n, a, lda);
}

template <class T>
int Blas<T>::syev(char jobz, char uplo, Size n, T* a, Size lda, T* w, T* work, Size lwork) {
  return fortran_info<T>(ssyev_, dsyev_, jobz, uplo, n, a, lda, w, work, lwork);
}

// OpenBLAS keeps its 32-bit integers in the first half of `iwork`.
template <class T>
int Blas<T>::spevd(char jobz, char uplo, Size n, T* ap, T* w, T* z, Size ldz, T* work, Size lwork,
                   int64_t* iwork, Size liwork) {
  return fortran_info<T>(sspevd_, dspevd_, jobz, uplo, n, ap, w, z, ldz, work, lwork, iwork,
                         liwork);
}

template struct Blas<float>;
template struct Blas<double>;

}  // namespace zeb::core
