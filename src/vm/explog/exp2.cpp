// The power of two: 2^x = 2^m · 2^(j/64) · 2^r with an exact r, |r| <= 1/128.
// One kernel serves every accuracy.
//
// Largest errors in ulp, and where the sweep found them:
//   sExp2 HA, LA, EP 0.62 at (-0x1.003d76p-7)
//   dExp2 HA, LA, EP 0.76 at (-0x1.ff02d875a022ep+9)

#include "vm/explog/constants.h"
#include "vm/explog/scalar_exp.h"
#include "vm/frame/frame.h"
#include "vm/tables/exp2_table128.h"
#include "vm/tables/exp2_table128_f32.h"

namespace zeb::vm {
namespace {

// The neighbour of x.
constexpr auto toward_zero(auto x) { return from_bits(bits(x) - 1); }

// 2^r - 1 in double precision.
template <class V>
V power_minus_one(V r) {
  return r * horner(r, kExp2Series);
}

template <class T>
T exp2_in_range(T x) {
  constexpr int kLift = 100;

  const auto steps = Steps<double, 64>::of_doublings(x);
  const ScaledSum parts(steps, power_minus_one(x - steps.rounded()));
  if (x >= -1022) return static_cast<T>(parts.normal());

  // A subnormal double is rounded twice.
  const double lifted = power_of_two<double>(parts.doublings + kLift) * (parts.rest + parts.head);
  return static_cast<T>(lifted * power_of_two<double>(-kLift));
}

struct DoubleHA : Kernel<double> {
  static constexpr int kBlock = 8;

  static Lanes<f64x2> compute(f64x2 x) {
    const auto steps = Steps<f64x2, 64>::of_doublings(x);
    const f64x2 p = power_minus_one(x - steps.rounded());
    const auto [hi, lo] = gather(EvenRows{exp2_table128}, steps.row());
    return {steps.scale((p * hi + lo) + hi),
            magnitude_above(x, top_word(kDoubleExp2VectorBelow) - 1)};
  }

  static ArqStatus special(double x, double& result) {
    return checked_power(x, result, {toward_zero(-1075.0), -1022, toward_zero(1024.0)},
                         exp2_in_range<double>);
  }
};

struct FloatHA : Kernel<float> {
  static constexpr int kBlock = 16;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto steps = Steps<f32x4, 64>::of_doublings(x);
    const f32x4 r = x - steps.rounded();
    const f32x4 p = r * horner(r, 0x1.ebfbf8p-3f, 0x1.62e486p-1f);
    const auto [hi, lo] = gather(exp2_table128_f32, 2 * steps.row());
    return {steps.scale((p * hi + lo) + hi), magnitude_above(x, top_word(126.0f))};
  }

  static ArqStatus special(float x, float& result) {
    return checked_power(x, result, {toward_zero(-150.0f), -126, toward_zero(128.0f)},
                         exp2_in_range<float>);
  }
};

// Float takes its blocks two registers at a time, in both forms.
using FloatHAInPairs = WithRegistersAtOnce<FloatHA, 2>;

}  // namespace

ZEB_VM_ONE_KERNEL(s, Exp2, FloatHAInPairs, 6.426f)
ZEB_VM_ONE_KERNEL(d, Exp2, DoubleHA, 13.651f)

}  // namespace zeb::vm
