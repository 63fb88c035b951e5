// The vector paths of Pow, Powr and Powx: x^y for a positive normal x, while the result is safely
// in range. All other lanes are marked special. Each path is forced inline: in the loops of Powx
// the compiler would otherwise call it once for each register of a block, out of line.
#pragma once

#include "simd/double_double.h"
#include "vm/explog/exp_steps.h"
#include "vm/explog/ln_series.h"
#include "vm/frame/frame.h"
#include "vm/pow/power_steps.h"
#include "vm/tables/ln_node_table64_8bit.h"
#include "vm/tables/pow_exp2.h"
#include "vm/tables/pow_exp2_chords.h"
#include "vm/tables/pow_log2.h"

namespace zeb::vm {

// The vector paths take bases from the least normal number up to the top word of the largest
// double, or of the float below the largest, and exponents up to the top word of the largest
// float: every finite float, and doubles below 2^1017.
template <class T>
inline constexpr u32 kLastUsualBaseTopWord = by_precision<T>(0x7F7FFFFE, 0x7FEFFFFF);
inline constexpr i32 kLastUsualExponentTopWord = 0x7F7FFFFF;

template <RealVector V>
Mask<V> unusual_arguments(V x, V y) {
  constexpr u32 kLowest = top_word(std::numeric_limits<Scalar<V>>::min());
  return top_word_outside(x, kLowest, kLastUsualBaseTopWord<Scalar<V>>) |
         magnitude_above(y, kLastUsualExponentTopWord);
}

// ---- Doubles in HA and LA: 2^(y log2 x), with the logarithm and the product in two parts ----

// log2 x = k + log2(c / reciprocal) + log2(1 + v/c), with v = m · reciprocal - c.
[[gnu::always_inline]] inline HiLo<f64x2> long_log2(f64x2 x) {
  constexpr u32 kFold = 0x3FE7FE00;  // significands from row 512 on count as halves
  // log2(1 + v/c) - v, highest degree first and down to v.
  constexpr double kSeries[] = {-0x1.b4ea0e9419f52p-6, 0x1.7a334ddfc9f86p-5,
                                -0x1.550472a8bb463p-4, 0x1.47fd462b3b816p-3,
                                -0x1.62e4346694107p-2, 0x1.9c3a6966457eep-24};

  const u32x4 top = high_word(x);
  const u32x4 row = nearest_row<10>(zeb_arq_kernel_dPowLogRcp, top);
  const f64x2 reciprocal = gather_pair(zeb_arq_kernel_dPowLogRcp, row);
  const auto [node_hi, node_lo] = gather_pair(zeb_arq_kernel_dPowLogTable, row);
  const f64x2 k = to_double(i32x4(top - kFold) >> 20);

  const f64x2 m = significand(x), product = m * reciprocal;
  const auto [m_hi, m_lo] = truncated_halves(m);
  const f64x2 u = product - kShortLog2E<double>;
  const f64x2 error = (m_hi * reciprocal - product) + reciprocal * m_lo;
  const f64x2 v = u + error;

  const auto first = fast_two_sum(k + node_hi, u);
  const auto second = fast_two_sum(first.hi, error);
  return fast_two_sum(second.hi, ((first.lo + second.lo) + node_lo) + v * horner(v, kSeries));
}

// (2^f - 1) / f for |f| <= 1/256, highest degree first.
inline constexpr double kExp2Quotient[] = {0x1.5d87fe78a6731p-10, 0x1.3b2ab6fba4e77p-7,
                                           0x1.c6b08d704a0bfp-5, 0x1.ebfbdff82c58ep-3,
                                           kLn2<double>};

// 2^(j/128 + f), with the terms added from the smallest up.
[[gnu::always_inline]] inline f64x2 exp2_from_node_ha(u64x2 j, f64x2 f) {
  const auto [e5, e4, e3, e2, e1] = kExp2Quotient;
  const auto [hi, lo] = gather(zeb_arq_kernel_dPowExp2Table, j);
  const f64x2 f2 = f * f, f4 = f2 * f2;
  return ((((f4 * (e5 * f + e4)) * hi + lo) + (f2 * (e3 * f + e2)) * hi) + (f * e1) * hi) + hi;
}

[[gnu::always_inline]] inline f64x2 exp2_from_node_la(u64x2 j, f64x2 f) {
  const auto [hi, lo] = gather(zeb_arq_kernel_dPowExp2Table, j);
  return hi + (f * hi) * horner(f, kExp2Quotient);
}

// The limits of the doublings of a long power: Pow's and Powr's, and Powx's, which goes farther.
inline constexpr int kPowDoublingsLimit = 1000, kPowxDoublingsLimit = 1022;

// The least |y log2 x| that a long power of this limit leaves to the special routine.
constexpr double long_power_end(int limit) { return limit - 0x1p-11; }

// Serves |y log2 x| below long_power_end(kLimit). The power of two comes last, so that flushing
// cannot take a small term from a result that is normal.
template <auto& kExp2FromNode, int kLimit>
[[gnu::always_inline]] inline Lanes<f64x2> long_power(f64x2 x, f64x2 y) {
  const auto [hi, lo] = times_exponent(long_log2(x), y, truncated_halves<f64x2>);
  const auto steps = Steps<f64x2, 128>::of_doublings(hi);
  const f64x2 f = (hi - steps.rounded()) + lo;
  return {steps.scale(kExp2FromNode(steps.row(), f)),
          unusual_arguments(x, y) | magnitude_above(hi, top_word(long_power_end(kLimit)) - 1)};
}

// ---- Doubles in EP and floats in HA: e^(y ln x) in plain double precision, to 26 bits ----

// e^w from the chord between two neighbouring entries of a table of 2^(j/2048).
inline f64x2 exp_by_chord(f64x2 w, const auto& table) {
  constexpr double kSlope = 0x1.62f3904051fa1p-12;  // 2^(1/2048) - 1

  const f64x2 v = w * (2048 * kLog2E<double>);
  const Steps<f64x2, 2048> steps(v - 0.5);
  const f64x2 node = gather(table, steps.row());
  return steps.scale(node + node * ((v - steps.rounded()) * kSlope));
}

// The first node is not lowered here, so that x^0 and 1^y are exact.
alignas(16) inline constexpr auto zeb_arq_kernel_dPowEPExp2Table = [] {
  auto table = std::to_array(zeb_arq_kernel_sPowHAExpTable);
  table[0] = 1;
  return table;
}();

// The last top word of |y ln x| that the short power serves: 708.396, just under 1022 ln 2.
inline constexpr i32 kShortPowerLastTopWord = 0x4086232A;

[[gnu::always_inline]] inline Lanes<f64x2> short_power(f64x2 x, f64x2 y) {
  const ReciprocalReduction reduced(x);
  const f64x2 r = reduced.rough_remainder();
  const f64x2 tail = horner(r, kLnSeries[1], kLnSeries[2], kLnSeries[3]) * (r * r);
  const f64x2 w = folded_ln(reduced, r + tail) * y;
  return {exp_by_chord(w, zeb_arq_kernel_dPowEPExp2Table),
          unusual_arguments(x, y) | magnitude_above(w, kShortPowerLastTopWord)};
}

// The last top word of |y ln x| that the widened power serves: 103.972, which is 150 ln 2.
inline constexpr i32 kWidenedPowerLastTopWord = 0x4059FE36;

// The rounding to float may still overflow or underflow.
[[gnu::always_inline]] inline Lanes<f32x4> widened_power(f32x4 x, f32x4 y) {
  const auto ln = [](f64x2 wide) {
    const ReciprocalReduction reduced(wide);
    const f64x2 r = reduced.rough_remainder();
    return folded_ln(reduced, r + rough_ln_tail(r));
  };
  const auto exp = [](f64x2 w) { return exp_by_chord(w, zeb_arq_kernel_sPowHAExpTable); };

  const Halves<f64x2> base = widen(x), exponent = widen(y);
  const f64x2 low = ln(base.low) * exponent.low, high = ln(base.high) * exponent.high;
  const f32x4 top_words = f32x4(narrow_mask(signed_bits(low), signed_bits(high)));
  return {narrow(exp(low), exp(high)),
          unusual_arguments(x, y) | magnitude_above(top_words, kWidenedPowerLastTopWord)};
}

// ---- Floats in LA: e^(y ln x), with the logarithm and the product in two parts ----

// ln x = coarse_hi + coarse_lo + r_hi + r_lo. The first is k ln 2 - ln reciprocal to a multiple of
// 2^-14, and r_hi + r_lo = m · reciprocal - 1 exactly; the second takes all that is small.
struct LnTerms {
  f32x4 coarse_hi, coarse_lo, r_hi, r_lo;

