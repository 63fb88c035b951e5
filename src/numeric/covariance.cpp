// The repair of a nearly singular covariance matrix, and its inverse.
#include "numeric/covariance.h"

#include <algorithm>
#include <limits>

#include "platform/blas.h"
#include "platform/memory.h"
#include "zeb/numeric.h"

namespace zeb::numeric {
namespace {

// The least variance that counts as positive.
template <class T>
constexpr T kTiny = 1000 * std::numeric_limits<T>::denorm_min();

// A variance from -kTiny to 0 is raised to kTiny and reported as lifted. The negated comparison
// also sends NaN to QLX_COV_SINGULAR.
template <class T>
i32 test_variance(T& variance, bool& lifted) {
  if (variance > 0) return 0;
  if (!(variance >= -kTiny<T>)) return QLX_COV_SINGULAR;
  variance = kTiny<T>;
  lifted = true;
  return 0;
}

template <class T>
i32 invert_1x1(T* m) {
  if (m[0] == 0) return QLX_COV_NOT_POSITIVE_DEFINITE;
  m[0] = 1 / m[0];
  return 0;
}

// Leaves m[2] as it was. With 4, 2 and 3 in m[0], m[1] and m[3] the determinant is 8, and they
// become 0.375, -0.25 and 0.5.
template <class T>
i32 invert_2x2(T* m) {
  const T a = m[0], b = m[1], d = m[3];
  const T det = a * d - b * b;
  if (det == 0) return QLX_COV_NOT_POSITIVE_DEFINITE;
  m[0] = d / det;
  m[1] = -b / det;
  m[3] = a / det;
  return 0;
}

// The six entries used are the lower triangle in LAPACK's column order, so the result lies where
// potri puts it for larger n.
template <class T>
i32 invert_3x3(T* m) {
  const T a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[8];
  const T det = a * (d * f - e * e) + ((2 * c * e - f * b) * b - d * c * c);
  if (det == 0) return QLX_COV_NOT_POSITIVE_DEFINITE;
  m[0] = (d * f - e * e) / det;
  m[1] = (c * e - f * b) / det;
  m[2] = (b * e - c * d) / det;
  m[4] = (a * f - c * c) / det;
  m[5] = (b * c - a * e) / det;
  m[8] = (a * d - b * b) / det;
  return 0;
}

}  // namespace

template <class T>
i32 test_covariance_rank(i64 n, T* a, bool* lifted) {
  constexpr T kNearlySingular = for_type<T>(1e-6f, 1e-15), kLift = T(0.01);
  bool unread;
  // Gives the flag a place when the caller passes no `lifted`.
  bool& was_lifted = lifted ? *lifted : unread;
  was_lifted = false;
  if (n == 1) return test_variance(a[0], was_lifted);

  const Scratch<T> scratch(5 * n);
  if (!scratch) return QLX_COV_NO_MEMORY;
  T* const eigenvalues = scratch.get();
  T* const diagonal = eigenvalues + n;
  T* const work = diagonal + n;

  // The eigenvalue routine destroys the upper triangle and the diagonal.
  for (i64 i = 0; i < n; ++i) diagonal[i] = a[i * (n + 1)];
  if (lapack::syev('N', 'U', n, a, n, eigenvalues, work, 3 * n) != 0) return QLX_COV_NO_EIGENVALUES;
  // The lower triangle is untouched by syev, and it is the one invert_covariance reads.
  for (i64 i = 0; i < n; ++i) a[i * (n + 1)] = diagonal[i];
  // syev sorts in ascending order, so the first eigenvalue is the smallest.
  if (!(kNearlySingular >= eigenvalues[0])) return 0;

  const T* positive =
      std::find_if(eigenvalues + 1, eigenvalues + n, [](T w) { return w >= kTiny<T>; });
  if (positive == eigenvalues + n) return QLX_COV_SINGULAR;
  // Adding a constant to the diagonal shifts each eigenvalue by it. From 0, 0.5 and 2 the lift is
  // 0.01 * 0.5 = 0.005, which gives 0.005, 0.505 and 2.005.
  for (i64 i = 0; i < n; ++i) a[i * (n + 1)] += kLift * *positive;
  was_lifted = true;
  return 0;
}

template <class T>
i32 invert_covariance(i64 n, T* a) {
  if (n == 1) return invert_1x1(a);
  if (n == 2) return invert_2x2(a);
  if (n == 3) return invert_3x3(a);
  // potri works from the factor that potrf leaves in `a`, so the order is fixed.
  if (lapack::potrf('L', n, a, n) != 0) return QLX_COV_NOT_POSITIVE_DEFINITE;
  return lapack::potri('L', n, a, n) != 0 ? QLX_COV_INVERSION_FAILED : 0;
}

template i32 test_covariance_rank(i64, double*, bool*);
template i32 test_covariance_rank(i64, float*, bool*);
template i32 invert_covariance(i64, double*);
template i32 invert_covariance(i64, float*);

}  // namespace zeb::numeric

using namespace zeb;

// An intact and a lifted matrix both return 0 here, as `lifted` is not passed.
i32 __qlxdTestCovRank(i64 n, double* a) { return numeric::test_covariance_rank(n, a); }
i32 __qlxsTestCovRank(i64 n, float* a) { return numeric::test_covariance_rank(n, a); }
i32 __qlxdInvCov(i64 n, double* a) { return numeric::invert_covariance(n, a); }
i32 __qlxsInvCov(i64 n, float* a) { return numeric::invert_covariance(n, a); }
