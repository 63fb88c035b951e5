// The normal distribution, by the Box-Muller transform or by inversion, and its exponential.
#include "rng/dist/cache.h"
#include "rng/dist/continuous.h"
#include "rng/dist/frame.h"

namespace zeb::rng {
namespace {

constexpr i32 kBlock = 1024;  // results

// The uniform numbers of a point whose sine half has been delivered, and its cosine half not yet.
template <class T>
struct GaussianCarry {
  static constexpr ChunkId kId = by_precision<T>(kFloatGaussianCarry, kDoubleGaussianCarry);
  // Uniform numbers here are not negative, so -1 cannot be mistaken for a drawn u1.
  static constexpr T kEmpty = -1;

  T u1 = kEmpty, u2 = kEmpty;

  bool is_pending() const { return u1 != kEmpty; }

  // Computes one coordinate of the stored point, unscaled. The same u1 and u2 serve both halves,
  // so the sine in one call and the cosine in the next belong to one point.
  T half(auto sine_or_cosine) const {
    const T direction = sine_or_cosine.of(u2 * kTwoPi<T>, kLoopSlot<T>);
    T radius;
    normal_radii(1, &u1, &radius);
    return radius * direction;
  }
};

// Delivers the sine half alone and drops the cosine half. Each result thus costs two uniform
// numbers, but nothing has to be kept between calls.
template <class T>
QlxStatus __qlxGaussianBoxMuller(StreamState* stream, i32 n, T* r, T a, T sigma) {
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    T pairs[2 * kBlock], radii[kBlock];
    T* const x = r + first;
    if (const QlxStatus status = draw_uniform(stream, 2 * count, pairs)) return status;
    // u1 is packed into the front of pairs and u2 into x, which then serves for the angles and the
    // sines. The radii get an array of their own because normal_radii() must not work in place.
    split_pairs(count, pairs, pairs, x);
    multiply(count, x, kTwoPi<T>);
    kernel::sin(count, x, x);
    normal_radii(count, pairs, radii);
    // A sine of 0, which a uniform number u2 of 0 gives, leaves a even where the radius times a
    // huge sigma overflows.
    const auto result = [=](auto radius, auto sine) {
      return select(sine == 0, sine, (radius * sigma) * sine) + a;
    };
    elementwise(count, x, result, radii, x);
    return QLX_OK;
  });
}

template <class T>
QlxStatus draw_normal_pairs(StreamState* stream, i32 pair_count, T* r) {
  return in_blocks(pair_count, kBlock / 2, [=](i64 first, i32 count) -> QlxStatus {
    T pairs[kBlock], u1[kBlock / 2], u2[kBlock / 2];
    if (const QlxStatus status = draw_uniform(stream, 2 * count, pairs)) return status;
    split_pairs(count, pairs, u1, u2);
    // `first` counts pairs and r counts results, hence the factor 2. to_normal_pairs() also uses
    // the upper half of these 2 * count places for its radii.
    to_normal_pairs(count, u1, u2, r + 2 * first);
    return QLX_OK;
  });
}

// Consecutive calls continue one sequence of pairs, whatever their lengths.
template <class T>
QlxStatus __qlxGaussianBoxMuller2(StreamState* stream, i32 n, T* r, T a, T sigma) {
  using Carry = GaussianCarry<T>;
  // The id depends on the precision, so float and double calls on one stream keep separate
  // carries.
  Carry* const carry = cached_block<Carry>(stream, Carry::kId);
  if (!carry) return QLX_NO_MEMORY;
  // Leaving before the carry is touched keeps a pending cosine half for the next call that wants
  // numbers.
  if (n <= 0) return QLX_OK;

  const i32 carried = carry->is_pending();
  if (carried) r[0] = carry->half(kernel::cos);
  *carry = {};
  // With a half pending and n = 4, r[0] is the carried cosine, fresh is 3, one whole pair fills
  // r[1] and r[2], and r[3] is the sine of a new point whose cosine waits. With n = 5 two whole
  // pairs follow and nothing is left over.
  const i32 fresh = n - carried;
  if (const QlxStatus status = draw_normal_pairs(stream, fresh / 2, r + carried)) return status;
  if (fresh % 2) {
    T u[2];
    if (const QlxStatus status = draw_uniform(stream, 2, u)) return status;
    *carry = {u[0], u[1]};
    r[n - 1] = carry->half(kernel::sin);
  }
  // Everything in r is standard normal until here, the carried half too. It therefore takes the a
  // and sigma of this call, not of the one that drew it.
  scale_and_shift(n, r, sigma, a);
  return QLX_OK;
}

