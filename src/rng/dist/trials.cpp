// Independent trials that succeed with the probability p: the outcome of one, and the failures
// before the first success. Each variate takes one float uniform number.
#include "rng/dist/counts.h"
#include "rng/dist/frame.h"

namespace zeb::rng {
namespace {

// Numbers that are not negative are ordered as their encodings are.
QlxStatus bernoulli(StreamState* stream, i32 n, i32* r, double p) {
  const i32 threshold = p >= 1 ? kLargestCount : signed_bits(static_cast<float>(p));  // u may be 1
  if (const QlxStatus status = draw_uniform(stream, n, as_floats(r))) return status;
  convert_floats(n, as_floats(r), r, [=](f32x4 u) { return -(signed_bits(u) < threshold); });
  return QLX_OK;
}

// The integer part of ln u / ln(1 - p).
QlxStatus geometric(StreamState* stream, i32 n, i32* r, double p) {
  constexpr i32 kBlock = 1024;
  const double ln_q = __qlxdLn(1 - p);
  const float factor = ln_q == 0 ? std::numeric_limits<float>::lowest() : 1 / ln_q;
  const DistributionFrame frame(__qlxRngCallbackAny<float>);
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    float u[kBlock];
    if (const QlxStatus status = draw_uniform(stream, count, u)) return status;
    kernel::ln(count, u, u);
    convert_floats(count, u, r + first, [=](f32x4 ln_u) { return to_counts(ln_u * factor); });
    return QLX_OK;
  });
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngBernoulli(i32, StreamState* stream, i32 n, i32* r, double p) {
  return rng::bernoulli(stream, n, r, p);
}

QlxStatus _qlxiRngGeometric(i32, StreamState* stream, i32 n, i32* r, double p) {
  return rng::geometric(stream, n, r, p);
}
