// The hyperbolic tangent: one polynomial for each interval of |x|, in double precision, and the
// sign of x. The leading bits of |x| name the interval. Nothing is reported.
//
// Largest errors in ulp, and where the sweep found them:
//   sTanh HA 0.52 at (0x1.337f1cp+2)
//   sTanh LA, EP 1.03 at (0x1.0daba4p+1)
//   dTanh HA 0.76 at (-0x1.f4474d6199331p-4)
//   dTanh LA, EP 2.18 at (-0x1.0005e837a63aap-2)

#include "simd/double_double.h"
#include "vm/frame/frame.h"
#include "vm/hyperbolic/tanh_intervals.h"
#include "vm/tables/tanh_ha_table_f32.h"
#include "vm/tables/tanh_la_table_f32.h"

namespace zeb::vm {
namespace {

template <class T>
struct Tanh : Kernel<T> {
  static void special(T x, T& result) {
    if (is_nan(x)) {
      result = x + x;
    } else {
      result = abs(x) > 1 ? or_sign(T{1}, x) : x * (1 + x);
    }
  }
};

// LA also serves EP.
template <auto& kTable, float kFirst, int kBits>
struct Float : Tanh<float> {
  using Rows = Intervals<kTable, kFirst, kBits>;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto rows = widen(Rows::row(bits(x)));
    const auto t = widen(abs(x));
    const f32x4 value =
        narrow(horner(t.low, gather(kTable, rows.low)), horner(t.high, gather(kTable, rows.high)));
    return {or_sign(value, x), Rows::is_huge(x)};
  }
};

using FloatHA = WithBlocks<Float<sTanhHATable, 0.125f, 2>, 4, 16>;
using FloatLA = WithBlocks<Float<sTanhLATable, 0.03125f, 4>, 8, 16>;

// tanh |x| = c0 + t · (c1 + t · curvature), with t the distance from the interval's centre.
struct Expansion {
  f64x2 t, curvature, c1;
  HiLo<f64x2> c0;

  explicit Expansion(f64x2 x) {
    const auto [minus_centre, c10, c9, c8, c7, c6, c5, c4, c3, c2, slope, hi, lo] =
        gather_pair(ArqTanhPolyTable, DoubleTanhIntervals::row(high_word(x)));
    t = abs(x) + minus_centre;
    curvature = horner(t, c10, c9, c8, c7, c6, c5, c4, c3, c2);
    c1 = slope;
    c0 = {hi, lo};
  }
};

// The constant and linear terms are summed in two parts.
struct DoubleHA : Tanh<double> {
  static constexpr int kBlock = 4;
  static constexpr int kRegistersAtOnce = 2;  // four would move values through the stack

  static Lanes<f64x2> compute(f64x2 x) {
    constexpr u64 kHighWord = 0xFFFFFFFF00000000;

    const auto [t, curvature, c1, c0] = Expansion(x);
    const auto [c1_hi, c1_lo] = split_by_mask(c1, kHighWord);
    const auto [t_hi, t_lo] = split_by_mask(t, kHighWord);
    const f64x2 linear_lo = (c1_lo * t_lo + c1_hi * t_lo) + t_hi * c1_lo;
    const auto [sum, error] = two_sum(c1_hi * t_hi, c0.hi);
    const f64x2 value = sum + (((c0.lo + (curvature * t) * t) + linear_lo) + error);
    return {or_sign(value, x),
            DoubleTanhIntervals::is_huge(x) | magnitude_below(x, top_word(kDoubleTanhHATiny))};
  }
};

// Also serves EP.
struct DoubleLA : Tanh<double> {
  static constexpr int kBlock = 16;
  static constexpr int kRegistersAtOnce = 2;  // four would move values through the stack

  static Lanes<f64x2> compute(f64x2 x) {
    const auto [t, curvature, c1, c0] = Expansion(x);
    return {or_sign(horner(t, curvature, c1, c0.hi), x), DoubleTanhIntervals::is_huge(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Tanh, FloatLA, FloatHA, FloatLA, 12.764f, 21.091f, 12.764f)
ZEB_VM_FUNCTION(d, Tanh, DoubleLA, DoubleHA, DoubleLA, 32.184f, 41.215f, 32.184f)

}  // namespace zeb::vm
