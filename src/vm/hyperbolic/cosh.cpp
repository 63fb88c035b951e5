// The hyperbolic cosine, by the addition formula of addition.h.
// Largest errors in ulp, and where the sweep found them:
//   sCosh HA 0.58 at (0x1.30ea92p+6)
//   sCosh LA 1.85 at (0x1.004336p+3)
//   sCosh EP 14.4 bits at (0x1.fe293p+2)
//   dCosh HA 0.76 at (0x1.1779a1a61e8fdp-9)
//   dCosh LA, EP 1.52 at (0x1.1fb69803ea32bp+3)

#include "vm/frame/frame.h"
#include "vm/hyperbolic/addition.h"
#include "vm/tables/cosh_table128.h"
#include "vm/tables/cosh_table256.h"
#include "vm/tables/cosh_table_f32.h"

namespace zeb::vm {
namespace {

template <class T>
struct Cosh : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static ArqStatus special(T x, T& result) {
    if (is_finite(x)) return large_cosh(x, result);
    result = x * x;
    return ARQ_OK;
  }
};

struct DoubleHA : Cosh<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const auto [steps, r] = Split<f64x2, 128>(x);
    const f64x2 r2 = r * r;
    const f64x2 even = horner(r2, 0x1.55555acca171dp-5, 0x1.fffffffffff58p-2) * r2;
    const f64x2 odd = (horner(r2, 0x1.1111121a1cf67p-7, 0x1.55555555555e6p-3) * r2) * r;

    const auto [hi, lo, inverse] = gather(ArqCoshHATable, steps.row());
    const f64x2 rising = steps.scale(hi), falling = steps.unscale(inverse);
    const f64x2 small =
        ((falling + rising) * even + steps.scale(lo)) + (rising - falling) * (r + odd);
    return {(small + falling) + rising, magnitude_above(x, kLargestDouble)};
  }
};

// Also serves EP.
struct DoubleLA : Cosh<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    constexpr HiLo<double> kShorterLn2{0x1.62e42fefcp-1, -0x1.c610ca86c3899p-37};

    // 2^(-j/256) is half of 2^((256 - j)/256).
    const auto [steps, r] = Split<f64x2, 256>(x, kShorterLn2);
    const f64x2 mirrored = steps.unscale(gather(ArqCoshLATable, 256 - steps.row()));
    const f64x2 falling = from_bits(bits(mirrored) - Ieee<double>::kHiddenBit);
    const f64x2 rising = steps.scale(gather(ArqCoshLATable, steps.row()));

    const f64x2 value = falling + rising, slope = rising - falling;
    const f64x2 sinh_r = r + (0x1.5555570813e14p-3 * (r * r)) * r;
    return {value + (slope * sinh_r + cosh_less_one(r) * value),
            magnitude_above(x, kLargestDouble)};
  }
};

struct FloatHA : Cosh<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    return {Cubics(x, sCoshHATable).sum(), magnitude_above(x, kLargestWithCubics)};
  }
};

template <auto& kAdvance>
struct FloatFast : Cosh<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const WholeDoublings split(x);
    return {kAdvance(split.cosh_a, split.sinh_a, split.r),
            magnitude_above(x, kLargestWithoutTable - 1)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Cosh, FloatFast<advance_la>, FloatHA, FloatFast<advance_ep>, 7.76f, 11.394f,
                6.505f)
ZEB_VM_FUNCTION(d, Cosh, DoubleLA, DoubleHA, DoubleLA, 18.412f, 21.073f, 18.412f)

}  // namespace zeb::vm
