/* Small numerical routines that the distributions and the statistics share.
 *
 * Any thread may call any of them at any time. None checks its arguments: a null array that one
 * reads or writes ends the process with a segmentation fault (SIGSEGV; an access violation under
 * Windows). */
#ifndef ZEB_NUMERIC_H
#define ZEB_NUMERIC_H

#include <stdint.h>

#include "zeb/export.h"

ZEB_BEGIN_DECLS

/* What the random-number and statistics functions return: 0, or a negative status of their own. */
typedef int32_t QlxStatus;

/* ---- Elementary functions. They report no errors and ignore the vector mode. ---- */

/* The largest integer not above x, in every rounding mode. */
ZEB_API double __qlxdFloor(double x);

/* ln x for finite x >= +0. The logarithm of +0 is that of the smallest double, -744.44. */
ZEB_API double __qlxdLn(double x);
ZEB_API float __qlxsLn(float x);

/* The correctly rounded square root. */
ZEB_API double __qlxdSqrt(double x);

/* ---- Sorting in place. It is not stable, and NaNs end up anywhere. ---- */

/* Sorts x[0], ..., x[n-1] into ascending order. Returns 0. */
ZEB_API int32_t __qlxdQSort(int64_t n, double* x);
ZEB_API int32_t __qlxsQSort(int64_t n, float* x);

/* The same for x[0], x[step], ..., x[(n-1) step], with step >= 1. */
ZEB_API int32_t __qlxdQSortStep(int64_t n, double* x, int64_t step);
ZEB_API int32_t __qlxsQSortStep(int64_t n, float* x, int64_t step);

/* Puts at x[k], 0 <= k < n, the value that a sort would, with nothing greater before it and
 * nothing smaller after it. Returns that value. */
ZEB_API double __qlxdQSortSelect(int64_t n, double* x, int64_t k);
ZEB_API float __qlxsQSortSelect(int64_t n, float* x, int64_t k);

/* ---- The chi-square distribution with df > 0 degrees of freedom, and log-gamma. ---- */

/* The distribution function and the density. Both are 0 for x <= 0. The density has a relative
 * error of about 2e-11 df, and reports an underflow as a vector function does. */
ZEB_API double __qlxdChi2CDF(double df, double x);
ZEB_API double __qlxdChi2PDF(double df, double x);

/* The quantile: 0 for p <= 0, infinity for p >= 1, NaN for a NaN or df <= 0. It inverts the upper
 * tail 1 - p, so a tiny p is met only to an absolute error, of up to about 5e-15. */
ZEB_API double __qlxdChi2ICDF(double df, double p);

/* ln |Gamma(x)|; infinity at the poles. */
ZEB_API double __qlxdLGamma(double x);

/* ---- A covariance matrix `a` of order n >= 1, stored by columns. Both routines leave only its
 * lower triangle and diagonal meaningful, and return 0 or one of these. ---- */

enum {
  QLX_COV_NO_MEMORY = -4000,
  QLX_COV_SINGULAR = -4033, /* beyond repair */
  QLX_COV_NO_EIGENVALUES = -5040,
  QLX_COV_NOT_POSITIVE_DEFINITE = -5041,
  QLX_COV_INVERSION_FAILED = -5042,
};

/* Takes the whole symmetric matrix. If its smallest eigenvalue is at most 1e-15 (1e-6 for float),
 * adds to the diagonal a hundredth of the first positive eigenvalue after that one. */
ZEB_API int32_t __qlxdTestCovRank(int64_t n, double* a);
ZEB_API int32_t __qlxsTestCovRank(int64_t n, float* a);

/* Replaces the lower triangle by that of the inverse. Up to n = 3 only a zero determinant counts
 * as not positive definite, and leaves the matrix as it was. */
ZEB_API int32_t __qlxdInvCov(int64_t n, double* a);
ZEB_API int32_t __qlxsInvCov(int64_t n, float* a);

ZEB_END_DECLS

#endif
