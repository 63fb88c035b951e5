// x^y = 2^(y log2 x), with the logarithm and the product in two parts of the element's precision.
//
// Three tables of short reciprocals bring the significand so close to a constant that four terms of
// a series finish the logarithm. The exponential is 2^m · 2^(j/128) · 2^f.
#include "vm/pow/scalar_power.h"

#include <array>

#include "simd/flags.h"
#include "simd/polynomial.h"
#include "vm/explog/exp_steps.h"
#include "vm/pow/power_steps.h"
#include "vm/tables/pow_exp2.h"
#include "vm/tables/pow_exp2_f32.h"
#include "vm/tables/pow_log2_stages.h"

namespace zeb::vm {
namespace {

// The doublings that make any subnormal number safely normal.
template <class T>
constexpr int kLift = by_precision<T>(64, 200);

template <class T>
struct Stage {
  T reciprocal, log_hi, log_lo;
};

// The row for the bits of a product from kShift up in its top word.
template <int kShift, class T>
Stage<T> look_up(const auto& reciprocals, const auto& logs, T product) {
  const u32 row = nearest_row<kShift>(reciprocals, static_cast<u32>(top_word(product)));
  return {reciprocals[row], logs[row][0], logs[row][1]};
}

std::array<Stage<double>, 3> stages_for(double m) {
  const auto a = look_up<15>(zeb_arq_kernel_dPowSpecialRcp1, zeb_arq_kernel_dPowSpecialLog1, m);
  m *= a.reciprocal;
  const auto b = look_up<11>(zeb_arq_kernel_dPowSpecialRcp2, zeb_arq_kernel_dPowSpecialLog2, m);
  m *= b.reciprocal;
  return {a, b, look_up<5>(zeb_arq_kernel_dPowSpecialRcp3, zeb_arq_kernel_dPowSpecialLog3, m)};
}

std::array<Stage<float>, 3> stages_for(float m) {
  const auto a = look_up<20>(zeb_arq_kernel_sPowSpecialRcp1, zeb_arq_kernel_sPowSpecialLog1, m);
  m *= a.reciprocal;
  const auto b = look_up<18>(zeb_arq_kernel_sPowSpecialRcp2, zeb_arq_kernel_sPowSpecialLog2, m);
  m *= b.reciprocal;
  return {a, b, look_up<15>(zeb_arq_kernel_sPowSpecialRcp3, zeb_arq_kernel_sPowSpecialLog3, m)};
}

// k and the logarithms of the stages. In double the first parts add up exactly.
HiLo<double> coarse_log2(double k, const std::array<Stage<double>, 3>& stages) {
  const auto& [a, b, c] = stages;
  return {((k + a.log_hi) + b.log_hi) + c.log_hi, a.log_lo + (b.log_lo + c.log_lo)};
}

HiLo<float> coarse_log2(float k, const std::array<Stage<float>, 3>& stages) {
  const auto& [a, b, c] = stages;
  const auto first = fast_two_sum(k, a.log_hi);
  const auto second = fast_two_sum(first.hi, b.log_hi);
  const auto third = fast_two_sum(second.hi, c.log_hi);
  return {third.hi, c.log_lo + (b.log_lo + (a.log_lo + (third.lo + (first.lo + second.lo))))};
}

// log2(1 + v/c) - v.
double log2_tail(double v) {
  return v * horner(v, -0x1.550472a9012d8p-4, 0x1.47fd462b6dee1p-3, -0x1.62e4346694107p-2,
                    0x1.9c3a6966457e8p-24);
}

float log2_tail(float v) {
  return v * horner(v, -0x1.563d42p-4f, 0x1.48ded2p-3f, -0x1.6386bap-2f, 0x1.d4c6d2p-11f);
}

// 2^f - 1.
double exp2_tail(double f) {
  return f * horner(f, 0x1.5d87fe78a6731p-10, 0x1.3b2ab6fba4e77p-7, 0x1.c6b08d704a0cp-5,
                    0x1.ebfbdff82c58fp-3, kLn2<double>);
}

float exp2_tail(float f) { return f * horner(f, 0x1.c6b08ep-5f, 0x1.ebfbep-3f, kLn2<float>); }

template <class T>
class Log2 {
 public:
  explicit Log2(T x) {
    // Significands in the upper half of the first table count as halves.
    constexpr i32 kFold = by_precision<T>(0x3F380000, 0x3FE7C000);
    constexpr int kTopFractionBits = Ieee<T>::kFractionBits % 32;

    const int lift = is_normal(x) ? 0 : kLift<T>;
    if (lift) x *= power_of_two<T>(lift);
    const T k = ((top_word(x) - kFold) >> kTopFractionBits) - lift;
    const T m = significand(x);

    const auto stages = stages_for(m);
    const auto& [a, b, c] = stages;
    const T product = m * a.reciprocal * b.reciprocal * c.reciprocal;
    const T u = product - kShortLog2E<T>;
    const T error = product_error(m, a.reciprocal * b.reciprocal * c.reciprocal, product);

    const HiLo<T> coarse = coarse_log2(k, stages);
    const HiLo<T> sum = fast_two_sum(coarse.hi, u);
    leading_ = sum.hi;
    small_ = coarse.lo + (error + sum.lo);
    remainder_ = u + error;
  }

