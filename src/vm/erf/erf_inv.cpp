// erfinv x = x · F(1 - |x|), with F from the tables of inverse_pieces.h.
// Largest errors in ulp, and where the sweep found them:
//   sErfInv HA 0.51 at (0x1.fb1b84p-2)
//   sErfInv LA 3.08 at (0x1.e10702p-2)
//   sErfInv EP 12.9 bits at (0x1.ffffc2p-2)
//   dErfInv HA 0.51 at (-0x1.fffffffffd012p-2)
//   dErfInv LA 1.96 at (-0x1.8fff2689d3474p-1)
//   dErfInv EP 26.0 bits at (-0x1.ffffffffffc51p-2)
#include "vm/erf/erf_inv_limits.h"
#include "vm/erf/inverse_pieces.h"
#include "vm/erf/inverse_tail.h"
#include "vm/frame/frame.h"
#include "vm/tables/erf_inv_ep.h"
#include "vm/tables/erf_inv_ep_f32.h"
#include "vm/tables/erf_inv_ha.h"
#include "vm/tables/erf_inv_ha_f32.h"
#include "vm/tables/erf_inv_la.h"
#include "vm/tables/erf_inv_la_f32.h"

namespace zeb::vm {
namespace {

// Near zero, erfinv x = x √π / 2.
float times_slope(float x) {
  constexpr double kHalfRootPi = 0x1.c5bf891b4ef6bp-1;
  return x * kHalfRootPi;
}

double times_slope(double x) {
  constexpr HiLo<double> kHalfRootPi = {0x1.c5cp-1, -0x1.db92c4255618fp-19};
  constexpr double kScale = 0x1p256, kScaledMinimum = kScale * std::numeric_limits<double>::min();

  const double scaled = x * kScale, scaled_hi = short_head(scaled);
  const double hi = scaled_hi * kHalfRootPi.hi;
  const double lo = kHalfRootPi.hi * (scaled - scaled_hi) + scaled * kHalfRootPi.lo;
  if (abs(hi + lo) >= kScaledMinimum) return (hi + lo) / kScale;

  // Added to the smallest normal number, the product is rounded once to the grid of the subnormals,
  // and its bits can be read from the fraction whatever the flush mode.
  const double offset = raise_underflow<double>() + copy_sign(kScaledMinimum, x);
  const double head = short_head((hi + lo) + offset);
  return keep_bits(head + (lo + (hi - (head - offset))), ~Ieee<double>::kExponentMask);
}

template <class T>
ArqStatus erf_inv_special(T argument, T& result) {
  const T x = times_one(argument);
  if (is_nan(x) || is_zero(x)) {
    result = x;
  } else if (abs(x) < 1) {
    result = times_slope(x);
  } else if (abs(x) == 1) {
    result = raise_divide_by_zero(x);
    return ARQ_SINGULARITY;
  } else {
    result = raise_invalid<T>();
    return ARQ_DOMAIN_ERROR;
  }
  return ARQ_OK;
}

template <const auto& kTable, class T = typename InversePieces<kTable>::T>
struct ErfInv : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static auto compute(Vec<T> x) {
    const auto outside = magnitude_outside(x, kErfInvLowestWord<T>, top_word(T{1}) - 1);
    return InversePieces<kTable>::times(x, T{1} - abs(x), outside);
  }

  static ArqStatus special(T x, T& result) { return erf_inv_special(x, result); }
};

// A clamp keeps every lane inside the table, so tiny arguments and NaNs stay on the vector path.
struct DoubleEP : ErfInv<dErfInv_EP_Coeffs> {
  static auto compute(f64x2 x) {
    const f64x2 y = 1 - min(abs(x), splat<f64x2>(1 - 0x1p-53));
    return InversePieces<dErfInv_EP_Coeffs>::times(x, y, greater_equal(abs(x), 1.0));
  }
};

// Float EP takes its blocks two chains at a time: all four of a block at once would move values
// through the stack.
struct FloatEPInPairs : ErfInv<sErfInv_EP_Coeffs> {
  static constexpr bool kChainsInSlices = true;
  static constexpr int kRegistersAtOnce = 2;
};

}  // namespace

ZEB_VM_FUNCTION(s, ErfInv, ErfInv<sErfInv_LA_Coeffs>, ErfInv<sErfInv_HA_Coeffs>, FloatEPInPairs,
                8.601f, 20.335f, 5.851f)
ZEB_VM_FUNCTION(d, ErfInv, ErfInv<dErfInv_LA_Coeffs>, ErfInv<dErfInv_HA_Coeffs>, DoubleEP, 27.379f,
                44.288f, 13.977f)

}  // namespace zeb::vm
