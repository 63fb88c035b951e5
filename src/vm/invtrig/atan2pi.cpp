// Atan2pi: the angle of the point (x, y) in half turns. Unlike Atan2 it reports the origin.
// Largest errors in ulp, and where the sweep found them:
//   sAtan2pi HA 0.84 at (0x1.440c62p-100, -0x1.8b7bc8p-101)
//   sAtan2pi LA 3.29 at (0x1.fee964p+115, 0x1.003ad6p+116)
//   sAtan2pi EP 11.1 bits at (0x1.836ac4p+18, 0x1.ed4654p+29)
//   dAtan2pi HA 0.80 at (0x1.a5d27c1a0c77fp-18, 0x1.fd30d57bc32e2p-17)
//   dAtan2pi LA 4.39 at (-0x1.f362e8c24e7d4p+655, 0x1.f362eab1a44d1p+655)
//   dAtan2pi EP 27.6 bits at (0x1.ab41b0988234fp-174, 0x1.1000000036837p+394)
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_scalar.h"
#include "vm/invtrig/atan_half_turns.h"

namespace zeb::vm {
namespace {

template <class T>
struct Atan2pi : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  // In flush mode subnormals count as zeros, except that a float differs from a true zero.
  static ArqStatus special(T y, T x, T& result) {
    result = scalar_atan2pi(y, x);
    if (kIsFloat<T> && is_zero(y) != is_zero(x)) return ARQ_OK;
    return y == 0 && x == 0 ? ARQ_DOMAIN_ERROR : ARQ_OK;
  }
};

// kAngle takes |y| and |x|.
template <class T, Vec<T> kAngle(Vec<T>, Vec<T>), AtanWindow<T> kWindow = kWideAtanWindow<T>>
struct Unfolded : Atan2pi<T> {
  static Lanes<Vec<T>> compute(Vec<T> y, Vec<T> x) {
    return {unfold_quadrant(kAngle(abs(y), abs(x)), y, x, 1),
            kWindow.excludes(y) | kWindow.excludes(x)};
  }
};

f32x4 float_la(f32x4 y, f32x4 x) {
  return half_turns_la(y, x, [](f32x4 num, f32x4 den) { return num / den; });
}

f32x4 float_ha(f32x4 y, f32x4 x) { return half_turns_ha(y, x, round_to_floats); }

// Four registers of float LA or EP would move their values through the stack.
using FloatLA = WithRegistersAtOnce<Unfolded<float, float_la>, 2>;
using FloatHA = Unfolded<float, float_ha, kNarrowAtanWindow<float>>;
using FloatEP = WithRegistersAtOnce<Unfolded<float, half_turns_ep>, 2>;
using DoubleEP = Unfolded<double, half_turns_ep>;

struct DoubleLA : Atan2pi<double> {
  static constexpr int kBlock = 16;  // eight chains hide the latency

  static HalfTurnsChain<true> compute(f64x2 y, f64x2 x) {
    return {y, x, kNarrowAtanWindow<double>.excludes(y) | kNarrowAtanWindow<double>.excludes(x)};
  }
};

// The window applies to the reduced tangent too, so the slopes 1/2, 1 and 3/2 are special.
struct DoubleHA : Atan2pi<double> {
  static constexpr bool kStoresAsMade = false;  // it reads both coordinates in its last steps
  static constexpr AtanWindow<double> kWindow{0x1p-906, 0x1p961};

  static Lanes<f64x2> compute(f64x2 y, f64x2 x) {
    const Sector<f64x2> sector = find_sector(abs(y), abs(x), kDoubleSectorHalfTurns);
    const HiLo<f64x2> t = quotient_for_half_turns(turn_in_parts(sector, abs(y), abs(x)));
    return {unfold_quadrant(half_turns_in_sector(sector, t), y, x, 1),
            kWindow.excludes(y) | kWindow.excludes(x) | kWindow.excludes(t.hi)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Atan2pi, FloatLA, FloatHA, FloatEP, 13.339f, 35.535f, 10.95f)
ZEB_VM_FUNCTION(d, Atan2pi, DoubleLA, DoubleHA, DoubleEP, 53.587f, 78.246f, 36.092f)

}  // namespace zeb::vm
