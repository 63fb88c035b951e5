// The hyperbolic sine of |x|, by the addition formula of addition.h, with the sign of x.
// Largest errors in ulp, and where the sweep found them:
//   sSinh HA 0.73 at (0x1.48867ap+0)
//   sSinh LA 2.03 at (0x1.88cbc4p-2)
//   sSinh EP 12.9 bits at (0x1.fffffep-13)
//   dSinh HA 0.88 at (0x1.bc8c618e1bba5p-4)
//   dSinh LA, EP 2.14 at (-0x1.deb5493fa44fcp-9)

#include "vm/frame/frame.h"
#include "vm/hyperbolic/addition.h"
#include "vm/tables/sinh_table128.h"
#include "vm/tables/sinh_table16.h"
#include "vm/tables/sinh_table_f32.h"

namespace zeb::vm {
namespace {

template <class T>
struct Sinh : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static ArqStatus special(T x, T& result) {
    if (!is_finite(x)) {
      result = x + x;
      return ARQ_OK;
    }
    const ArqStatus status = large_cosh(x, result);
    result = or_sign(result, x);
    return status;
  }
};

// Both exponentials come in two parts, since they cancel for small a.
struct DoubleHA : Sinh<double> {
  // Its blocks go two to a slice of four registers, which moves a few values through the stack and
  // still takes less time than a slice of two.
  static constexpr int kBlock = 4;

  static Lanes<f64x2> compute(f64x2 x) {
    // The first step is left out: there r would cancel up to half of sinh a.
    const f64x2 doublings = abs(x) * kLog2E<double>;
    const auto [steps, r] =
        Split<f64x2, 16>(x, where(greater_equal(doublings, kSinhHAFirstStepFrom), doublings));
    const f64x2 r2 = r * r;
    const f64x2 even =
        horner(r2, 0x1.a01ac1b806259p-16, 0x1.6c16c1902580bp-10, 0x1.5555555554b4cp-5, 0.5) * r2;
    const f64x2 odd =
        horner(r2, 0x1.a026d06015ec6p-13, 0x1.111110edc6edap-7, 0x1.5555555555ca6p-3) * r2;

    // A low part that is zero, or would not stay normal, cannot be scaled by its exponent field.
    const auto [up_hi, up_lo, down_hi, down_lo] = gather(ArqSinhHATable, steps.row());
    const i64x2 scalable = greater_equal(abs(down_lo), from_bits(steps.exponent()));
    const f64x2 rising = steps.scale(up_hi), falling = steps.unscale(down_hi);
    const f64x2 value = rising - falling;
    const f64x2 value_lo = (steps.scale(up_lo) - (falling + (value - rising))) -
                           where(scalable, steps.unscale(down_lo));

    const f64x2 linear = r * (rising + falling);
    const f64x2 sum = value + (linear + ((value_lo + odd * linear) + even * value));
    return {or_sign(sum, x), magnitude_above(x, kLargestSinhHA)};
  }
};

// The table splits e^a / 2 into a hyperbolic sine and the rest, so that nothing cancels for m = 0.
// Also serves EP.
struct DoubleLA : Sinh<double> {
  static constexpr int kBlock = 8, kStridedBlock = 4;

  static Lanes<f64x2> compute(f64x2 x) {
    const auto [steps, r] = Split<f64x2, 128>(x);
    const auto [sine, rest] = gather(ArqSinhLATable, steps.row());
    const f64x2 rising = steps.scale(rest), falling = steps.unscale(rest);
    const f64x2 value = (rising - falling) + steps.scale(sine);
    const f64x2 slope = steps.scale(sine) + (falling + rising);

    const f64x2 sinh_r =
        r + (horner(r * r, 0x1.111115712f425p-7, 0x1.55555555554adp-3) * (r * r)) * r;
    const f64x2 sum = value + (cosh_less_one(r) * value + sinh_r * slope);
    return {or_sign(sum, x), magnitude_above(x, kLargestDouble)};
  }
};

struct FloatHA : Sinh<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    constexpr i32 kRowsLedByX = 32;

    Cubics cubic(x, sSinhHATable);
    cubic.lead = select(i32x4(cubic.row) < kRowsLedByX, abs(x), cubic.lead);
    return {or_sign(cubic.sum(), x), magnitude_above(x, kLargestWithCubics)};
  }
};

template <auto& kAdvance>
struct FloatFast : Sinh<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const WholeDoublings split(x);
    return {or_sign(kAdvance(split.sinh_a, split.cosh_a, split.r), x),
            magnitude_above(x, kLargestWithoutTable)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Sinh, FloatFast<advance_la>, FloatHA, FloatFast<advance_ep>, 7.764f, 13.645f,
                6.879f)
ZEB_VM_FUNCTION(d, Sinh, DoubleLA, DoubleHA, DoubleLA, 20.719f, 35.464f, 20.719f)

}  // namespace zeb::vm
