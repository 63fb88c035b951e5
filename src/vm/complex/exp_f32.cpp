// Exp of single-precision complex elements: e^x (cos y + i sin y). The sine and cosine always come
// from one polynomial in double precision; HA takes e^x and the products in double precision too.
// Largest errors, as docs/accuracy.md gives them, and where the sweep found them:
//   cExp HA 0.79 at (-0x1.ffc5c4p-10, -0x1.faae48p-1)
//   cExp LA, EP 1.94 at (0x1.4c9f1ap+3, 0x1.2b7682p+13)
#include "vm/complex/extended_functions.h"
#include "vm/complex/part_limits.h"
#include "vm/explog/exp_lanes.h"
#include "vm/frame/frame.h"
#include "vm/tables/exp2_table1024_sixth.h"
#include "vm/trig/sincos_lanes.h"

namespace zeb::vm {
namespace {

struct ExpKernel : Kernel<ComplexFloat> {
  static constexpr TailLoop kTail = TailLoop::kSingles;
  // Four registers at once move some 300 values a loop through the stack.
  static constexpr int kRegistersAtOnce = 2;

  static i32x4 large_angle(f32x4 y) {
    return magnitude_above(y, top_word(kSinCosPolynomialLimit<float>));
  }

  static ArqStatus special(ComplexFloat z, ComplexFloat& result) {
    z = parts_times_one(z);
    result = cExpCore(z);
    return overflow_status(z, result);
  }
};

struct ExpHA : ExpKernel {
  static constexpr int kBlock = 8;

  // The cubic is monic: the table holds its leading coefficient.
  static f64x2 exp(f64x2 x) {
    const auto steps = natural_steps<1024>(x);
    const f64x2 r = steps.remainder(x, kLn2By1024);
    const f64x2 p =
        ((r + 0x1.8000002503ecdp+1) * r + 0x1.7fffffe3ca7bp+2) * r + 0x1.7fffffe3ca7afp+2;
    return steps.scale(gather(cExp_HA_Exp2Table, steps.row()) * p);
  }

  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    const Halves<f64x2> modulus{exp(widen(z.re).low), exp(widen(z.re).high)};
    const auto [sin, cos] = sincos_narrowed_by(z.im, [&](f64x2 low, f64x2 high) {
      return narrow(low * modulus.low, high * modulus.high);
    });
    // The special routine reports what overflowed in the narrowing.
    return {{cos, sin},
            magnitude_above(z.re, top_word(kFloatExpHALargestExponent)) | large_angle(z.im) |
                not_finite(cos) | not_finite(sin)};
  }
};

struct ExpLA : ExpKernel {
  static constexpr int kBlock = 16;

  static Lanes<Complex<f32x4>> compute(Complex<f32x4> z) {
    const f32x4 modulus = exp_by_table128(z.re);
    const auto [sin, cos] = sincos_in_double(z.im);
    return {{cos * modulus, sin * modulus}, exp_out_of_range(z.re) | large_angle(z.im)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(c, Exp, ExpLA, ExpHA, ExpLA, 30.939f, 38.882f, 30.939f)

}  // namespace zeb::vm
