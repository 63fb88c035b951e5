// ln(1 + x), from 1 + x in two parts. The result takes the sign of x, which matters for -0.
//
// Large arguments, whose scale factor would leave the normal range, go to a scalar logarithm.
//
// Largest errors in ulp, and where the sweep found them:
//   sLog1p HA 0.63 at (0x1.001566p-9)
//   sLog1p LA 2.11 at (0x1.55a5f6p-2)
//   sLog1p EP 12.3 bits at (-0x1.c501e8p-3)
//   dLog1p HA 0.75 at (-0x1.ffbff848af273p-11)
//   dLog1p LA 2.59 at (0x1.fffff843c1cp-12)
//   dLog1p EP 31.0 bits at (-0x1.ffc00554b3419p-11)

#include "vm/explog/constants.h"
#include "vm/explog/ln_of_sum.h"
#include "vm/explog/scalar_log.h"
#include "vm/frame/frame.h"
#include "vm/tables/ln_node_table64_f32.h"

namespace zeb::vm {
namespace {

double ln_of_large(double x) { return ln_of_positive(x); }

// In single precision, with the errors of its sums kept.
float ln_of_large(float x) {
  constexpr float kSeries[] = {-0x1.000b4p-3f, 0x1.249c02p-3f, -0x1.555556p-3f,
                               0x1.99999ap-3f, -0.25f,         0x1.555556p-2f,
                               -0.5f};

  const Normalized<float> parts(x);
  const auto [c, ln_hi, ln_lo] = ln_node_table64_f32[parts.node()];
  const auto [coarse, coarse_error] = fast_two_sum(parts.k * kLn2Parts<float>.hi, ln_hi);
  const auto [m_hi, m_lo] = parts.split(0x1p13f);
  const float u_hi = m_hi * c - 1, u_lo = c * m_lo;
  const float u = u_hi + u_lo;

  const auto [small, small_error] =
      fast_two_sum(coarse_error + (parts.k * kLn2Parts<float>.lo + ln_lo), u_lo);
  const auto [sum, sum_error] = fast_two_sum(u_hi + coarse, small);
  return sum + (sum_error + (small_error + horner(u, kSeries) * u * u));
}

template <class T>
struct Log1p : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static Lanes<Vec<T>> finish(Vec<T> x, Vec<T> value) {
    constexpr T kAboveMinusOne = -1 + std::numeric_limits<T>::epsilon() / 2;
    return {or_sign(value, x), not_between(x, kAboveMinusOne, kLog1pLargest<T>)};
  }

  static ArqStatus special(T x, T& result) { return checked_log<T>(x + 1, result, ln_of_large); }
};

// ---- Double precision ----

struct DoubleHA : Log1p<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const SumReduction reduced(short_one_plus_unless_tiny(x));
    const HiLo<f64x2> coarse = coarse_ln(reduced), r = reduced.r;
    const auto [sum, error] = fast_two_sum(coarse.hi, r.hi);
    return finish(x, sum + (error + ((coarse.lo + r.lo) + ln_tail(r.hi))));
  }
};

// Its largest error is for results just below 2^-11. There the estimate may give c = 1023; the
// entry ln(1024/1023) and r then nearly cancel, and half an ulp of the entry is two of the result.
struct DoubleLA : Log1p<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    return finish(x, SumReduction(short_one_plus_unless_tiny(x)).ln_la());
  }
};

struct DoubleEP : Log1p<double> {
  static Lanes<f64x2> compute(f64x2 x) { return finish(x, SumReduction(one_plus(x)).ln_ep()); }
};

// ---- Single precision ----

struct FloatHA : Log1p<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    return finish(x, SumReduction(short_one_plus_unless_tiny(x)).ln_ha());
  }
};

template <auto& kSeries, int kUnit>
struct FloatFast : Log1p<float> {
  static constexpr int kBlock = kUnit, kStridedBlock = 32;

  static Lanes<f32x4> compute(f32x4 x) {
    const HiLo<f32x4> sum = one_plus(x);
    return {or_sign(reduce_centred(sum).ln(kSeries), x),
            top_word_outside(sum.hi, top_word(0x1p-126f), top_word(0x1p127f) - 1)};
  }
};

using FloatLA = FloatFast<kCentredSumLA, 32>;
using FloatEP = FloatFast<kCentredLnEP, 16>;

}  // namespace

ZEB_VM_FUNCTION(s, Log1p, FloatLA, FloatHA, FloatEP, 10.163f, 13.213f, 7.156f)
ZEB_VM_FUNCTION(d, Log1p, DoubleLA, DoubleHA, DoubleEP, 26.303f, 29.559f, 22.23f)

}  // namespace zeb::vm