  // The mask picks the bits of m that go into r_hi.
  LnTerms(f32x4 x, u32 head_mask) {
    constexpr auto& kTable = zeb_arq_kernel_sPowLogTable;
    constexpr ArqPowLogRow kTwo = kTable[64];

    const auto [log_hi, log_lo, rcp] = gather(kTable, nearest_row<17>(kTable, bits(x)));
    const auto [m_hi, m_lo] = split_by_mask(significand(x), head_mask);
    r_hi = m_hi * rcp - 1;
    r_lo = rcp * m_lo;

    const f32x4 k = exponent_of(x, Ieee<float>::kBias), r = r_hi + r_lo;
    coarse_hi = log_hi + k * kTwo.log_hi;
    coarse_lo = horner(r, -0.25f, 1.0f / 3, -0.5f) * (r * r) + (log_lo + k * kTwo.log_lo);
  }
};

// y · ln, where the first part is the exact product of two short heads.
inline HiLo<f32x4> product_of_heads(HiLo<f32x4> ln, f32x4 y) {
  const f32x4 sum = ln.hi + ln.lo, lifted = sum * (0x1p12f + 1);
  const f32x4 head = (sum + lifted) - lifted, rest = (ln.hi - head) + ln.lo;
  const auto [y_hi, y_lo] = split_in_halves(y);
  return {head * y_hi, rest * y_hi + (rest * y_lo + head * y_lo)};
}

// The largest |y ln x| whose exponential the long float product serves: 64.8.
inline constexpr float kLongFloatProductLargest = 0x1.033ep+6f;

// e^z for z = y ln x.
inline Lanes<f32x4> exp_of_long_product(f32x4 x, f32x4 y, HiLo<f32x4> z) {
  const auto steps = natural_steps<1>(z.hi);
  const f32x4 r = steps.remainder(z.hi, kLn2Parts<float>) + z.lo;
  return {steps.scale(horner(r, kExpQuintic)),
          unusual_arguments(x, y) | magnitude_above(z.hi, top_word(kLongFloatProductLargest))};
}

// ---- Floats in EP: e^(y ln x) from two polynomials, to 11 bits ----

// The largest |y ln x| that the rough power serves: 87.3, just under 126 ln 2.
inline constexpr float kRoughPowerLargest = 0x1.5d34p+6f;

template <auto& kLnSeriesOfSignificand>
[[gnu::always_inline]] inline Lanes<f32x4> rough_power(f32x4 x, f32x4 y) {
  const f32x4 z = CentredReduction(x).careful_ln(kLnSeriesOfSignificand) * y;
  const auto steps = natural_steps<1>(z);
  const f32x4 r = steps.remainder(z, kLn2<float>);
  return {steps.scale(horner(r, 0x1.52c758p-3f, 0x1.01e5acp-1f, 0x1.0007bcp+0f, 1.0f)),
          unusual_arguments(x, y) | magnitude_above(z, top_word(kRoughPowerLargest))};
}

}  // namespace zeb::vm
