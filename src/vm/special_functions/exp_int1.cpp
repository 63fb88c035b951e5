// The exponential integral E1(x) = ∫ e^-t / t dt from x to ∞, for x > 0.
//
// The special routines sum the series -γ - ln x + x - x^2/4 + ... up to 1, and beyond it correct
// e^-x / x by a rational function of 1/x: in double for floats, in 80 bits for doubles. They serve
// every element of LA and HA.
//
// EP takes E1(x) + ln x from one rational function for normal x up to 10.
//
// Largest errors in ulp, and where the sweep found them:
//   sExpInt1 HA, LA 0.66 at (0x1.00011ap+0)
//   sExpInt1 EP 15.4 bits at (0x1.0f1a5p-2)
//   dExpInt1 HA, LA 0.67 at (0x1.0471269bc249p+0)
//   dExpInt1 EP 31.1 bits at (0x1.3fffffe595f09p+3), just below 10, where the vector path ends
#include "vm/explog/ln_series.h"
#include "vm/extended/extended.h"
#include "vm/extended/log_stage.h"
#include "vm/frame/frame.h"
#include "vm/special_functions/exp_int1_paths.h"
#include "vm/special_functions/scalar_log_exp.h"

namespace zeb::vm {
namespace {

double from_series(double x, double log_x) {
  constexpr double kEulerGamma = 0x1.2788cfc6fb619p-1;
  const double z = x * x;
  const double odd = horner(z, 0x1.4bc9210789db4p-22, 0x1.db8ef3c767ba5p-16, 0x1.b4e7fb96b3e28p-10,
                            0x1.c71c720be04dbp-5, 0x1.ffffffffd87dbp-1);
  const double even = horner(z, -0x1.a8791531f845p-19, -0x1.e55a9aa1c84fp-13, -0x1.5555710a58ed7p-7,
                             -0x1.ffffffdf10778p-3);
  return ((x * odd - kEulerGamma) - log_x) + even * z;
}

Float80 from_series(Float80 x, Float80 log_x) {
  constexpr Float80 kEulerGamma = 0x1.2788cfc6fb618f48p-1L;
  const Float80 z = x * x;
  const Float80 odd = horner(z, 0x1.ce26e726cb476p-45, 0x1.b2a3ca8ff1893p-37, 0x1.3903215237733p-29,
                             0x1.48c5893b925cap-22, 0x1.db8b6f9253104p-16, 0x1.b4e81b4e81c36p-10,
                             0x1.c71c71c71c71cp-5, 1.0);
  const Float80 even =
      horner(z, -0x1.d39439f83acd3p-41, -0x1.7e8896151ac4fp-33, -0x1.d96e6d9d8a1d9p-26,
             -0x1.a01a01944dddfp-19, -0x1.e573ac902834bp-13, -0x1.555555555551bp-7, -0x1p-2);
  return ((x * odd - kEulerGamma) - log_x) + even * z;
}

double above_one(double x) {
  const double t = 1 / x;
  const double p = horner(t, -0x1.51ba88ab21ec6p+3, -0x1.590bb83bbe15ep+4, -0x1.2e963f658be6ep+3,
                          -0x1.ffffafd22c488p-1, -0x1.9cca83531743ap-27);
  const double q = horner(t, -0x1.9e70af99584abp-4, 0x1.805f4ffa35688p+3, 0x1.550077c2523f7p+5,
                          0x1.33de4fcc4aa27p+5, 0x1.6e94c84e21e1p+3, 1.0);
  return (sExpInt1_EP_Exp(-x) * t) * (1 + p / q);
}

Float80 above_one(Float80 x) {
  const Float80 decay = dExpInt1_EP_Exp(-x), t = 1 / x;
  const Float80 p = horner(t, -0x1.0498d910eba3cp+11, -0x1.76637c3343c2cp+14,
                           -0x1.422b98586b2f5p+16, -0x1.d6f94799236dap+16, -0x1.537afcb2e248p+16,
                           -0x1.04211d090ffdfp+15, -0x1.b4dee9a53922ap+12, -0x1.8d3e6652dcf2fp+9,
                           -0x1.6a034ff5e4fbbp+5, -0x1.fffffffffffe2p-1, -0x1.3c5e49a197181p-59);
  const Float80 q = horner(t, -0x1.96cee510f1b98p+0, 0x1.0eed35c6511ddp+11, 0x1.da239dc77957ep+14,
                           0x1.043642b0ec655p+17, 0x1.faec5f4441079p+17, 0x1.fb7d547f6224cp+17,
                           0x1.199a88450522ap+17, 0x1.676aeae0e4ebp+15, 0x1.09833afd008c5p+13,
                           0x1.b97ed0519abd7p+9, 0x1.7a034ff5e4eacp+5, 1.0);
  return (decay * t) * (1 + p / q);
}

// Computes in the type of x. Opaque, so that nothing moves across a guard around it.
template <auto kLog, class Wide, class T>
[[gnu::noipa]] ArqStatus exp_int1(Wide x, T& result) {
  if (x > kExpInt1SeriesUpTo) {
    result = above_one(x);
  } else if (x > 0) {
    result = from_series(x, kLog(x));
  } else if (x == 0) {
    result = raise_divide_by_zero<Wide>();
    return ARQ_SINGULARITY;
  } else if (x < 0) {
    result = raise_invalid<Wide>();
    return ARQ_DOMAIN_ERROR;
  } else {
    result = x + x;
  }
  return ARQ_OK;
}

// The EP kernel needs the logarithm only of subnormals, and sums the table step in its own order.
Float80 dExpInt1_EP_Log(Float80 x) {
  using namespace extended;
  const int row = log_row(x);
  const Sum u = reduce_log(split_fraction<31>(mantissa(x)), row), node = node_log(row);
  return (exponent(x) * extended::kLn2 + node.hi) +
         (((u.lo + node.lo) + u.hi) + log_series(u.hi + u.lo));
}

template <auto kLog>
ArqStatus in_80_bits(double x, double& result) {
  const X87Precision guard(kX87Extended);
  return exp_int1<kLog>(Float80{opaque(x)}, result);
}

struct FloatHA : BlockedScalarKernel<float> {
  static constexpr int kBlock = 16, kStridedBlock = 32;

