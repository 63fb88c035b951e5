/* What the module asks of the core library that loads it, and what our stand-in core adds.
 *
 * Pointers are not checked: a null one where a function needs one ends the process with a
 * segmentation fault (SIGSEGV; an access violation under Windows). zeb_serv_deallocate takes null
 * and does nothing, as free() does. */
#ifndef ZEB_CORE_H
#define ZEB_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "zeb/export.h"

ZEB_BEGIN_DECLS

/* ---- Services. Any thread may call them at any time. ---- */

/* A block of at least `size` bytes at a multiple of `alignment`, not zeroed; or null. */
ZEB_CORE_API void* zeb_serv_allocate(size_t size, int32_t alignment);
ZEB_CORE_API void zeb_serv_deallocate(void* block);

/* Copies `count` bytes. Returns 0, or nonzero and copies nothing if they do not fit. */
ZEB_CORE_API int zeb_serv_memcpy_s(void* destination, size_t destination_size, const void* source,
                                   size_t count);

/* Process-wide mutual exclusion on a word that starts as zero. Not recursive. */
ZEB_CORE_API void zeb_serv_lock(int32_t* word);
ZEB_CORE_API void zeb_serv_unlock(int32_t* word);

/* Copies a variable's value, cut to fit and terminated. Returns its full length; 0 if it is absent
 * or `size` is not positive. */
ZEB_CORE_API int32_t zeb_serv_getenv(const char* name, char* buffer, int32_t size);

/* The catalogue of messages, with the arguments of each. */
enum {
  ZEB_MESSAGE_BAD_LENGTH = 748, /* function name, int32_t index */
  ZEB_MESSAGE_BAD_POINTER,      /* from here: function name */
  ZEB_MESSAGE_DOMAIN_ERROR,
  ZEB_MESSAGE_SINGULARITY,
  ZEB_MESSAGE_OVERFLOW,
  ZEB_MESSAGE_UNDERFLOW,
  ZEB_MESSAGE_UNKNOWN_ERROR,
  /* Runs of messages (int32_t index, double value), one for each argument and each result. */
  ZEB_MESSAGES_1_ARGUMENT_1_RESULT = 755,
  ZEB_MESSAGES_1_ARGUMENT_2_RESULTS = 757,
  ZEB_MESSAGES_2_ARGUMENTS_1_RESULT = 760,
  ZEB_MESSAGES_2_ARGUMENTS_2_RESULTS = 763,
  ZEB_MESSAGE_NO_THREAD_STATE = 773 /* none */
};
enum { ZEB_CHANNEL_ERROR = 1 };

/* Prints a message of the catalogue, filled with `count` further arguments. */
ZEB_CORE_API void zeb_serv_print(int32_t channel, int32_t message, int32_t count, ...);

/* Ends the process. */
ZEB_CORE_API void zeb_serv_exit(int32_t code);

/* Nonzero if the processor has the vector AES instructions. */
ZEB_CORE_API int zeb_serv_cpuisoxq(void);

/* ---- BLAS and LAPACK, for float (`s`) and double (`d`). ----
 *
 * The routines and their arguments are the standard ones. Every argument is passed by address,
 * matrices are stored by columns, and a flag is one letter of either case with no hidden length.
 * The `x` forms are for parallel loops: several threads call them at once. */

#define ZEB_DECLARE_BLAS_UPDATES(p, Real)                                                         \
  ZEB_CORE_API void zeb_blas_##p##syr(const char* uplo, const int64_t* n, const Real* alpha,      \
                                      const Real* x, const int64_t* incx, Real* a,                \
                                      const int64_t* lda);                                        \
  ZEB_CORE_API void zeb_blas_##p##syrk(                                                           \
      const char* uplo, const char* trans, const int64_t* n, const int64_t* k, const Real* alpha, \
      const Real* a, const int64_t* lda, const Real* beta, Real* c, const int64_t* ldc);          \
  ZEB_CORE_API void zeb_blas_##p##gemm(                                                           \
      const char* transa, const char* transb, const int64_t* m, const int64_t* n,                 \
      const int64_t* k, const Real* alpha, const Real* a, const int64_t* lda, const Real* b,      \
      const int64_t* ldb, const Real* beta, Real* c, const int64_t* ldc);

