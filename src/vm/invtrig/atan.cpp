// Atan. HA is Atan2 with x = 1. The others take atan a = π/2 + atan(-1/a) for a large a = |x|, and
// double LA reduces the rest around the nearest multiple of 1/4.
// Largest errors in ulp, and where the sweep found them:
//   sAtan HA 0.83 at (0x1.8021e8p-2)
//   sAtan LA 2.82 at (0x1.018e16p+0)
//   sAtan EP 11.1 bits at (-0x1.ffffc2p-53)
//   dAtan HA 0.69 at (0x1.be3f34b750eb2p-2)
//   dAtan LA 2.63 at (0x1.00000a9dfe35p-3)
//   dAtan EP 27.6 bits at (-0x1.ffffff3a0301ep-19)
#include "vm/frame/frame.h"
#include "vm/invtrig/atan2_lanes.h"
#include "vm/invtrig/atan2_scalar.h"
#include "vm/tables/atan_quarters.h"

namespace zeb::vm {
namespace {

template <class T>
struct Atan : Kernel<T> {
  static constexpr int kBlock = 4 * kLanes<T>;

  static void special(T x, T& result) { result = scalar_atan2(x, T{1}); }
};

// `series` gives atan(t) / t from t².
template <class V>
V atan_by_reciprocal(V x, V reciprocal, auto series) {
  const Mask<V> small = less_equal(abs(x), Scalar<V>(kAtanByReciprocalAbove));
  const V t = select(small, abs(x), -reciprocal);
  return xor_sign(where(~small, splat<V>(kHalfPi<V>)) + t * series(t * t), x);
}

// ---- EP. The refined reciprocal of an infinity is a NaN. ----

struct FloatEP : Atan<float> {
  static constexpr int kBlock = 32, kStridedBlock = 16;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto series = [](f32x4 s) { return even_and_odd(s, kAtanFloatEP); };
    return {atan_by_reciprocal(x, newton_reciprocal(abs(x)), series),
            same_bits(abs(x), splat<f32x4>(kInfinity<float>))};
  }
};

struct DoubleEP : Atan<double> {
  static constexpr int kBlock = 16;

  static Lanes<f64x2> compute(f64x2 x) {
    // The estimate cuts a NaN's payload, which then passes on from its product with a.
    const f64x2 a = abs(x), r = reciprocal_estimate(a), e = 1 - ordered_mul(r, a);
    const auto series = [](f64x2 s) { return even_and_odd(s, kAtanDoubleEP); };
    return {atan_by_reciprocal(x, r + (e + e * e) * r, series), equal(a, kInfinity<double>)};
  }
};

// ---- LA. Every lane is served. ----

struct FloatLA : Kernel<float> {
  static constexpr int kBlock = 16;
  static constexpr int kRegistersAtOnce = 2;  // four would move values through the stack

  static f32x4 compute(f32x4 x) {
    return atan_by_reciprocal(x, 1 / abs(x), [](f32x4 s) {
      const auto& c = kAtanFloatLA;
      return horner(s, horner_chain<2, 2>(s * s, c), horner_chain<1, 2>(s * s, c), c[0]);
    });
  }
};

struct DoubleLA : Kernel<double> {
  static constexpr int kBlock = 8, kStridedBlock = 4;

  static f64x2 compute(f64x2 x) {
    constexpr double kToQuarters = kShifter<double> / 4;
    constexpr double kClamp = 0x1p128;  // keeps -1/a normal
    constexpr double kSeries[] = {0x1.2e9b9f5c4fe97p-4, -0x1.74257c46790ccp-4,
                                  0x1.c71bfeff916ap-4,  -0x1.249248eef04dap-3,
                                  0x1.999999998741ep-3, -0x1.555555555554dp-2};

    const f64x2 a = abs(x), shifted = a + kToQuarters, c = shifted - kToQuarters;
    // 4c inside the table, and some row for any other lane.
    const u64x2 row = (bits(shifted) & 15) | (u64x2(greater_equal(shifted, kToQuarters + 4)) & 16);
    const i64x2 large = greater_equal(a, kAtanQuartersEnd);
    const f64x2 base = select(large, splat<f64x2>(kHalfPi<double>), gather(atan_quarters, row));
    const f64x2 t = select(large, splat<f64x2>(-1), a - c) /
                    select(large, min(a, splat<f64x2>(kClamp)), c * a + 1);
    const f64x2 s = t * t;
    return xor_sign(base + (t + (s * t) * in_pairs(s, kSeries)), x);
  }
};

// ---- HA ----

struct FloatHA : Atan<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const f32x4 one = splat<f32x4>(1);
    const Sector<f32x4> sector = find_sector(abs(x), one, kFloatSectorRadians);
    const HiLo<f32x4> t = cut_to_floats(precise_quotient(sector.turn(abs(x), one)));
    return {or_sign(angle_in_sector(sector, t, sector.angle.lo + t.lo), x),
            kWideAtanWindow<float>.excludes(x)};
  }
};

// A denominator beyond the floats has the seed 0, which leaves π/2.
struct DoubleHA : Atan<double> {
  static constexpr int kBlock = 16;
  static constexpr AtanWindow<double> kWindow{kNarrowAtanWindow<double>.smallest,
                                              kWideAtanWindow<double>.limit};

  static Lanes<f64x2> compute(f64x2 x) {
    const Sector<f64x2> sector = find_sector(abs(x), splat<f64x2>(1), kDoubleSectorRadians);
    const HiLo<f64x2> t = precise_quotient(turn_in_parts(sector, abs(x)),
                                           [](f64x2 den) { return reciprocal_estimate(den); });
    return {or_sign(angle_in_sector(sector, t, sector.angle.lo + t.lo), x), kWindow.excludes(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Atan, FloatLA, FloatHA, FloatEP, 7.85f, 27.338f, 6.269f)
ZEB_VM_FUNCTION(d, Atan, DoubleLA, DoubleHA, DoubleEP, 23.945f, 60.15f, 23.74f)

}  // namespace zeb::vm
