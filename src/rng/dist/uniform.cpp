// Uniform reals, which are the generator's own, and uniform integers, which are their floors.
#include "rng/dist/arrays.h"

namespace zeb::rng {
namespace {

template <class T>
QlxStatus uniform(i32 method, StreamState* stream, i32 n, T* r, T a, T b) {
  if (const QlxStatus status = draw_uniform(stream, n, r, a, b)) return status;
  clamp_if_accurate(method, n, r, a, b);
  return QLX_OK;
}

QlxStatus uniform_integers(StreamState* stream, i32 n, i32* r, double a, double b) {
  constexpr i32 kBlock = 1024;
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    double x[kBlock];
    if (const QlxStatus status = draw_uniform(stream, count, x, a, b)) return status;
    for (i32 i = 0; i < count; ++i) {
      // A draw can round to b; one that is NaN or below a breaks its generator's contract.
      const double value = x[i] >= a ? std::min(x[i], b - 1) : a;
      const i64 truncated = static_cast<i64>(value);
      r[first + i] = static_cast<i32>(truncated - (truncated > value));
    }
    return QLX_OK;
  });
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxsRngUniform(i32 method, StreamState* stream, i32 n, float* r, float a, float b) {
  return rng::uniform(method, stream, n, r, a, b);
}

QlxStatus _qlxdRngUniform(i32 method, StreamState* stream, i32 n, double* r, double a, double b) {
  return rng::uniform(method, stream, n, r, a, b);
}

QlxStatus _qlxiRngUniform(i32, StreamState* stream, i32 n, i32* r, i32 a, i32 b) {
  return rng::uniform_integers(stream, n, r, a, b);
}
