// The exponents that Powx takes by a shortcut, each against MPFR on its own rows: the products, the
// products then inverted, and the exponents handed whole to another function. Each row holds one b,
// so that its bases are swept densely, as a function of one number.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "support/stated_figures.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "vm/pow/references.h"
#include "vm/root/root_bounds.h"

namespace zeb::test {
namespace {

Range just(double b) {
  return {[=](Random&) { return b; }, {Interval{b, b}}};
}

// The general paths where a slot takes no shortcut, from the rows of any exponent.
constexpr double kFloatLA = 7.5, kFloatHA = 0.62, kDoubleLA = 1.1, kDoubleHA = 0.54;

// The estimate that float EP's Inv starts from is off by at most 1.5·2^-12.
constexpr double kFloatEstimate = 1.5 * 0x1p12 + 3;

// Where EP takes 1/3, -1/3 or 2/3 as exact, its result is the root of the true fraction, not the
// power to the nearest float or double: x^(b - 1/3) is off by up to |b - 1/3| |ln x|, a relative
// 2^-25/3 |ln x| in float and 2^-54/3 |ln x| in double, which is |ln x| / 6 ulps in either, and
// twice that for 2/3, as vm.h states. At the least float or double that is 17.2 or 124.1 ulps.
const std::vector<double> kFractionDivisors =
    stated_in_header("vm.h", "by up to |ln a| / {} ulps (|ln a| / {} for 2/3)");
const double kThirdInFloatUlps = -std::log(FLT_TRUE_MIN) / kFractionDivisors[0],
             kThirdInDoubleUlps = -std::log(DBL_TRUE_MIN) / kFractionDivisors[0],
             kTwoThirdsInFloatUlps = -std::log(FLT_TRUE_MIN) / kFractionDivisors[1];

// A row's bases are cut into binades alone, each with the sweep's full count, as every piece has.
AccuracyRow row(Function f, double b, std::vector<Range> bases, Bounds bounds) {
  AccuracyRow row{.function = f,
                  .reference = kPowxReference,
                  .regions = {},
                  .bounds = bounds,
                  .sweep_sixteenths = false};
  for (const Range& base : bases) row.regions.push_back({base, just(b)});
  return row;
}

// The bases whose power of |k| is a normal number, of both signs.
Range normal_powers(int k, bool is_float) {
  const double least = is_float ? FLT_MIN : DBL_MIN, most = is_float ? FLT_MAX : DBL_MAX;
  return either_sign(logarithmic(std::pow(least, 1.0 / k) * (1 + 0x1p-40),
                                 std::pow(most, 1.0 / k) * (1 - 0x1p-40)));
}

// x · x · ... from left to right rounds each product x^i by at most half its ulp, a relative
// 2^-p / m_i where m_i in [1, 2) is the significand of x^i and p the type's digits, and the
// result's ulp is a relative 2^(1-p) / m_k of it. To first order in 2^-p the result is off by at
// most (m_k / 2) (1/m_2 + ... + 1/m_k) ulps; the next order adds less than 10^-12. On a stretch of
// significands s of x between two places 2^(j/i) where some s^i reaches a power of two, each m_i is
// s^i over a fixed power of two, so every term m_k / m_i = c s^(k - i) grows with s, and the worst
// lies at the upper end of a stretch, as s reaches some 2^(j/i) from below: there m_l is 2^(lj/i)
// over a power of two, or 2 where lj/i is an integer. That is 0.5, 1.29, 2.05, 2.79, 3.52, 4.25,
// 4.98 and 5.71 ulps for k from 2 to 9, in float as in double; a search meets it only where every
// rounding falls its farthest the same way, and the sweep publishes it where it finds less.
double worst_chain_error(int k) {
  double worst = 0;
  for (int i = 1; i <= k; ++i) {
    for (int j = 1; j <= i; ++j) {
      const auto significand = [&](int l) {
        return l * j % i ? std::exp2(double(l * j % i) / i) : 2;
      };
      double sum = 0;
      for (int l = 2; l <= k; ++l) sum += 1 / significand(l);
      worst = std::max(worst, significand(k) / 2 * sum);
    }
  }
  return worst + 1e-12;
}

// The chains' worst lies just below the places 2^(j/i), where the row's bases in [1, 2) are cut, so
// that the search draws beside them too.
SweepCut chain_places(int k) {
  return significand_cut(0, [k] {
    std::vector<double> places = {1, 2};
    for (int i = 2; i <= k; ++i) {
      for (int j = 1; j < i; ++j) places.push_back(std::exp2(double(j) / i));
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
  });
}

// The least power of |k| whose reciprocal is finite: 2^-1024, or 2^-128 in float.
double least_inverted_power(bool is_float) { return is_float ? 0x1p-128 : 0x1p-1024; }

// The bases whose power of |k| is subnormal and whose reciprocal is finite, of both signs, up to
// where normal_powers takes over.
Range subnormal_powers(int k, bool is_float) {
  const double least = is_float ? FLT_MIN : DBL_MIN;
  return either_sign(logarithmic(std::pow(least_inverted_power(is_float), 1.0 / k),
                                 std::pow(least, 1.0 / k) * (1 + 0x1p-40)));
}

// Where x^k is subnormal, the last product rounds by up to half the least subnormal number, 2^-1075
// (2^-150 in float), a relative 2^-51 / t of x^k = 2^-1024 t (2^-22 / t of 2^-128 t), and Inv,
// whose special routine takes every subnormal, rounds its reciprocal correctly. The result is
// 2^1024 / t (2^128 / t), whose ulp is a relative 2^-53 t for t in [1, 2): it is off by 4 / t^2
// ulps from that rounding, as vm.h states, 1 / (t m_i) from each earlier product x^i, all normal,
// m_i its significand, and half an ulp from Inv. To first order the most is where t falls to 1, as
// results near overflow and x^i nears 2^(-1024 i / k) (2^(-128 i / k)) from above: 4.5, 5.294 and
// 6.5 ulps for k = 2, 3 and 4 in double, and 4.5, 5.130 and 6.5 in float.
const double kSubnormalPowerRounding = stated_in_header(
    "vm.h", "where it is subnormal, its rounding alone may cost the result up to {} ulps")[0];

double worst_subnormal_power_error(int k, bool is_float) {
  const double least_exponent = std::log2(least_inverted_power(is_float));
  double products = 0;
  for (int i = 2; i < k; ++i) {
    const double exponent = least_exponent * i / k;
    products += std::exp2(std::floor(exponent) - exponent);
  }
  return kSubnormalPowerRounding + products + 0.5 + 1e-12;
}

// Where the power of a negative integer exponent turns subnormal, and where its reciprocal
// overflows, beside which its worst lies. A climb starts where a search found its worst.
AccuracyRow negative_power_of_subnormal(int k, bool is_float) {
  const double worst = worst_subnormal_power_error(k, is_float);
  const double least = is_float ? FLT_MIN : DBL_MIN;
  AccuracyRow row = AccuracyRow{.function = is_float ? VM(sPowx) : VM(dPowx),
                                .reference = kPowxReference,
                                .regions = {{subnormal_powers(k, is_float), just(-k)}},
                                .bounds = {worst, is_float ? kFloatHA : kDoubleHA, worst},
                                .sweep_sixteenths = false,
                                .sound_when_flushing = false,
                                .path_switches = {std::pow(least_inverted_power(is_float), 1.0 / k),
                                                  std::pow(least, 1.0 / k)},
                                .worst_possible = {worst, 0, worst}};
  if (!is_float && k == 4) {
    for (const double base : {0x1.000327b0ac3dap-256, 0x1.00592748255a9p-256}) {
      for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_EP})
        row.climbs_from.push_back({slot, {base, -4}});
    }
  }
  return row;
}

// HA takes its general path from 3 on. The negative powers then add the error of Inv, half an ulp
// in float and up to 1.76 in double LA, which HA does not call.
std::vector<AccuracyRow> integer_powers() {
  std::vector<AccuracyRow> rows;
  for (int k = 2; k <= 9; ++k) {
    const double products = worst_chain_error(k);
    const Bounds worst_possible = {products, k == 2 ? 0.5 : 0, products};
    rows.push_back(
        row(VM(sPowx), k, {any_finite_float()}, {products, k == 2 ? 0.5 : kFloatHA, products}));
    rows.back().worst_possible = worst_possible;
    rows.push_back(
        row(VM(dPowx), k, {any_finite_double()}, {products, k == 2 ? 0.5 : kDoubleHA, products}));
    rows.back().worst_possible = worst_possible;
    SweepCut places = chain_places(k);
    places.regions = {{linear(1, 2), just(k)}};
    rows.back().sweep_cuts = {places};
  }
  for (int k = 2; k <= 4; ++k) {
    rows.push_back(
        row(VM(sPowx), -k, {normal_powers(k, true)}, {k - 0.5, kFloatHA, kFloatEstimate + k}));
    rows.push_back(
        row(VM(dPowx), -k, {normal_powers(k, false)}, {k + 0.76, kDoubleHA, 0x1p19 + k}));
    for (const bool is_float : {true, false})
      rows.push_back(negative_power_of_subnormal(k, is_float));
  }
  return rows;
}

const Range kPositiveFloats = logarithmic(FLT_TRUE_MIN, FLT_MAX);
const Range kPositiveDoubles = logarithmic(DBL_TRUE_MIN, DBL_MAX);

// The slots that hand b to another function take the bounds of that function's own rows, and the
// others those of the general path.
const bool registered =
    register_accuracy(integer_powers()) &&
    register_accuracy({
        row(VM(sPowx), -1, {any_finite_float()}, {0.5, 0.5, kFloatEstimate}),
        row(VM(dPowx), -1, {kBelowRoundedCorrections, kAboveRoundedCorrections},
            {1.51, 0.5, 0x1p19}),
        row(VM(dPowx), -1, {kWithRoundedCorrections}, {1.76, 0.5, 0x1p19}),
        row(VM(sPowx), 0.5, {kPositiveFloats}, {4.5, 0.86, kFloatEstimate}),
        row(VM(dPowx), 0.5, {kPositiveDoubles}, {3, double_root_ha_bound(), 0x1p19}),
        row(VM(sPowx), -0.5, {kPositiveFloats}, {5, 1, 5}),
        row(VM(dPowx), -0.5, {kPositiveDoubles}, {2, double_root_ha_bound(), 2}),
        row(VM(sPowx), 1.5, {logarithmic(0x1p-84, FLT_MAX)}, {5, 0.57, 6147}),
        row(VM(sPowx), 1.5, {logarithmic(FLT_TRUE_MIN, 0x1p-84)}, all_slots(0.8)),
        row(VM(dPowx), 1.5, {logarithmic(0x1p-681, DBL_MAX)}, {3, 0.58, 1.3e-10 * 0x1p53}),
        row(VM(dPowx), 1.5, {logarithmic(DBL_TRUE_MIN, 0x1p-681)}, all_slots(1)),
        row(VM(sPowx), 1.0 / 3, {kPositiveFloats}, {kFloatLA, kFloatHA, 450 + kThirdInFloatUlps}),
        row(VM(dPowx), 1.0 / 3, {kPositiveDoubles},
            {kDoubleLA, kDoubleHA, 1.8 + kThirdInDoubleUlps}),
        row(VM(sPowx), -1.0 / 3, {kPositiveFloats}, {kFloatLA, kFloatHA, 890 + kThirdInFloatUlps}),
        row(VM(dPowx), -1.0 / 3, {logarithmic(DBL_MIN, DBL_MAX)},
            {kDoubleLA, kDoubleHA, 4 + kThirdInDoubleUlps}),
        row(VM(dPowx), -1.0 / 3, {logarithmic(DBL_TRUE_MIN, DBL_MIN)},
            {kDoubleLA, kDoubleHA, 1 + kThirdInDoubleUlps}),
        row(VM(sPowx), 2.0 / 3, {kPositiveFloats},
            {kFloatLA, kFloatHA, 880 + kTwoThirdsInFloatUlps}),
        row(VM(dPowx), 2.0 / 3, {kPositiveDoubles}, {kDoubleLA, kDoubleHA, 1.7e-9 * 0x1p53}),
    });

// The power is rounded before Inv takes it, and the rows of subnormal powers hold what that costs.
// In flush mode a subnormal power is zero, and Inv gives an infinity and reports a singularity
// where a^b may be as large as 2^1024 (2^128 in float). HA takes its general path and is not hurt.
// Where the power overflows, Inv gives 0, even where a^b is a subnormal.
TEST(Powx, NegativePowersInvertTheRoundedPower) {
  const Scope flushing{.ha = false, .mode = ARQ_FLUSH_ON};
  Scope from_inv = flushing;
  from_inv.reported_name = "vdInv";
  expect_cases(VM(dPowx), {{{-1.9147680531299877e-103, -3}, -kInf, ARQ_SINGULARITY}}, from_inv);
  from_inv.reported_name = "vsInv";
  expect_cases(VM(sPowx), {{{-1.5e-13, -3}, -kInf, ARQ_SINGULARITY}}, from_inv);
  expect_cases(VM(dPowx), {{{-1.9147680531299877e-103, -3}, -1.4244640110183679e308}}, kOnlyHA);
  expect_cases(VM(dPowx), {{{1e160, -2}, 0}, {{-1e-160, -2}, kInf}}, {.ha = false});
  expect_cases(VM(sPowx), {{{1e20, -2}, 0}, {{-1e13, -3}, -0.0}}, {.ha = false});
}

}  // namespace
}  // namespace zeb::test