  static ArqStatus special(float x, float& result) {
    return exp_int1<sLGamma_Ln>(double{x}, result);
  }
};

struct DoubleHA : BlockedScalarKernel<double> {
  static constexpr int kBlock = 16, kStridedBlock = 32;

  static ArqStatus special(double x, double& result) { return in_80_bits<LnExt>(x, result); }
};

// ---- The vector paths ----

constexpr float kCentre = 5;

struct FloatEP : Kernel<float> {
  static constexpr int kBlock = 16, kStridedBlock = 8;
  // Each register is computed in two halves of doubles, so its strided blocks go a register at a
  // time: two side by side would move their values through the stack.
  using Strided = WithRegistersAtOnce<FloatEP, 1>;

  static f64x2 smooth_part(f64x2 d) {
    return horner(d, 0x1.ad42f391a33d6p-24, -0x1.7ccfd0bb6dddp-17, 0x1.76fedc75e80adp-12,
                  -0x1.8cafce99ed60dp-8, 0x1.d85420ccdc04cp-5, -0x1.377375a81db5cp-2,
                  0x1.3c64cf7f0db03p-1) /
           horner(d, 0x1.0c4a14c96406ap-26, -0x1.669a81a4dc614p-19, 0x1.bb4c671778d93p-14,
                  -0x1.0e4730689b12ap-9, 0x1.7772554ed6242p-6, -0x1.21d5b2875f242p-3,
                  0x1.88e488bcb6ae1p-2);
  }

  // The logarithm is reduced in single precision, but with the table and series of the doubles.
  static f64x2 finish(f64x2 d, f64x2 k, u64x2 row, f64x2 u) {
    return smooth_part(d) - ((gather(ArqDLogTable, row) + (u + ln_tail(u))) + k * kLn2<double>);
  }

  static Lanes<f32x4> compute(f32x4 x) {
    const ReciprocalReduction reduced(x, 0x1p-10f);
    const auto [m_hi, m_lo] = split_by_mask(reduced.m, 0xFFFFF000);
    const Halves u = widen((m_hi * reduced.c - 1) + m_lo * reduced.c);
    const Halves k = widen(reduced.folded_exponent()), d = widen(kCentre - x);
    const Halves row = widen(reduced.row());
    return {narrow(finish(d.low, k.low, row.low, u.low), finish(d.high, k.high, row.high, u.high)),
            top_word_outside(x, top_word(std::numeric_limits<float>::min()),
                             top_word(kExpInt1VectorLimit))};
  }

  static ArqStatus special(float x, float& result) { return FloatHA::special(x, result); }
};

struct DoubleEP : Kernel<double> {
  static constexpr int kBlock = 16, kStridedBlock = 8;

  static f64x2 smooth_part(f64x2 d) {
    return horner(d, 0x1.722d9d3ae252dp-44, -0x1.8bd1ab870128fp-36, 0x1.e90b74419ac37p-30,
                  -0x1.5d48a5839f0dep-24, 0x1.472baf059e74dp-19, -0x1.b3a1e7af364b9p-15,
                  0x1.9d9d5f7b6e41dp-11, -0x1.17a04b1edf505p-7, 0x1.f8c468c8a8959p-5,
                  -0x1.12fc3bcfb7ee4p-2, 0x1.f395e54f2bf7cp-2) /
           horner(d, 0x1.9b07b2c4d1c7p-47, -0x1.38102070724f3p-38, 0x1.cf0762febb099p-32,
                  -0x1.6fb1e235844a8p-26, 0x1.7b66b878cfeadp-21, -0x1.120b3bcec7a54p-16,
                  0x1.1c3244ae613b6p-12, -0x1.a41a980fc060ep-9, 0x1.a882e50676088p-6,
                  -0x1.08f43468f4293p-3, 0x1.36304a174a2f1p-2);
  }

  static Lanes<f64x2> compute(f64x2 x) {
    const ReciprocalReduction reduced(x);
    const f64x2 u = reduced.remainder(), log = folded_ln(reduced, u + ln_tail(u));
    return {smooth_part(kCentre - x) - log,
            less(x, std::numeric_limits<double>::min()) | ~less_equal(x, kExpInt1VectorLimit)};
  }

  static ArqStatus special(double x, double& result) {
    return in_80_bits<dExpInt1_EP_Log>(x, result);
  }
};

}  // namespace

ZEB_VM_FUNCTION(s, ExpInt1, FloatHA, FloatHA, FloatEP, 135.177f, 135.177f, 32.361f)
ZEB_VM_FUNCTION(d, ExpInt1, DoubleHA, DoubleHA, DoubleEP, 347.711f, 347.711f, 50.053f)

}  // namespace zeb::vm