#define ZEB_DECLARE_BLAS(p, Real)                                                              \
  ZEB_DECLARE_BLAS_UPDATES(p, Real)                                                            \
  ZEB_DECLARE_BLAS_UPDATES(x##p, Real)                                                         \
  ZEB_CORE_API void zeb_blas_x##p##symm(const char* side, const char* uplo, const int64_t* m,  \
                                        const int64_t* n, const Real* alpha, const Real* a,    \
                                        const int64_t* lda, const Real* b, const int64_t* ldb, \
                                        const Real* beta, Real* c, const int64_t* ldc);        \
  ZEB_CORE_API void zeb_blas_##p##gemv(const char* trans, const int64_t* m, const int64_t* n,  \
                                       const Real* alpha, const Real* a, const int64_t* lda,   \
                                       const Real* x, const int64_t* incx, const Real* beta,   \
                                       Real* y, const int64_t* incy);                          \
  ZEB_CORE_API void zeb_blas_##p##trmm(const char* side, const char* uplo, const char* transa, \
                                       const char* diag, const int64_t* m, const int64_t* n,   \
                                       const Real* alpha, const Real* a, const int64_t* lda,   \
                                       Real* b, const int64_t* ldb);

/* trmm with 32-bit sizes under two names, and for a triangle packed column by column. */
#define ZEB_DECLARE_NARROW_TRMM(p, Real)                                                           \
  ZEB_CORE_API void zeb_blas_x##p##trmm_4arq(                                                      \
      const char* side, const char* uplo, const char* transa, const char* diag, const int32_t* m,  \
      const int32_t* n, const Real* alpha, const Real* a, const int32_t* lda, Real* b,             \
      const int32_t* ldb);                                                                         \
  ZEB_CORE_API void zeb_blas4arq_##p##trmm(const char* side, const char* uplo, const char* transa, \
                                           const char* diag, const int32_t* m, const int32_t* n,   \
                                           const Real* alpha, const Real* a, const int32_t* lda,   \
                                           Real* b, const int32_t* ldb);                           \
  ZEB_CORE_API void zeb_blas4arq_##p##ptrmm(                                                       \
      const char* side, const char* uplo, const char* transa, const char* diag, const int32_t* m,  \
      const int32_t* n, const Real* alpha, const Real* ap, Real* b, const int32_t* ldb);

#define ZEB_DECLARE_LAPACK(p, Real)                                                             \
  ZEB_CORE_API void zeb_lapack_##p##potrf(const char* uplo, const int64_t* n, Real* a,          \
                                          const int64_t* lda, int64_t* info);                   \
  ZEB_CORE_API void zeb_lapack_##p##potri(const char* uplo, const int64_t* n, Real* a,          \
                                          const int64_t* lda, int64_t* info);                   \
  ZEB_CORE_API void zeb_lapack_##p##trtri(const char* uplo, const char* diag, const int64_t* n, \
                                          Real* a, const int64_t* lda, int64_t* info);          \
  ZEB_CORE_API void zeb_lapack_##p##syev(const char* jobz, const char* uplo, const int64_t* n,  \
                                         Real* a, const int64_t* lda, Real* w, Real* work,      \
                                         const int64_t* lwork, int64_t* info);                  \
  ZEB_CORE_API void zeb_lapack_##p##spevd(const char* jobz, const char* uplo, const int64_t* n, \
                                          Real* ap, Real* w, Real* z, const int64_t* ldz,       \
                                          Real* work, const int64_t* lwork, int64_t* iwork,     \
                                          const int64_t* liwork, int64_t* info);

ZEB_DECLARE_BLAS(s, float)
ZEB_DECLARE_BLAS(d, double)
ZEB_DECLARE_NARROW_TRMM(s, float)
ZEB_DECLARE_NARROW_TRMM(d, double)
ZEB_DECLARE_LAPACK(s, float)
ZEB_DECLARE_LAPACK(d, double)

/* ---- The threads that a caller lends to the statistics and fitting routines. ---- */