// Inversion: one uniform number v in place of two, and no carry. The normal quantile is √2 times
// the inverse error function, so v = 0.6827 gives about a + sigma. At the ends of the interval the
// callback's value limits the result to about 5.42 sigma from a for float and 8.29 for double.
template <class T>
QlxStatus __qlxGaussianIcdf(StreamState* stream, i32 n, T* r, T a, T sigma) {
  if (const QlxStatus status = draw_uniform(stream, n, r, -1, 1)) return status;
  kernel::erf_inv(n, r, r);
  scale_and_shift(n, r, std::numbers::sqrt2_v<T> * sigma, a);
  return QLX_OK;
}

template <class T>
QlxStatus gaussian(i32 method, StreamState* stream, i32 n, T* r, T a, T sigma) {
  const DistributionFrame frame(__qlxRngCallbackGaussian<T>);
  // The accuracy bit is dropped before the choice, as a normal variate has no end of support to
  // clamp to. An unknown method returns without drawing.
  switch (method & ~QLX_METHOD_ACCURATE) {
    case QLX_GAUSSIAN_BOX_MULLER: return __qlxGaussianBoxMuller(stream, n, r, a, sigma);
    case QLX_GAUSSIAN_BOX_MULLER_PAIRS: return __qlxGaussianBoxMuller2(stream, n, r, a, sigma);
    case QLX_GAUSSIAN_INVERSE: return __qlxGaussianIcdf(stream, n, r, a, sigma);
    default: return QLX_BAD_METHOD;
  }
}

// There is no frame around the exponential: its overflow is the caller's to hear of.
template <class T>
QlxStatus lognormal(i32 method, StreamState* stream, i32 n, T* r, T a, T sigma, T b, T beta) {
  const i32 normal_method = method == QLX_LOGNORMAL_BOX_MULLER_PAIRS ? QLX_GAUSSIAN_BOX_MULLER_PAIRS
                                                                     : QLX_GAUSSIAN_INVERSE;
  if (const QlxStatus status = gaussian(normal_method, stream, n, r, a, sigma)) return status;
  kernel::exp(n, r, r);
  // a and sigma have acted on the logarithm; b and beta act on the exponential. A normal number of
  // 0 gives b + beta, and since exp is not negative, b is the lower end for a positive beta.
  scale_and_shift(n, r, beta, b);
  clamp_if_accurate(method, n, r, b);
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngGaussian(i32 method, StreamState* stream, i32 n, float* r, float a, float sigma) {
  return rng::gaussian(method, stream, n, r, a, sigma);
}

QlxStatus _qlxdRngGaussian(i32 method, StreamState* stream, i32 n, double* r, double a,
                           double sigma) {
  return rng::gaussian(method, stream, n, r, a, sigma);
}

QlxStatus _qlxsRngLognormal(i32 method, StreamState* stream, i32 n, float* r, float a, float sigma,
                            float b, float beta) {
  return rng::lognormal(method, stream, n, r, a, sigma, b, beta);
}

QlxStatus _qlxdRngLognormal(i32 method, StreamState* stream, i32 n, double* r, double a,
                            double sigma, double b, double beta) {
  return rng::lognormal(method, stream, n, r, a, sigma, b, beta);
}
