// Atanpi: the angle of the point (1, |x|) in half turns, with the sign of x. No accuracy divides.
// Largest errors in ulp, and where the sweep found them:
//   sAtanpi HA 1.00 at (0x1.394734p-125)
//   sAtanpi LA 3.61 at (0x1.fe7414p-1)
//   sAtanpi EP 11.1 bits at (0x1.921fb2p-12)
//   dAtanpi HA 0.75 at (-0x1.07b7f9b5bee0ep-1021)
//   dAtanpi LA 3.46 at (-0x1.fffff65f64fe7p-1)
//   dAtanpi EP 27.6 bits at (0x1.921fb5443fdf5p-52)
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_scalar.h"
#include "vm/invtrig/atan_half_turns.h"

namespace zeb::vm {
namespace {

template <class T>
struct Atanpi : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static void special(float x, float& result) { result = scalar_atan2pi(x, 1.0f); }

  static void special(double x, double& result) {
    if (is_nan(x)) {
      result = x + x;
    } else {
      result = abs(x) < 1 ? tiny_angle_over_pi(x) : copy_sign(0.5, x);
    }
  }
};

// kAngle takes |x| and 1.
template <class T, Vec<T> kAngle(Vec<T>, Vec<T>), AtanWindow<T> kWindow = kWideAtanWindow<T>>
struct Odd : Atanpi<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    return {or_sign(kAngle(abs(x), splat<Vec<T>>(1)), x), kWindow.excludes(x)};
  }
};

f32x4 float_la(f32x4 a, f32x4 one) { return half_turns_la(a, one, newton_quotient); }
f32x4 float_ha(f32x4 a, f32x4 one) { return half_turns_ha(a, one, cut_to_floats); }

f64x2 double_ha(f64x2 a, f64x2 one) {
  const Sector<f64x2> sector = find_sector(a, one, kDoubleSectorHalfTurns);
  return half_turns_in_sector(sector, quotient_for_half_turns(turn_in_parts(sector, a)));
}

using FloatLA = Odd<float, float_la>;
using FloatHA = Odd<float, float_ha>;
using FloatEP = Odd<float, half_turns_ep>;
using DoubleHA = Odd<double, double_ha, AtanWindow{0x1p-969, 0x1p1022}>;
using DoubleEP = Odd<double, half_turns_ep>;

struct DoubleLA : Atanpi<double> {
  static constexpr int kBlock = 16;  // eight chains hide the latency

  static HalfTurnsChain<false> compute(f64x2 x) {
    return {x, splat<f64x2>(1), kWideAtanWindow<double>.excludes(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Atanpi, FloatLA, FloatHA, FloatEP, 11.137f, 28.33f, 8.414f)
ZEB_VM_FUNCTION(d, Atanpi, DoubleLA, DoubleHA, DoubleEP, 47.305f, 67.045f, 28.181f)

}  // namespace zeb::vm
