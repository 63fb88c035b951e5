// The distributions whose quantile function is elementary. Each takes uniform numbers through a few
// vector functions, and then to its displacement a and its scale beta.
#include "rng/dist/continuous.h"
#include "rng/dist/frame.h"

namespace zeb::rng {
namespace {

template <class T>
QlxStatus draw_logarithms(StreamState* stream, i32 n, T* r) {
  if (const QlxStatus status = draw_uniform(stream, n, r)) return status;
  kernel::ln(n, r, r);
  return QLX_OK;
}

// a - beta ln u
template <class T>
QlxStatus exponential(i32 method, StreamState* stream, i32 n, T* r, T a, T beta) {
  const DistributionFrame frame(__qlxRngCallbackAny<T>);
  if (const QlxStatus status = draw_logarithms(stream, n, r)) return status;
  // ln u is not positive, so for a positive beta the results start at a and go up: with u = 0.5, a
  // = 2 and beta = 3, 2 + 0.693 * 3 = 4.079.
  update(n, r, [=](auto ln_u) { return a - ln_u * beta; });
  clamp_if_accurate(method, n, r, a);
  return QLX_OK;
}

// a + beta tan v for v between -π/2 and π/2
template <class T>
QlxStatus cauchy(StreamState* stream, i32 n, T* r, T a, T beta) {
  // π/2 is irrational, so no T equals it and tan meets no pole even at the ends of the interval.
  // It does get large there, about 2.3e7 in magnitude for float. This function installs no
  // callback.
  constexpr T kHalfPi = std::numbers::pi_v<T> / 2;
  if (const QlxStatus status = draw_uniform(stream, n, r, -kHalfPi, kHalfPi)) return status;
  kernel::tan(n, r, r);
  // The scale comes before the shift here, the reverse of this function's own parameters. For v =
  // π/4, a = 2 and beta = 3 the result is 2 + 3 * 1 = 5.
  scale_and_shift(n, r, beta, a);
  return QLX_OK;
}

// a + beta ln(-ln u)
template <class T>
QlxStatus gumbel(StreamState* stream, i32 n, T* r, T a, T beta) {
  // exponential() has a frame of its own, which ends when it returns. This outer one is what
  // covers the second logarithm, where an exponential variate of 0 would otherwise give minus
  // infinity.
  const DistributionFrame frame(__qlxRngCallbackAny<T>);
  // With displacement 0 and scale 1 this leaves -ln u in r. T is named because the integer
  // literals would conflict with its deduction from r.
  if (const QlxStatus status = exponential<T>(QLX_METHOD_DEFAULT, stream, n, r, 0, 1))
    return status;
  kernel::ln(n, r, r);
  scale_and_shift(n, r, beta, a);
  return QLX_OK;
}

// a ± beta ln u1, with the sign from u2
template <class T>
QlxStatus laplace(StreamState* stream, i32 n, T* r, T a, T beta) {
  constexpr i32 kBlock = 1024;
  const DistributionFrame frame(__qlxRngCallbackAny<T>);
  // For a positive beta, u2 <= 0.5 puts the result above a, since ln u1 is not positive. With u1 =
  // 0.5, a = 0 and beta = 2, a u2 of 0.3 gives 1.386 and one of 0.8 gives -1.386.
  const auto signed_result = [=]<class V>(V ln_u1, V u2) {
    return select(u2 <= T{0.5}, splat<V>(-beta), splat<V>(beta)) * ln_u1 + a;
  };
  return in_full_blocks_and_rest(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    // Each result uses two uniform numbers, so the buffer holds twice a block, and count must not
    // exceed kBlock.
    T u[2 * kBlock];
    T* const x = r + first;
    if (const QlxStatus status = draw_uniform(stream, 2 * count, u)) return status;
    // The first of each pair goes to x, the second to the front half of u, over numbers already
    // read.
    split_pairs(count, u, x, u);
    kernel::ln(count, x, x);
    elementwise(count, x, signed_result, x, u);
    return QLX_OK;
  });
}

// a + beta root(-ln u), where take_roots() works on r in place
template <class T>
QlxStatus root_of_exponential(i32 method, StreamState* stream, i32 n, T* r, T a, T beta,
                              auto take_roots) {
  // This callback replaces singularities alone. Under __qlxRngCallbackAny a power that overflows
  // in take_roots() would turn into the logarithm of the smallest number, a negative variate.
  const DistributionFrame frame(__qlxRngCallbackPole<T>);
  if (const QlxStatus status = draw_logarithms(stream, n, r)) return status;
  // The sign has to change before take_roots(), since a square root or a real power of a negative
  // number is not defined.
  update(n, r, [](auto ln_u) { return -ln_u; });
  take_roots();
  scale_and_shift(n, r, beta, a);
  clamp_if_accurate(method, n, r, a);
  return QLX_OK;
}

// There is no factor 2 under the root, so beta is √2 times the sigma of the usual Rayleigh form.
// For u = e^-4 the result is a + 2 beta.
template <class T>
QlxStatus rayleigh(i32 method, StreamState* stream, i32 n, T* r, T a, T beta) {
  return root_of_exponential(method, stream, n, r, a, beta, [=] { kernel::sqrt(n, r, r); });
}

template <class T>
QlxStatus weibull(i32 method, StreamState* stream, i32 n, T* r, T alpha, T a, T beta) {
  return root_of_exponential(method, stream, n, r, a, beta, [=] {
    // A shape of 1 is the plain exponential and needs no power. For alpha = 0.5 the exponent is 2,
    // so -ln u = 3 becomes 9.
    if (alpha != 1) kernel::powx(n, r, 1 / alpha, r);
  });
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngExponential(i32 method, StreamState* stream, i32 n, float* r, float a,
                              float beta) {
  return rng::exponential(method, stream, n, r, a, beta);
}

QlxStatus _qlxdRngExponential(i32 method, StreamState* stream, i32 n, double* r, double a,
                              double beta) {
  return rng::exponential(method, stream, n, r, a, beta);
}

// The method is ignored for Cauchy, Gumbel and Laplace, whose support is the whole real line and
// so has no lower end to clamp to.
QlxStatus _qlxsRngCauchy(i32, StreamState* stream, i32 n, float* r, float a, float beta) {
  return rng::cauchy(stream, n, r, a, beta);
}

QlxStatus _qlxdRngCauchy(i32, StreamState* stream, i32 n, double* r, double a, double beta) {
  return rng::cauchy(stream, n, r, a, beta);
}

QlxStatus _qlxsRngGumbel(i32, StreamState* stream, i32 n, float* r, float a, float beta) {
  return rng::gumbel(stream, n, r, a, beta);
}

QlxStatus _qlxdRngGumbel(i32, StreamState* stream, i32 n, double* r, double a, double beta) {
  return rng::gumbel(stream, n, r, a, beta);
}

QlxStatus _qlxsRngLaplace(i32, StreamState* stream, i32 n, float* r, float a, float beta) {
  return rng::laplace(stream, n, r, a, beta);
}

QlxStatus _qlxdRngLaplace(i32, StreamState* stream, i32 n, double* r, double a, double beta) {
  return rng::laplace(stream, n, r, a, beta);
}

QlxStatus _qlxsRngRayleigh(i32 method, StreamState* stream, i32 n, float* r, float a, float beta) {
  return rng::rayleigh(method, stream, n, r, a, beta);
}

QlxStatus _qlxdRngRayleigh(i32 method, StreamState* stream, i32 n, double* r, double a,
                           double beta) {
  return rng::rayleigh(method, stream, n, r, a, beta);
}

QlxStatus _qlxsRngWeibull(i32 method, StreamState* stream, i32 n, float* r, float alpha, float a,
                          float beta) {
  return rng::weibull(method, stream, n, r, alpha, a, beta);
}

QlxStatus _qlxdRngWeibull(i32 method, StreamState* stream, i32 n, double* r, double alpha, double a,
                          double beta) {
  return rng::weibull(method, stream, n, r, alpha, a, beta);
}