  // Good enough to judge the size of a power.
  T leading() const { return leading_; }

  HiLo<T> in_two_parts() const {
    const HiLo<T> first = fast_two_sum(leading_, log2_tail(remainder_));
    const HiLo<T> second = fast_two_sum(first.hi, small_);
    return {second.hi, second.lo + first.lo};
  }

 private:
  T leading_, small_, remainder_;
};

// y · log with the cross terms in its first part, which keeps the argument of exp2_tail small.
template <class T>
HiLo<T> renormalised_product(HiLo<T> log, T y) {
  const auto [log_hi, log_lo] = split_in_halves(log.hi);
  const auto [y_hi, y_lo] = split_in_halves(y);
  const auto [sum, error] = fast_two_sum(y_hi * log_hi, y_hi * log_lo + log_hi * y_lo);
  return {sum, (log_lo * y_lo + error) + log.lo * y};
}

template <class T>
ArqStatus overflow(T& result) {
  result = raise_overflow<T>();
  return ARQ_OVERFLOW;
}

template <class T>
ArqStatus underflow(T& result) {
  result = raise_underflow<T>();
  return ARQ_UNDERFLOW;
}

// z · 2^m for a result that is subnormal or zero, with this exponent.
template <class T>
ArqStatus scale_below_normal(HiLo<T> z, int m, int exponent, PowerVariant variant, T& result) {
  constexpr int kLowestNormal = 1 - Ieee<T>::kBias;
  constexpr int kTwoPartsFrom = kLowestNormal - kTwoPartBinades;
  if (exponent < kTwoPartsFrom - Ieee<T>::kFractionBits) return underflow(result);

  const T up = power_of_two<T>(m + kLift<T>), down = power_of_two<T>(-kLift<T>);
  if (exponent < kTwoPartsFrom) {
    result = z.hi * up * down + raise_underflow<T>();
    return ARQ_UNDERFLOW;
  }

  const auto [hi, lo] = split_in_halves(z.hi);
  const T head = hi * up, rest = (lo + z.lo) * up;
  result = variant == PowerVariant::kPow ? (head + rest) * down : head * down + rest * down;
  result += raise_underflow<T>();
  return ARQ_OK;
}

template <class T>
ArqStatus exp2(HiLo<T> w, PowerVariant variant, T& result) {
  constexpr auto& kNodes =
      *by_precision<T>(&zeb_arq_kernel_sPowSpecialExp2, &zeb_arq_kernel_dPowExp2Table);

  const auto steps = Steps<T, 128>::of_doublings(w.hi);
  const T f = (w.hi - steps.rounded()) + w.lo;
  const auto [hi, lo] = kNodes[steps.row()];
  const HiLo<T> z = fast_two_sum(hi, exp2_tail(f) * hi + lo);

  const int field = exponent_field(z.hi) + steps.doublings();
  if (field >= Ieee<T>::kMaxExponentField) return overflow(result);
  if (field <= 0) {
    return scale_below_normal(z, steps.doublings(), field - Ieee<T>::kBias, variant, result);
  }
  result = steps.scale(z.hi);
  return ARQ_OK;
}

}  // namespace

template <class T>
ArqStatus power_of_positive(T x, T y, PowerVariant variant, T& result) {
  const Log2<T> log(x);
  const int size = exponent_field(log.leading()) + exponent_field(y) - 2 * Ieee<T>::kBias;
  if (size >= kHugeProductSize) {
    return sign_bit(log.leading()) == sign_bit(y) ? overflow(result) : underflow(result);
  }
  if (size <= kTinyProductSize) {
    result = 1 + opaque(std::numeric_limits<T>::min());  // inexact
    return ARQ_OK;
  }

  const HiLo<T> product = kIsFloat<T> && variant == PowerVariant::kPow
                              ? renormalised_product(log.in_two_parts(), y)
                              : times_exponent(log.in_two_parts(), y, split_in_halves<T>);
  return exp2(product, variant, result);
}

template ArqStatus power_of_positive(float, float, PowerVariant, float&);
template ArqStatus power_of_positive(double, double, PowerVariant, double&);

}  // namespace zeb::vm
