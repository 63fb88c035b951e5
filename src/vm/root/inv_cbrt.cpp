// InvCbrt, by the table method of cell_power.h. A zero is a singularity.
// Largest errors in ulp, and where the sweep found them:
//   sInvCbrt HA 0.52 at (0x1.1fed26p-126)
//   sInvCbrt LA 1.61 at (0x1.0011c6p-126)
//   sInvCbrt EP 13.2 bits at (0x1.00002ep-126)
//   dInvCbrt HA 1.01 at (0x0.f94000c9af21dp-1022)
//   dInvCbrt LA, EP 3.51 at (0x1.00000006e6a0dp-302)
#include "vm/root/cell_power.h"
#include "vm/tables/cube_root_seeds.h"

namespace zeb::vm {

namespace {

// r·(1 - e)^(-1/3) with e = 1 - x·r³ for an 8-bit seed r, for positive normal x.
double inverse_cbrt_of_positive(double x) {
  constexpr double kToThirtySeconds = 0x1p47 + 1, kSplitter = 0x1p37;
  constexpr HiLo<double> kThird{0x1.5556p-2, -0x1.555555556eeb1p-19};
  const int field = exponent_field(x), k = field % 3;
  const double m = significand(x);
  const double r = sInvCbrt_SpecialRoot[32 * k + (bits(m + kToThirtySeconds) & 63)];

  const auto [hi, lo] = split_by_factor(m * (1 << k), kSplitter);
  const double e_head = 1 - hi * ((r * r) * r), e_rest = lo * ((r * r) * r);
  const double e = e_head - e_rest;
  const double p =
      horner(e, 0x1.76e1b29541c7ap-4, 0x1.9b8dcfa1cbb4bp-4, 0x1.c67d1021abd48p-4,
             0x1.ff4c2cad96dcp-4, 0x1.26fabb82a92c1p-3, 0x1.61f9add3d926ep-3, 0x1.c71c71c71c7c6p-3);

  const auto [e_hi, e_lo] = split_by_factor(e_head, kSplitter);
  const HiLo<double> head = fast_two_sum(r, (kThird.hi * e_hi) * r);
  const double tail = ((e_lo - e_rest) * kThird.hi + (kThird.lo * e + (p * e) * e)) * r;
  return ((head.hi + head.lo) + tail) * power_of_two<double>(Ieee<double>::kBias / 3 - field / 3);
}

template <class T>
struct InvCbrt : Kernel<T> {
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(16, 8);
  static constexpr int kRegistersAtOnce = 2;  // four would move values through the stack

  static ArqStatus special(T x, T& result) {
    if (!is_finite(x)) {
      result = is_nan(x) ? x / x : sign_of(x);
    } else if (x == 0) {
      result = 1 / x;
      return ARQ_SINGULARITY;
    } else {
      result = or_sign<T>(inverse_cbrt_of_positive(abs(x) * 0x1p90) * 0x1p30, x);
    }
    return ARQ_OK;
  }
};

// The series of ((1 + z)^(-1/3) - 1) / z after the given leading terms; in double partly fitted.
f32x4 series(f32x4 z, auto... leading) {
  return horner(z, leading..., -14 / 81.f, 2 / 9.f, -1 / 3.f);
}

f64x2 series(f64x2 z, auto... leading) {
  return horner(z, leading..., -0x1.9b33ca7a65562p-4, 0x1.c67c9dd3d11bbp-4, -0x1.ff4c33f90ef5fp-4,
                0x1.26fabb85d0196p-3, -0x1.61f9add3c0ca3p-3, 2 / 9., -1 / 3.);
}

template <class V>
OddThird<V> reduce(V x) {
  return odd_third<-1>(x, by_precision<V>(sInvCbrt_HiLo, dInvCbrt_HiLo));
}

struct FloatEP : InvCbrt<float> {
  static Lanes<f32x4> compute(f32x4 x) {
    const auto [t, z] = reduce(x);
    return {correct_head(t, z, splat<f32x4>(-1 / 3.f)), not_normal_in_top_bits(x)};
  }
};

template <class T>
struct InvCbrtLA : InvCbrt<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    const auto [t, z] = reduce(x);
    return {correct_head(t, z, series(z)), not_normal_in_top_bits(x)};
  }
};

template <class T>
struct InvCbrtHA : InvCbrt<T> {
  static Lanes<Vec<T>> compute(Vec<T> x) {
    constexpr T kNextTerm = by_precision<T>(35 / 243.f, 0x1.791d4f50a7b47p-4);
    const auto [t, z] = reduce(x);
    return {correct_both(t, z, series(z, kNextTerm)), not_normal_in_top_bits(x)};
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, InvCbrt, InvCbrtLA<float>, InvCbrtHA<float>, FloatEP, 12.802f, 14.238f, 12.37f)
ZEB_VM_FUNCTION(d, InvCbrt, InvCbrtLA<double>, InvCbrtHA<double>, InvCbrtLA<double>, 22.195f,
                26.465f, 22.195f)

}  // namespace zeb::vm
