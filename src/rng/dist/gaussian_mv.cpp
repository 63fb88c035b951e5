// The multivariate normal distribution: a + T z for a vector z of standard normal numbers.
#include <functional>

#include "platform/blas.h"
#include "rng/dist/continuous.h"

namespace zeb::rng {
namespace {

// Each of n vectors becomes T times itself. Rows of T are columns to the core library, which so
// sees a full T as its transpose.
template <class T>
void multiply_by_triangle(i32 n, T* r, i32 dimen, i32 mstorage, const T* t) {
  constexpr i32 kLargestSmallOrder = 10;
  if (mstorage == QLX_MATRIX_PACKED) {
    blas::packed_trmm<T>('L', 'L', 'N', 'N', dimen, n, 1, t, r, dimen);
  } else {
    const auto trmm = dimen <= kLargestSmallOrder ? blas::small_trmm<T> : blas::large_trmm<T>;
    trmm('L', 'U', 'T', 'N', dimen, n, 1, t, dimen, r, dimen);
  }
}

template <class T>
QlxStatus gaussian_mv(i32 method, StreamState* stream, i32 n, T* r, i32 dimen, i32 mstorage,
                      const T* a, const T* t) {
  if (dimen == 1) return draw_gaussian<T>(method, stream, n, r, a[0], t[0]);
  if (mstorage < QLX_MATRIX_FULL || mstorage > QLX_MATRIX_DIAGONAL) return QLX_BAD_ARGUMENT;
  // The core library's products refuse a negative count or order, and may end the process.
  i32 total;
  if (n < 0 || dimen < 1 || __builtin_mul_overflow(n, dimen, &total)) return QLX_BAD_ARGUMENT;
  if (const QlxStatus status = draw_gaussian<T>(method, stream, total, r, 0, 1)) return status;

  if (mstorage == QLX_MATRIX_DIAGONAL) {
    const auto affine = [](auto z, auto sigma, auto mean) { return z * sigma + mean; };
    for (T* x = r; x < r + total; x += dimen) elementwise(dimen, x, affine, x, t, a);
  } else {
    multiply_by_triangle(n, r, dimen, mstorage, t);
    for (T* x = r; x < r + total; x += dimen) elementwise(dimen, x, std::plus(), x, a);
  }
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngGaussianMV(i32 method, StreamState* stream, i32 n, float* r, i32 dimen,
                             i32 mstorage, const float* a, const float* t) {
  return rng::gaussian_mv(method, stream, n, r, dimen, mstorage, a, t);
}

QlxStatus _qlxdRngGaussianMV(i32 method, StreamState* stream, i32 n, double* r, i32 dimen,
                             i32 mstorage, const double* a, const double* t) {
  return rng::gaussian_mv(method, stream, n, r, dimen, mstorage, a, t);
}
