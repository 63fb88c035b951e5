// The routines of blas.h on OpenBLAS, through its Fortran interface with 32-bit integers.
#include <dlfcn.h>
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

#include "blas.h"

namespace zeb::core {
namespace {

// Only the address of each is kept: `fortran` derives its signature from the arguments.
using Routine = void();

// A routine's float and double forms.
struct Routines {
  Routine *for_float, *for_double;
};

struct OpenBlas {
  Routines syr, syrk, gemm, symm, gemv, trmm, potrf, potri, trtri, syev, spevd;
};

[[noreturn]] void give_up(const char* what, const char* why) {
  std::fprintf(stderr, "zeb_core: %s: %s\n", what, why ? why : "no reason given");
  std::abort();
}

// The build on OpenMP, by its path: the calls below keep it to their caller's thread. A process
// may hold another build under the same name, such as the one on its own threads that numpy
// loads, whose threads the calls could not hold back, and the loader would hand that one back for
// the name. By its path the loader opens ours beside it, and binds ours to its own symbols first
// where the other's are visible to all.
void* open_openblas() {
  if (void* loaded = dlopen(ZEB_OPENBLAS_PATH, RTLD_NOW | RTLD_NOLOAD)) return loaded;
  const bool another_is_visible = dlsym(RTLD_DEFAULT, "openblas_get_parallel") != nullptr;
  const int binding = RTLD_NOW | RTLD_LOCAL | (another_is_visible ? RTLD_DEEPBIND : 0);
  if (void* opened = dlopen(ZEB_OPENBLAS_PATH, binding)) return opened;
  give_up(ZEB_OPENBLAS_PATH, dlerror());
}

const OpenBlas& openblas() {
  static const OpenBlas routines = [] {
    void* library = open_openblas();
    const auto both = [&](const char* name) {
      const auto find = [&](char precision) {
        const std::string symbol = precision + std::string(name) + "_";
        void* found = dlsym(library, symbol.c_str());
        if (!found) give_up(symbol.c_str(), dlerror());
        return reinterpret_cast<Routine*>(found);
      };
      return Routines{find('s'), find('d')};
    };
    return OpenBlas{both("syr"),   both("syrk"), both("gemm"),  both("symm"),
                    both("gemv"),  both("trmm"), both("potrf"), both("potri"),
                    both("trtri"), both("syev"), both("spevd")};
  }();
  return routines;
}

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
void fortran(Routines OpenBlas::*which, Values... values) {
  using Signature = void(Address<Values>..., size_t, size_t, size_t, size_t);
  const Routines& routines = openblas().*which;
  const auto routine = reinterpret_cast<Signature*>(std::is_same_v<T, float> ? routines.for_float
                                                                             : routines.for_double);
  const OnTheCallersThreadAlone serial;
  routine(argument(values).address()..., 1, 1, 1, 1);
}

// The same for a routine whose last argument is `info`.
template <class T, class... Values>
int fortran_info(Routines OpenBlas::*which, Values... values) {
  int info = 0;
  fortran<T>(which, values..., &info);
  return info;
}

}  // namespace

template <class T>
void Blas<T>::syr(char uplo, Size n, T alpha, const T* x, Size incx, T* a, Size lda) {
  fortran<T>(&OpenBlas::syr, uplo, n, alpha, x, incx, a, lda);
}

template <class T>
void Blas<T>::syrk(char uplo, char trans, Size n, Size k, T alpha, const T* a, Size lda, T beta,
                   T* c, Size ldc) {
  fortran<T>(&OpenBlas::syrk, uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

template <class T>
void Blas<T>::gemm(char transa, char transb, Size m, Size n, Size k, T alpha, const T* a, Size lda,
                   const T* b, Size ldb, T beta, T* c, Size ldc) {
  fortran<T>(&OpenBlas::gemm, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

template <class T>
void Blas<T>::symm(char side, char uplo, Size m, Size n, T alpha, const T* a, Size lda, const T* b,
                   Size ldb, T beta, T* c, Size ldc) {
  fortran<T>(&OpenBlas::symm, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

template <class T>
void Blas<T>::gemv(char trans, Size m, Size n, T alpha, const T* a, Size lda, const T* x, Size incx,
                   T beta, T* y, Size incy) {
  fortran<T>(&OpenBlas::gemv, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

template <class T>
void Blas<T>::trmm(char side, char uplo, char transa, char diag, Size m, Size n, T alpha,
                   const T* a, Size lda, T* b, Size ldb) {
  fortran<T>(&OpenBlas::trmm, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

// OpenBLAS takes a NaN pivot for a positive one and goes on. As LAPACK's own routine and the loops
// do, the first NaN on the diagonal of the factor is reported as a pivot that is not positive: it
// stands where the first NaN pivot was.
template <class T>
int Blas<T>::potrf(char uplo, Size n, T* a, Size lda) {
  if (const int info = fortran_info<T>(&OpenBlas::potrf, uplo, n, a, lda)) return info;
  for (Size j = 0; j < n; ++j) {
    if (std::isnan(a[j * lda + j])) return int(j + 1);
  }
  return 0;
}

template <class T>
int Blas<T>::potri(char uplo, Size n, T* a, Size lda) {
  return fortran_info<T>(&OpenBlas::potri, uplo, n, a, lda);
}

template <class T>
int Blas<T>::trtri(char uplo, char diag, Size n, T* a, Size lda) {
  return fortran_info<T>(&OpenBlas::trtri, uplo, diag, n, a, lda);
}

template <class T>
int Blas<T>::syev(char jobz, char uplo, Size n, T* a, Size lda, T* w, T* work, Size lwork) {
  return fortran_info<T>(&OpenBlas::syev, jobz, uplo, n, a, lda, w, work, lwork);
}

// OpenBLAS keeps its 32-bit integers in the first half of `iwork`.
template <class T>
int Blas<T>::spevd(char jobz, char uplo, Size n, T* ap, T* w, T* z, Size ldz, T* work, Size lwork,
                   int64_t* iwork, Size liwork) {
  return fortran_info<T>(&OpenBlas::spevd, jobz, uplo, n, ap, w, z, ldz, work, lwork, iwork,
                         liwork);
}

template struct Blas<float>;
template struct Blas<double>;

}  // namespace zeb::core
