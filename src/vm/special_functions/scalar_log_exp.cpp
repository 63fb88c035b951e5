// The logarithm has two series around 1 and a table step elsewhere. The exponential is
// 2^m · 2^(j/128) · e^r, and moves to the x87 unit where 2^m is too small for a float.
#include "vm/special_functions/scalar_log_exp.h"

#include "simd/environment.h"
#include "simd/polynomial.h"
#include "vm/erf/short_log.h"
#include "vm/explog/scalar_exp.h"
#include "vm/tables/exp2_table128_centred.h"

namespace zeb::vm {
namespace {

HiLo<double> split_words(double x) { return split_by_mask(x, 0xFFFFFFFF00000000); }

// ln(1 + f) for |f| <= 2^-13.
double log_next_to_one(double f) {
  const double z = f * f;
  const double odd = horner(z, 0x1.99999a199b4b4p-3, 0x1.5555555555555p-2);
  const double even = horner(z, -0x1.0000003555556p-2, -0.5);
  return f + f * (odd * z + even * f);
}

// ln(1 + f) for |f| <= 2^-6, with the head of f - f^2 / 2 exact.
double log_near_one(double f) {
  const double z = f * f;
  const auto [f_hi, f_lo] = split_words(f);
  const auto [square_hi, square_lo] = split_words(f_hi * f_hi);
  const double odd = f * horner(z, 0x1.c756a566ce20dp-4, 0x1.2492478d1d116p-3, 0x1.99999999a2b21p-3,
                                0x1.5555555555555p-2);
  const double even = z * horner(z, -0x1.99d9a03a0403ep-4, -0x1.fffffb94b8a57p-4,
                                 -0x1.5555555566ad6p-3, -0x1.ffffffffffffcp-3);
  return (f_hi - 0.5 * square_hi) +
         (((odd + even) * z + f_lo) - 0.5 * ((f + f_hi) * f_lo + square_lo));
}

double table_log(Normalized<double> x) {
  using namespace short_log;
  const auto [r, log_hi, log_lo] = ArqCdfNormInvTailLogTable[x.cell<8>()];
  const auto [m_hi, m_lo] = split_words(x.m);
  const double u_hi = r * m_hi - 1, u_lo = r * m_lo;
  const double u = u_hi + u_lo, z = u * u;
  const double series = (horner(z, kC6, kC4, kC2) + horner(z, kC5, kC3) * u) * z;
  return (u_hi + (x.k * kLogOfTwo.hi + log_hi)) + (series + ((u_lo + x.k * kLogOfTwo.lo) + log_lo));
}

// e^x = 2^m · (power.hi + power.lo) · (head + rest), where the head has 21 bits.
template <class W>
struct ExpFactors {
  int m, j;
  HiLo<W> power;
  W head, rest;
};

// W is the type of the arithmetic; the two shifted sums are rounded to double in either case.
template <class W>
ExpFactors<W> factor_exp(W x) {
  constexpr double kStepHi = 0x1.62e42p-8, kStepLo = 0x1.fdf473de6af28p-29;  // ln 2 / 128

  const double shifted = x * (128 * kLog2E<double>)+kShifter<double>;
  const W n = W{shifted} - kShifter<double>;
  const i32 steps = static_cast<i32>(bits(shifted));
  const int row = (steps + 64) & 127;

  const auto [r, r_error] = fast_two_sum<W>(x - kStepHi * n, -(n * kStepLo));
  const W head = W{static_cast<double>((0x1p32 + 1) + r)} - 0x1p32;
  const W z = r_error + r, w = z * z;
  const W even = horner(w, 0x1.6c16c87372663p-10, 0x1.555555555541dp-5);
  const W odd = horner(w, 0x1.111116887cd7cp-7, 0x1.5555555555405p-3);
  const W series = ((even * w + odd * z) + 0.5) * w;
  const auto [hi, lo] = ArqExpInt1Exp2Table[row];
  return {(steps + 64) >> 7, row - 64, {hi, lo}, head, series + (((r_error - head) + 1) + r)};
}

double far_exp(double x) {
  constexpr int kLastSubnormalStep = -130815;  // 128 m + j

  const auto [m, j, power, head, rest] = factor_exp<Float80>(x);
  const Float80 leading = head * power.hi, small = rest * power.hi + (rest + head) * power.lo;
  Float80 value = leading + small;
  if (128 * m + j <= kLastSubnormalStep) {
    const double hi = keep_bits(static_cast<double>(value), ~u64{0xFFF});
    value = hi + ((leading - hi) + small);
  }
  return value * power_of_two<double>(m + 512) * 0x1p-512;
}

}  // namespace

double sLGamma_Ln(double x) {
  if (x < 1 - 0x1p-6 || x >= 1 + 0x1p-6) return table_log(Normalized(x));
  if (x < 1 - 0x1p-13 || x >= 1 + 0x1p-13) return log_near_one(x - 1);
  return x == 1 ? 0 : log_next_to_one(x - 1);
}

double sExpInt1_EP_Exp(double x) {
  constexpr double kFarFrom = -0x1.5a92dp+6;  // about -125 ln 2

  if (x < kExpRange<double>.lowest) return is_infinite(x) ? 0 : raise_underflow<double>();
  if (x <= kFarFrom) return with_guard<X87Precision>(kX87Extended, far_exp, x);
  const auto [m, j, power, head, rest] = factor_exp(x);
  return ((rest + head) * power.hi + (rest + head) * power.lo) * power_of_two<double>(m);
}

}  // namespace zeb::vm
