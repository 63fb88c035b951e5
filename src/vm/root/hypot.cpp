// Hypot. Nothing is reported, not even an overflow.
// Largest errors in ulp, and where the sweep found them:
//   sHypot HA 0.65 at (-0x1.2f2d16p-1, -0x1.1f01bep+2)
//   sHypot LA 1.43 at (-0x1.6d2838p-34, -0x1.010c36p-34)
//   sHypot EP 10.9 bits at (0x1.ef525ep-61, -0x1.28dd16p-70)
//   dHypot HA 1.00 at (0x1.fffb5fda0c688p+699, -0x1.134a0042fb643p+693)
//   dHypot LA 2.15 at (-0x1.8fffffe7ffc4fp-4, 0x1.24230e786b5bbp-4)
//   dHypot EP 33.5 bits at (-0x1.0002799ef8be4p-5, 0x1.ef41eb4228389p+0)
#include "vm/root/hypot.h"

#include "vm/frame/frame.h"

namespace zeb::vm {

namespace {

// √(u² + v²) for u >= v, scaled so that neither square leaves the range.
template <class T>
double scaled_hypot(double u, double v) {
  const auto [u_hi, u_lo] = split_in_halves(u);
  const bool near = exponent_field(u) - exponent_field(v) <= 6;
  const auto [v_hi, v_lo] = near ? split_in_halves(v) : HiLo<double>{0, v};
  const double head = u_hi * u_hi + v_hi * v_hi;
  const double tail = kIsFloat<T> ? (v_hi + v) * v_lo + u_lo * (u + u_hi)
                                  : (u_lo * (u + u_hi) + v * v_lo) + v_hi * v_lo;

  const ReducedSquare sum(head + tail);
  const auto [g, h] = sum.root();
  const auto [hi, lo] = split_in_halves(g);
  double residual;
  if constexpr (kIsFloat<T>) {
    residual = sum.value + ((-hi - 2 * lo) * hi - lo * lo);
  } else {
    const double reduction = power_of_two<double>(-2 * sum.half_exponent);
    residual = (((head * reduction - hi * hi) - (2 * hi) * lo) - lo * lo) + tail * reduction;
  }
  return (g + residual * h) * power_of_two<double>(sum.half_exponent);
}

template <class T>
struct Hypot : Kernel<T> {
  static constexpr int kBlock = by_precision<T>(32, 16), kStridedBlock = by_precision<T>(16, 8);

  static void special(T a, T b, T& result) { result = hypot_scalar(a, b); }
};

template <class T>
struct HypotHA : Hypot<T> {
  static Lanes<Vec<T>> compute(Vec<T> a, Vec<T> b) { return hypot_ha(a, b); }
};

template <class T>
struct HypotLA : Hypot<T> {
  static Lanes<Vec<T>> compute(Vec<T> a, Vec<T> b) { return hypot_la(a, b); }
};

struct DoubleEP : Hypot<double> {
  static Lanes<f64x2> compute(f64x2 a, f64x2 b) { return hypot_ep(a, b); }
};

struct FloatEP : Hypot<float> {
  static constexpr int kBlock = 16, kStridedBlock = 4;

  u32 smallest;

  explicit FloatEP(Mode mode) : smallest(smallest_ep_sum(mode)) {}
  Lanes<f32x4> compute(f32x4 a, f32x4 b) const { return hypot_ep(a, b, smallest); }
};

}  // namespace

template <class T>
T hypot_scalar(T a, T b) {
  if (is_nan(a) && is_nan(b)) return ordered_mul(a, b);
  if (is_infinite(a) || is_infinite(b)) return kInfinity<T>;
  if (is_nan(a) || is_nan(b)) return times_one(is_nan(a) ? a : b);
  if (a == 0 && b == 0) return 0;

  const double big = abs(b) > abs(a) ? abs(b) : abs(a), small = abs(b) > abs(a) ? abs(a) : abs(b);
  // The larger is brought into [4, 8), or as near as one factor can bring a tiny one.
  const int field = exponent_field(big), shift = (field >= 25 ? 1025 : 1002) - field;
  const double scale = power_of_two<double>(shift);
  return scaled_hypot<T>(big * scale, small * scale) * power_of_two<double>(-shift);
}

template float hypot_scalar(float, float);
template double hypot_scalar(double, double);

ZEB_VM_FUNCTION(s, Hypot, HypotLA<float>, HypotHA<float>, FloatEP, 5.121f, 11.871f, 2.599f)
ZEB_VM_FUNCTION(d, Hypot, HypotLA<double>, HypotHA<double>, DoubleEP, 14.709f, 30.052f, 12.46f)

}  // namespace zeb::vm
