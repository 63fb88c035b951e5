// The imputation's private stream of normal and gamma variates. It starts from one seed in every
// call, so the results depend on the input alone.
#pragma once

#include "platform/blas.h"
#include "zeb/rng.h"

namespace zeb::stats {

class NormalSource : NonCopyable {
 public:
  ~NormalSource() {
    if (stream_) __qlxDeleteStream(&stream_);
  }

  QlxStatus open() {
    // 2^50 + 1. Only an odd state gives this generator its full period.
    constexpr u32 kSeed[] = {1, 0x40000};
    return __qlxNewStreamEx(&stream_, QLX_BRNG_MCG59, 2, kSeed);
  }

  // Standard normal variates. False if the generator fails.
  template <class T>
  bool draw(i64 count, T* variates) {
    const auto gaussian = for_type<T>(_qlxsRngGaussian, _qlxdRngGaussian);
    return gaussian(QLX_GAUSSIAN_INVERSE, stream_, i32(count), variates, 0, 1) >= 0;
  }

  // One gamma variate of that shape and scale. False if the generator fails.
  template <class T>
  bool draw_gamma(T shape, T scale, T& variate) {
    const auto gamma = for_type<T>(_qlxsRngGamma, _qlxdRngGamma);
    return gamma(QLX_METHOD_DEFAULT, stream_, 1, &variate, shape, 0, scale) >= 0;
  }

  // Vectors whose covariance has the Cholesky factor that potrf() leaves with 'U'.
  template <class T>
  bool draw_vectors(i64 count, i64 dimension, const T* mean, const T* factor, T* vectors) {
    const auto gaussian = for_type<T>(_qlxsRngGaussianMV, _qlxdRngGaussianMV);
    return gaussian(QLX_GAUSSIAN_INVERSE, stream_, i32(count), vectors, i32(dimension),
                    QLX_MATRIX_FULL, mean, factor) >= 0;
  }

 private:
  StreamState* stream_ = nullptr;
};

}  // namespace zeb::stats
