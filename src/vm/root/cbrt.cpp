// Cbrt, by the table method of cell_power.h. Nothing is reported.
// Largest errors in ulp, and where the sweep found them:
//   sCbrt HA 0.52 at (0x1.7fda9cp-127)
//   sCbrt LA 2.86 at (0x1.b014f4p-124)
//   sCbrt EP 14.5 bits at (0x1p-124)
//   dCbrt HA 0.52 at (-0x1.0fffd9a6c04e9p+44)
//   dCbrt LA, EP 1.50 at (-0x1.b769ec2f5d135p+43)
#include "vm/root/cell_power.h"
#include "vm/root/inverse_root.h"
#include "vm/tables/cube_root_seeds.h"

namespace zeb::vm {

namespace {

// The series of ((1 + z)^(1/3) - 1) / z: four terms in float, seven or more in double.
constexpr float kSeries4[] = {-10 / 243.f, 5 / 81.f, -1 / 9.f, 1 / 3.f};

f64x2 series(f64x2 z, auto... leading) {
  return horner(z, leading..., 374 / 19683., -154 / 6561., 22 / 729., -10 / 243., 5 / 81., -1 / 9.,
                1 / 3.);
}

f32x4 accurate_cbrt(f32x4 x) {
  const auto [t, z] = odd_third<1>(x, sCbrt_HiLo);
  return correct_both(t, z, horner(z, kSeries4));
}

float cbrt_of_subnormal(float x) { return accurate_cbrt(splat<f32x4>(x * 0x1p126f))[0] * 0x1p-42f; }

// a + b with its rounding error, in the order that this file's last bits depend on.
HiLo<double> add_exactly(double a, double b) {
  const double sum = a + b, b_negated = a - sum;
  return {sum, (b_negated + b) + (a - (sum + b_negated))};
}

// (1 - u)^(-2/3) - 1 with a head of 26 bits, for |u| < 1/32 in two parts.
HiLo<double> two_thirds_series(HiLo<double> u) {
  constexpr HiLo<double> kTwoThirds{2 / 3., 0x1.5555555555555p-55};
  const double x = u.hi + u.lo;
  const double rest = x * horner(x, 0x1.4746c5e79ae3dp-2, 0x1.50a0910b7abe7p-2,
                                 0x1.5b259593d6946p-2, 0x1.671e0d7e740c4p-2, 0x1.74edfa52160ccp-2,
                                 0x1.8524d8aeb2d5ap-2, 0x1.9899e3843bc6cp-2, 0x1.b0a2f0e65d69p-2,
                                 0x1.cf8a021b64151p-2, 0x1.f9add3c0ca458p-2, 0x1.1c71c71c71c72p-1);
  const HiLo<double> sum = add_exactly(kTwoThirds.hi, rest);
  HiLo<double> q = split_in_halves(sum.hi);
  q.lo += sum.lo + kTwoThirds.lo;
  const HiLo<double> product = split_in_halves(u.hi * q.hi);
  return {product.hi, ((q.hi * u.lo + u.lo * q.lo) + u.hi * q.lo) + product.lo};
}

// ∛m = m·r²·(1 - u)^(-2/3) with u = 1 - m·r³, for m in [1, 2) and an 8-bit seed r.
HiLo<double> cbrt_of_significand(double m) {
  const double r = kCubeRootSeeds[bits(m) >> 47 & 31];
  const auto [m_hi, m_lo] = split_by_factor(m, 0x1p43 + 1);
  const double a = m_hi * (r * r), b = m_lo * (r * r);
  HiLo<double> u = split_in_halves(1 - r * a);
  u.lo -= r * b;

  const HiLo<double> s = two_thirds_series(u);
  const HiLo<double> head = add_exactly(a, s.hi * a);
  const HiLo<double> root = split_in_halves(head.hi);
  return {root.hi, head.lo + ((root.lo + (s.lo * a + (s.lo * b + s.hi * b))) + b)};
}

double cbrt_of_subnormal(double x) {
  constexpr HiLo<double> kRootsOfTwo[] = {
      {1, 0}, {0x1.428a2f8p0, 0x1.8d728ae223ddbp-28}, {0x1.965feap0, 0x1.4f5b8f20ac166p-26}};
  const double scaled = abs(x) * 0x1p300;
  const int field = exponent_field(scaled);
  const HiLo<double> y = cbrt_of_significand(significand(scaled)), t = kRootsOfTwo[field % 3];
  const double root = y.hi * t.hi + ((t.lo * y.lo + t.lo * y.hi) + y.lo * t.hi);
  return or_sign(root * power_of_two<double>((field / 3 - Ieee<double>::kBias / 3) - 100), x);
}

template <class T>
struct Cbrt : Kernel<T> {
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(16, 8);
  static constexpr int kRegistersAtOnce = 2;  // four would move values through the stack

  static void special(T x, T& result) {
    x = times_one(x);
    result = is_finite(x) && x != 0 ? cbrt_of_subnormal(x) : x + x;
  }
};

struct FloatEP : Cbrt<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto [t, z] = odd_third<1>(x, sCbrt_HiLo);
    return {correct_head(t, z, splat<f32x4>(1 / 3.f)), not_normal_in_top_bits(x)};
  }
};

struct FloatLA : Cbrt<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto [t, z] = odd_third<1>(x, sCbrt_HiLo);
    return {correct_head(t, z, horner(z, -0x1.c752c4p-4f, 0x1.555922p-2f)),
            not_normal_in_top_bits(x)};
  }
};

struct FloatHA : Cbrt<float> {
  static Lanes<f32x4> compute(f32x4 x) { return {accurate_cbrt(x), not_normal_in_top_bits(x)}; }
};

struct DoubleLA : Cbrt<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const auto [t, z] = odd_third<1>(x, dCbrt_HiLo);
    return {correct_head(t, z, series(z)), not_normal_in_top_bits(x)};
  }
};

struct DoubleHA : Cbrt<double> {
  static Lanes<f64x2> compute(f64x2 x) {
    const auto [t, z] = odd_third<1>(x, dCbrt_HiLo);
    return {correct_both(t, z, series(z, -935 / 59049.)), not_normal_in_top_bits(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, Cbrt, FloatLA, FloatHA, FloatEP, 12.645f, 14.319f, 12.456f)
ZEB_VM_FUNCTION(d, Cbrt, DoubleLA, DoubleHA, DoubleLA, 22.195f, 26.461f, 22.195f)

}  // namespace zeb::vm