/* One item of a loop. `thread` is below `threads`, and no two running calls share it. */
typedef void (*ThreadingBody)(int64_t item, int64_t thread, int64_t threads, void* context);

typedef struct ThreadingTable {
  /* Both run each of `count` items once and return when all are done. With `threads` 0 the table
   * chooses. The first deals the items out evenly, the second as threads fall idle. */
  void (*parallel_for)(int64_t count, int64_t threads, void* context, ThreadingBody body);
  void (*parallel_for_dynamic)(int64_t count, int64_t threads, void* context, ThreadingBody body);
  /* Runs body(t, t, threads, context) for every t below `threads`. */
  void (*for_each_thread)(int64_t threads, void* context, ThreadingBody body);
  /* Runs body(item, thread, threads, context) under mutual exclusion. */
  void (*critical)(int64_t item, int64_t thread, int64_t threads, void* context,
                   ThreadingBody body);
  /* The most threads that a loop may use. */
  int64_t (*max_threads)(void);
} ThreadingTable;

/* ---- Tridiagonal systems of order n, solved without pivoting. ----
 *
 * `dl` and `du` hold the n - 1 entries below and above the diagonal `d`. The `nrhs` right-hand
 * sides are the columns of `b`, `ldb` elements apart, and the solutions replace them. `info`
 * receives 0, or the number from 1 of the first pivot that is exactly zero. */

/* Replaces the three diagonals with their factors. */
ZEB_CORE_API void sdttrfb_4dfl(const int64_t* n, float* dl, float* d, float* du, int64_t* info);
ZEB_CORE_API void ddttrfb_4dfl(const int64_t* n, double* dl, double* d, double* du, int64_t* info);

/* Solves with those factors, which threads may share. `trans` must be 'N', or `info` is -1. */
ZEB_CORE_API void sdttrsb_4dfl(const char* trans, const int64_t* n, const int64_t* nrhs,
                               const float* dl, const float* d, const float* du, float* b,
                               const int64_t* ldb, int64_t* info);
ZEB_CORE_API void ddttrsb_4dfl(const char* trans, const int64_t* n, const int64_t* nrhs,
                               const double* dl, const double* d, const double* du, double* b,
                               const int64_t* ldb, int64_t* info);

/* Both steps in one call. */
ZEB_CORE_API void sdtsvb_4dfl(const int64_t* n, const int64_t* nrhs, float* dl, float* d, float* du,
                              float* b, const int64_t* ldb, int64_t* info);
ZEB_CORE_API void ddtsvb_4dfl(const int64_t* n, const int64_t* nrhs, double* dl, double* d,
                              double* du, double* b, const int64_t* ldb, int64_t* info);

/* ---- Only in the stand-in core. The module calls none of these. ---- */

/* A table on threads of the core's own, as many as OpenMP counts: OMP_NUM_THREADS sets it. */
ZEB_CORE_API const ThreadingTable* zeb_core_threading_table(void);

/* Makes the n-th allocation from now fail, counting from 1; 0 cancels. Returns how many
 * allocations the previous request was still waiting for, so 0 if its failure took place. */
ZEB_CORE_API int64_t zeb_core_fail_allocation(int64_t n);

/* Makes every allocation of more than `bytes` fail, for tests of sizes whose memory cannot be
 * given; 0 lifts the limit. Returns the limit that it replaces. */
ZEB_CORE_API int64_t zeb_core_limit_allocation(int64_t bytes);

/* The number of blocks allocated and not yet released, and the bytes asked for in them. */
ZEB_CORE_API int64_t zeb_core_live_blocks(void);
ZEB_CORE_API int64_t zeb_core_live_bytes(void);

/* The most bytes that were live at once since the last call, which starts again from those live
 * now. */
ZEB_CORE_API int64_t zeb_core_peak_bytes(void);

/* Sends messages to `sink` in place of standard error; null restores that. */
typedef void (*ZebMessageSink)(int32_t message, const char* text);
ZEB_CORE_API void zeb_core_capture_messages(ZebMessageSink sink);

ZEB_END_DECLS

#endif
