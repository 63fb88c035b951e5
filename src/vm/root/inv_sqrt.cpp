// InvSqrt: the processor's estimate y of 1/√x, times a series for (1 - e)^(-1/2) with e = 1 - x·y².
// Largest errors in ulp, and where the sweep found them:
//   sInvSqrt HA 0.98 at (0x1.1543acp-126)
//   sInvSqrt LA, EP 2.63 at (0x1.0570e6p-126)
//   dInvSqrt HA 0.53 at (0x1.00011e5bef14ap-394)
//   dInvSqrt LA, EP 1.78 at (0x1.000003a61fd82p+254)
#include "vm/frame/frame.h"
#include "vm/root/inverse_root.h"
#include "vm/tables/inverse_root_nodes.h"

namespace zeb::vm {

namespace {

// y·(1 + e/2 + e²·P(e)) from the nearest node, with the first two terms summed exactly.
double inverse_root_of_positive(double x) {
  constexpr double kToThirtySeconds = 0x1p47 + 1, kSplitter = 0x1p27;
  const ReducedSquare m(x);
  const double y = kInverseRootNodes[(bits(m.significand + kToThirtySeconds) & 63) + 32 * m.parity];

  const auto [hi, lo] = split_by_factor(m.value, kSplitter);
  const double e_exact = 1 - (y * y) * hi, e_rest = lo * (y * y);
  const double e = e_exact - e_rest;
  const double p = horner(e, 0x1.91a80bfbf8b2ap-3, 0x1.ad28a9e3226dfp-3, 0x1.ce000c07a3b3ep-3,
                          0x1.f7fffec1426e4p-3, 0x1.17ffffffe2a26p-2, 0x1.400000000138bp-2,
                          0x1.8000000000001p-2);

  const auto [e_hi, e_lo] = split_by_factor(e_exact, kSplitter);
  const HiLo<double> head = fast_two_sum(y, (0.5 * y) * e_hi);
  const double tail = y * ((p * e) * e - 0.5 * (e_rest - e_lo));
  return ((head.lo + tail) + head.hi) * power_of_two<double>(-m.half_exponent);
}

template <class T>
struct InvSqrt : Kernel<T> {
  static ArqStatus special(T x, T& result) {
    if (is_nan(x)) {
      result = x / x;
    } else if (x == 0) {
      result = 1 / x;
      return ARQ_SINGULARITY;
    } else if (sign_bit(x)) {
      result = raise_invalid<T>();
      return ARQ_DOMAIN_ERROR;
    } else if (is_infinite(x)) {
      result = 0;
    } else {
      const double wide = x;
      result = is_normal(wide) ? inverse_root_of_positive(wide)
                               : inverse_root_of_positive(wide * 0x1p60) * 0x1p30;
    }
    return ARQ_OK;
  }
};

struct FloatLA : InvSqrt<float> {
  static constexpr int kBlock = 16, kStridedBlock = 4;

  static Lanes<f32x4> compute(f32x4 x) {
    const f32x4 y = inverse_root_estimate(x);
    return {((y * x) * y - 3.0f) * (y * -0.5f),
            top_word_outside(x, top_word(0x1p-126f), top_word(kInfinity<float>) - 1)};
  }
};

struct FloatEP : FloatLA {};

// In flush mode the square of a huge argument's estimate would be lost.
struct FloatHA : InvSqrt<float> {
  static constexpr int kBlock = 16;
  // Strided blocks two registers at a time, the faster count for them; unit blocks four.
  using Strided = WithRegistersAtOnce<FloatHA, 2>;

  u32 limit;

  explicit FloatHA(Mode mode) : limit(top_word(mode.flushes() ? 0x1p125f : kInfinity<float>)) {}

  // The estimate is cut to 9 bits, so that its square is exact.
  Lanes<f32x4> compute(f32x4 x) const {
    const f32x4 y = keep_bits(inverse_root_estimate(x), 0xFFFF8000);
    const f32x4 e = (y * y) * x - 1.0f;
    return {y + (e * horner(e, -0.3125f, 0.375f, -0.5f)) * y,
            top_word_outside(x, top_word(0x1p-126f), limit - 1)};
  }
};

struct DoubleInvSqrt : InvSqrt<double> {
  static constexpr int kBlock = 16;

  u32 limit;

  explicit DoubleInvSqrt(Mode mode) : limit(top_word(mode.flushes() ? 0x1p1021 : 0x1p1022)) {}
};

struct DoubleLA : DoubleInvSqrt {
  using DoubleInvSqrt::DoubleInvSqrt;

  Lanes<f64x2> compute(f64x2 x) const {
    const f64x2 y = inverse_root_seed(x);
    return {y * (inverse_root_series(1.0 - x * (y * y)) + 1.0),
            top_word_outside(x, top_word(0x1p-1020), limit - 1)};
  }
};

// From 2^-970 on, the low part of x is zero or normal.
struct DoubleHA : DoubleInvSqrt {
  using DoubleInvSqrt::DoubleInvSqrt;

  Lanes<f64x2> compute(f64x2 x) const {
    const f64x2 y = inverse_root_seed(x);
    return {y + inverse_root_series(seed_error(truncated_halves(x), y)) * y,
            top_word_outside(x, top_word(0x1p-970), limit - 1)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, InvSqrt, FloatLA, FloatHA, FloatEP, 1.997f, 3.693f, 1.995f)
ZEB_VM_FUNCTION(d, InvSqrt, DoubleLA, DoubleHA, DoubleLA, 14.892f, 16.877f, 14.892f)

}  // namespace zeb::vm
