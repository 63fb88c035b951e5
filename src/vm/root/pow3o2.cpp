// Pow3o2: x·√x from the processor's estimate of 1/√x; double HA and the special routines use the
// table method of cell_power.h. Only a negative argument is reported.
// Largest errors in ulp, and where the sweep found them:
//   sPow3o2 HA 0.77 at (0x1.e75b1ep-85)
//   sPow3o2 LA 2.93 at (0x1.df2ed8p-67)
//   sPow3o2 EP 10.9 bits at (0x1.391ffep-67)
//   dPow3o2 HA 1.00 at (0x1.fefffffffffffp-717)
//   dPow3o2 LA 2.77 at (0x1.9248dcab3110bp-46)
//   dPow3o2 EP 33.4 bits at (0x1.391fffffe9c82p-15)
// A subnormal result is rounded twice.
#include "vm/root/pow3o2.h"
#include "vm/root/cell_power.h"
#include "vm/root/inverse_root.h"

namespace zeb::vm {

namespace {

// ((1 + z)^(3/2) - 1) / z, for the special routines.
constexpr float kFloatSeries[] = {-0x1.8008cap0f, 0x1.8006ccp-6f, -0.0625f, 0.375f, 1.5f};
constexpr double kDoubleSeries[] = {0x1.8c275dde58ddep-9,
                                    -0x1.20126fdb2336dp-8,
                                    0x1.bffffed69dbfdp-8,
                                    -0x1.7fffffa12d892p-7,
                                    0x1.80000000016f2p-6,
                                    -0x1.000000000024ep-4,
                                    0.375,
                                    1.5};

f32x4 series(f32x4 z) { return horner(z, kFloatSeries); }
f64x2 series(f64x2 z) { return horner(z, kDoubleSeries); }

// Scaling comes last, so that no small term is lost near the end of the range.
template <class T, class V = Vec<T>>
T by_table(T x) {
  const Cell<V, 2> cell(splat<V>(x));
  const HiLo<V> t = cell.row(by_precision<T>(sPow3o2_HiLo, dPow3o2_HiLo), splat<V>(1));
  const V z = cell.z();
  return (correct_special(t, z, series(z)) * cell.template scale<3>())[0];
}

template <class T>
struct Pow3o2 : Kernel<T> {
  static ArqStatus special(T x, T& result) {
    if (is_nan(x)) {
      result = x;
    } else if (sign_bit(x) && !is_zero(x)) {
      result = raise_invalid<T>();
      return ARQ_DOMAIN_ERROR;
    } else if (x > kPow3o2Largest<T> || x < kPow3o2Smallest<T>) {
      result = x * x;
    } else {
      result = x < kPow3o2SmallestUnscaled<T> ? by_table(x * T{0x1p60}) * T{0x1p-90} : by_table(x);
    }
    return ARQ_OK;
  }
};

template <RealVector V, class T = Scalar<V>>
Mask<V> out_of_range(V x, u32 largest = top_word(kPow3o2VectorUpTo<T>)) {
  return top_word_outside(x, top_word(kPow3o2VectorFrom<T>), largest);
}

// ---- Float ----

CoupledRoot<f32x4> estimated_root(f32x4 x) {
  return CoupledRoot<f32x4>::from_estimate(x, inverse_root_estimate(x));
}

struct FloatEP : Pow3o2<float> {
  static constexpr int kBlock = 16, kStridedBlock = 4;

  static Lanes<f32x4> compute(f32x4 x) { return {estimated_root(x).g * x, out_of_range(x)}; }
};

struct FloatLA : Pow3o2<float> {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  static Lanes<f32x4> compute(f32x4 x) {
    return {estimated_root(x).improved().g * x, out_of_range(x)};
  }
};

// The product of 12-bit heads is exact and comes last.
struct FloatHA : Pow3o2<float> {
  static constexpr int kBlock = 32, kStridedBlock = 16;
  // Two registers at a time: four side by side move values through the stack.
  static constexpr int kRegistersAtOnce = 2;

  static Lanes<f32x4> compute(f32x4 x) {
    const auto [g, h] = estimated_root(x).improved();
    const auto [g_hi, g_lo] = split_by_mask(g, 0xFFFFF000);
    const auto [x_hi, x_lo] = split_by_mask(x, 0xFFFFF000);
    const f32x4 residual = ((x - g_hi * g_hi) - g_hi * g_lo) - g * g_lo;
    return {((residual * (h * x) + g * x_lo) + g_lo * x_hi) + g_hi * x_hi, out_of_range(x)};
  }
};

// ---- Double ----

// One step of second order from the seed: 33 bits.
CoupledRoot<f64x2> estimated_root(f64x2 x) {
  const auto [g, h] = CoupledRoot<f64x2>::from_estimate(x, inverse_root_seed(x));
  const f64x2 z = 0.5 - h * g, u = z * (1.5 * z + 1.0);
  return {g + u * g, h + u * h};
}

struct DoubleEP : Pow3o2<double> {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  static Lanes<f64x2> compute(f64x2 x) { return {estimated_root(x).g * x, out_of_range(x)}; }
};

struct DoubleLA : Pow3o2<double> {
  static constexpr int kBlock = 16;

  static Lanes<f64x2> compute(f64x2 x) {
    return {estimated_root(x).improved().g * x, out_of_range(x)};
  }
};

struct DoubleHA : Pow3o2<double> {
  static constexpr int kBlock = 8;
  // Two registers a slice, one slice a turn of the loop: four, or two slices copied one after the
  // other, move values through the stack.
  static constexpr int kRegistersAtOnce = 2;
  static constexpr bool kSlicesInALoop = true;

  static Lanes<f64x2> compute(f64x2 x) {
    const Cell<f64x2, 2> cell(x);
    const f64x2 z = cell.z();
    const f64x2 p = horner(z, -0x1.20173e4f13a7fp-8, 0x1.c018c0c6839e2p-8, -0x1.7fffff677ffeap-7,
                           0x1.7fffffc21e7d7p-6, -0x1.00000000004d4p-4, 0x1.80000000000c6p-2, 1.5);
    return {correct_both(cell.row(dPow3o2_HiLo, cell.scale<3>()), z, p),
            out_of_range(x, top_word(kDoublePow3o2HABelow) - 1)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Pow3o2, FloatLA, FloatHA, FloatEP, 2.701f, 8.017f, 1.663f)
ZEB_VM_FUNCTION(d, Pow3o2, DoubleLA, DoubleHA, DoubleEP, 16.264f, 26.325f, 13.074f)

}  // namespace zeb::vm
