// Pow2o3: the cube root of x², so even and defined everywhere. The method is that of cell_power.h;
// float LA and EP take a polynomial in the whole significand instead. Nothing is reported.
// Largest errors in ulp, and where the sweep found them:
//   sPow2o3 HA 0.54 at (0x1.101f42p-125)
//   sPow2o3 LA 2.12 at (0x1.49b248p-125)
//   sPow2o3 EP 13.2 bits at (0x1.6a0336p-125)
//   dPow2o3 HA 0.54 at (0x1.000125510873dp+955)
//   dPow2o3 LA 1.55 at (-0x1.d80afefec8d29p+467)
//   dPow2o3 EP 28.5 bits at (0x1.0000000001401p-1004)
#include "vm/root/cell_power.h"

namespace zeb::vm {

namespace {

template <class V>
HiLo<V> scaled_row(const Cell<V, 3>& cell) {
  return cell.row(by_precision<V>(sPow2o3_HiLo, dPow2o3_HiLo), cell.template scale<2>());
}

// With the Taylor series, for the subnormals once they are scaled.
f32x4 careful_power(f32x4 x) {
  const Cell<f32x4, 3> cell(x);
  const f32x4 z = -cell.from_centre * gather(sPow2o3_SpecialRcp, cell.j);
  return correct_special(scaled_row(cell), z, horner(z, -7 / 243.f, 4 / 81.f, -1 / 9.f, 2 / 3.f));
}

f64x2 careful_power(f64x2 x) {
  const Cell<f64x2, 3> cell(x);
  const f64x2 z = cell.z();
  return correct_special(scaled_row(cell), z,
                         horner(z, -494 / 59049., 208 / 19683., -91 / 6561., 14 / 729., -7 / 243.,
                                4 / 81., -1 / 9., 2 / 3.));
}

template <class T>
struct Pow2o3 : Kernel<T> {
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(16, 8);

  static void special(T x, T& result) {
    const bool subnormal = is_finite(x) && x != 0;
    result = subnormal ? careful_power(splat<Vec<T>>(x * T{0x1p99}))[0] * T{0x1p-66} : x * x;
  }
};

// 2^(2/3) to the power of the exponent of x. The three factors are picked from a register, in
// fewer instructions than a gather from memory takes.
f32x4 power_of_binade(f32x4 x) {
  const f32x4 sPow2o3_RemFactor{1, 0x1.965feap0f, 0x1.428a3p1f, 0};
  const Cell<f32x4, 3> cell(x);
  return cell.scale<2>() * pick_or_zero(sPow2o3_RemFactor, i32x4(cell.k));
}

struct FloatEP : Pow2o3<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const f32x4 p =
        horner(significand(x), 0x1.5790ccp-6f, -0x1.49c99cp-3f, 0x1.d8f2c8p-1f, 0x1.bb2768p-3f);
    return {power_of_binade(x) * p, not_normal(x)};
  }
};

struct FloatLA : Pow2o3<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const f32x4 p = horner(significand(x) - 1.0f, 0x1.07e984p-10f, -0x1.5f1cdap-8f, 0x1.cc6c82p-7f,
                           -0x1.b80f0ap-6f, 0x1.9114dap-5f, -0x1.c6ec12p-4f, 0x1.555514p-1f, 1.0f);
    return {power_of_binade(x) * p, not_normal(x)};
  }
};

// The table method with a polynomial for ((1 + z)^(2/3) - 1) / z.
template <class T, const auto& kPolynomial, bool kBothParts>
struct ByTable : Pow2o3<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    const Cell<Vec<T>, 3> cell(x);
    const Vec<T> z = cell.z(), p = horner(z, kPolynomial);
    const HiLo<Vec<T>> t = scaled_row(cell);
    return {kBothParts ? correct_both(t, z, p) : correct_head(t, z, p), not_normal(x)};
  }
};

constexpr float kFloatHA[] = {0x1.949ec6p-5f, -0x1.c72292p-4f, 2 / 3.f};
constexpr double kDoubleEP[] = {4 / 81., -1 / 9., 2 / 3.};
constexpr double kDoubleLA[] = {-0x1.c6a85e62359abp-7, 0x1.3ab53150873bcp-6,  -0x1.d7f79165bafafp-6,
                                0x1.948b0fa0ac59dp-5,  -0x1.c71c71c71d521p-4, 2 / 3.};
constexpr double kDoubleHA[] = {0x1.5a6eaa3effaf7p-7,
                                -0x1.c69d9bf1d426fp-7,
                                0x1.3aa50b1954e55p-6,
                                -0x1.d7f791d664b46p-6,
                                0x1.948b0fcd71f02p-5,
                                -0x1.c71c71c71cd7p-4,
                                2 / 3.};

// Two registers at a time: four side by side take more instructions.
struct FloatHA : ByTable<float, kFloatHA, true> {
  static constexpr int kRegistersAtOnce = 2;
};
using DoubleEPFourAtOnce = WithBlocks<ByTable<double, kDoubleEP, false>, 8>;
// Double EP takes its strided blocks two registers at a time, since four would move values through
// the stack; its unit blocks keep four, the faster count for them.
struct DoubleEP : DoubleEPFourAtOnce {
  using Strided = WithRegistersAtOnce<DoubleEPFourAtOnce, 2>;
};
// Four registers of double LA or HA would move their values through the stack.
using DoubleLA = WithRegistersAtOnce<ByTable<double, kDoubleLA, false>, 2>;
using DoubleHA = WithRegistersAtOnce<ByTable<double, kDoubleHA, true>, 2>;

}  // namespace

ZEB_VM_FUNCTION(s, Pow2o3, FloatLA, FloatHA, FloatEP, 10.358f, 13.138f, 8.315f)
ZEB_VM_FUNCTION(d, Pow2o3, DoubleLA, DoubleHA, DoubleEP, 20.409f, 24.368f, 16.95f)

}  // namespace zeb::vm
