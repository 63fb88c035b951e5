// The power of ten: 10^x = 2^m · 2^(j/128) · 10^r with |r| <= log10 2 / 256.
// One kernel serves every accuracy.
//
// Largest errors in ulp, and where the sweep found them:
//   sExp10 HA, LA, EP 0.56 at (0x1.20fbe4p+5)
//   dExp10 HA, LA, EP 0.53 at (0x1.33f374d5a6c3p+8)

#include "vm/explog/constants.h"
#include "vm/explog/scalar_exp.h"
#include "vm/frame/frame.h"
#include "vm/tables/exp2_table128.h"
#include "vm/tables/exp2_table128_f32.h"

namespace zeb::vm {
namespace {

template <class T>
constexpr T kLog2Of10 = by_precision<T>(0x1.a934fp+1f, 0x1.a934f0979a371p+1);

template <class T>
constexpr ExpRange<T> kRange = by_precision<T>(
    ExpRange<float>{-0x1.693c6ap+5f, -0x1.2f703p+5f, 0x1.344134p+5f},
    ExpRange<double>{-0x1.439b746e36b52p+8, -0x1.33a7146f72a41p+8, 0x1.34413509f79fep+8});

// In steps twice as long as those of the vector paths.
template <class T>
T exp10_in_range(T x) {
  constexpr HiLo<double> kStep{0x1.34413509fp-8, 0x1.e7fbcc47c4acdp-46};  // log10 2 / 64

  const Steps<double, 64> steps(x * (64 * kLog2Of10<double>));
  const double r = steps.remainder(x, kStep);
  const ScaledSum parts(
      steps, r * horner(r, 0x1.1427c87c70a85p-1, 0x1.2bd77b840f0bfp+0, 0x1.0470591e2bc1p+1,
                        0x1.53524c73cd20ap+1, 0x1.26bb1bbb55515p+1));
  return static_cast<T>(x < kRange<double>.lowest_normal ? parts.subnormal() : parts.normal());
}

struct DoubleHA : Kernel<double> {
  static constexpr int kBlock = 16;

  static Lanes<f64x2> compute(f64x2 x) {
    constexpr HiLo<double> kStep{0x1.3441350ap-9, -0x1.0c0219dc1da99p-46};  // log10 2 / 128

    const Steps<f64x2, 128> steps(x * (128 * kLog2Of10<double>));
    const f64x2 r = steps.remainder(x, kStep);
    const f64x2 p = r * horner(r, 0x1.144c03efafb54p-1, 0x1.2bd767584db59p+0, 0x1.0470591ccea8bp+1,
                               0x1.53524c73ce8e3p+1, 0x1.26bb1bbb55516p+1);
    const auto [hi, lo] = gather(exp2_table128, steps.row());
    return {steps.scale((p * hi + lo) + hi), magnitude_above(x, kDoubleExp10LastTopWord)};
  }

  static ArqStatus special(double x, double& result) {
    return checked_power(x, result, kRange<double>, exp10_in_range<double>);
  }
};

struct FloatHA : Kernel<float> {
  static constexpr int kBlock = 16;

  static Lanes<f32x4> compute(f32x4 x) {
    constexpr HiLo<float> kStep{0x1.348p-9f, -0x1.f657bp-20f};  // log10 2 / 128

    const Steps<f32x4, 128> steps(x * (128 * kLog2Of10<float>));
    const f32x4 r = steps.remainder(x, kStep);
    const f32x4 p = r * horner(r, 0x1.535252p+1f, 0x1.26bb2ep+1f);
    const auto [hi, lo] = gather(exp2_table128_f32, steps.row());
    return {steps.scale((p * hi + lo) + hi),
            magnitude_above(x, top_word(-kRange<float>.lowest_normal))};
  }

  static ArqStatus special(float x, float& result) {
    // This underflow raises no flag.
    if (is_finite(x) && x < kRange<float>.lowest) {
      result = 0;
      return ARQ_UNDERFLOW;
    }
    return checked_power(x, result, kRange<float>, exp10_in_range<float>);
  }
};

}  // namespace

ZEB_VM_ONE_KERNEL(s, Exp10, FloatHA, 7.41f)
ZEB_VM_ONE_KERNEL(d, Exp10, DoubleHA, 16.73f)

}  // namespace zeb::vm
