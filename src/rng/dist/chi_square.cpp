// The chi-square distribution with v degrees of freedom: from normal or uniform numbers where a few
// suffice, and otherwise as a gamma distribution.
#include "rng/dist/continuous.h"
#include "rng/dist/frame.h"

namespace zeb::rng {
namespace {

// r[i] starts as `initial` and takes in `terms` consecutive draws, by r[i] = fold(r[i], drawn).
template <class T>
QlxStatus fold_draws(i32 n, T* r, i32 terms, T initial, auto draw, auto fold) {
  constexpr i32 kBlock = 1024;  // draws
  std::fill_n(r, n, initial);
  return in_blocks(n, kBlock / terms, [=](i64 first, i32 count) -> QlxStatus {
    T drawn[kBlock];
    T* const x = r + first;
    if (const QlxStatus status = draw(terms * count, drawn)) return status;
    for (i32 k = 0; k < terms; ++k) {
      for (i32 i = 0; i < count; ++i) x[i] = fold(x[i], drawn[i * terms + k]);
    }
    return QLX_OK;
  });
}

template <class T>
QlxStatus sum_of_squares(StreamState* stream, i32 n, T* r, i32 v) {
  const auto draw = [=](i32 count, T* z) {
    return draw_gaussian<T>(QLX_GAUSSIAN_INVERSE, stream, count, z, 0, 1);
  };
  return fold_draws<T>(n, r, v, 0, draw, [](T sum, T z) { return sum + z * z; });
}

// -2 ln(u1 u2 ...), with the fastest logarithm in float too.
template <class T>
QlxStatus log_of_product(StreamState* stream, i32 n, T* r, i32 factors) {
  const auto draw = [=](i32 count, T* u) { return draw_uniform(stream, count, u); };
  const auto times = [](T product, T u) { return product * u; };
  if (const QlxStatus status = fold_draws<T>(n, r, factors, 1, draw, times)) return status;
  kernel::ln.in_slot(ARQ_SLOT_EP, n, r, r);
  multiply(n, r, T{-2});
  return QLX_OK;
}

template <class T>
QlxStatus chi_square(StreamState* stream, i32 n, T* r, i32 v) {
  constexpr i32 kLargestForProduct = 16;
  const ScopedCallback callback(__qlxRngCallbackPole<T>);
  if (v == 1 || v == 3) return sum_of_squares(stream, n, r, v);
  if (v > 0 && v <= kLargestForProduct && v % 2 == 0) return log_of_product(stream, n, r, v / 2);
  return draw_gamma<T>(QLX_METHOD_DEFAULT, stream, n, r, static_cast<T>(v) / 2, 0, 2);
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngChiSquare(i32, StreamState* stream, i32 n, float* r, i32 v) {
  return rng::chi_square(stream, n, r, v);
}

QlxStatus _qlxdRngChiSquare(i32, StreamState* stream, i32 n, double* r, i32 v) {
  return rng::chi_square(stream, n, r, v);
}
