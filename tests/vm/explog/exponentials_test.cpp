// Special values and statuses of Exp, Exp2, Exp10 and Expm1, and the ends of their ranges.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

// Feeds chosen arguments to the four exponentials, in float and double, and compares results,
// statuses and flags with fixed expectations. Most tests hand tables of argument, result and
// status to expect_cases. expect_limit instead runs two neighbouring arguments through observe in
// each form, to pin down the exact argument where a status begins. Results are compared for
// equality rather than within a tolerance, so many arguments and results are written as bit
// patterns through f and d.
constexpr auto f = float_from_bits;
constexpr auto d = double_from_bits;

TEST(Exponentials, ZerosInfinitiesAndHugeArguments) {
  for (const Function& power : {VM(sExp), VM(dExp), VM(sExp2), VM(dExp2), VM(sExp10), VM(dExp10)}) {
    const double subnormal = power.is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN;
    const unsigned underflow_flag = power.name == "sExp10" ? 0 : kUnderflowFlag;
    // One table serves all six functions because 2000 in magnitude lies beyond every range here,
    // the widest being dExp2's, from -1075 to 1024. The signalling NaN 0xFFA00001 must come back
    // quiet with sign and payload kept: setting bit 22 gives 0xFFE00001.
    expect_cases(power, {{0.0, 1},
                         {-0.0, 1},
                         {subnormal, 1},
                         {kInf, kInf},
                         {-kInf, 0.0},
                         {kNan, kNan},
                         {f(0xFFA00001), f(0xFFE00001), ARQ_OK, kInvalidFlag},
                         {2000, kInf, ARQ_OVERFLOW, kOverflowFlag},
                         {-2000, 0.0, ARQ_UNDERFLOW, underflow_flag}});
  }
}

// Two neighbouring arguments: the first has a normal result and no status, the second has `status`.
void expect_limit(const Function& function, double last, ArqStatus status) {
  // Stepping towards 2 * last moves away from zero for either sign, so one helper serves both ends
  // of a range; last must not be zero. The step is taken in the function's own precision: for
  // sExp2 at -126 it is 2^-17, while a double's neighbour would round back to -126 as a float.
  const double beyond =
      function.is_float ? std::nextafterf(last, 2 * last) : std::nextafter(last, 2 * last);
  for (const Form form : kAllForms) {
    SCOPED_TRACE(function.name + form.text() + " at " + to_text({last}));
    // Both arguments go in one call, so a single report with index 1 proves that the first raised
    // none.
    const Outcome outcome = observe(function, {last, beyond}, form);
    ASSERT_EQ(outcome.reports.size(), 1u);
    EXPECT_EQ(outcome.reports[0].index, 1);
    EXPECT_EQ(outcome.status, status);

    // Narrowing comes first because a float's subnormal, such as 2^-127, is a normal number as a
    // double. Infinity, zero and subnormals all count as not normal, so the same check serves
    // overflow and underflow.
    const auto is_normal = [&](double x) {
      return function.is_float ? std::isnormal(float(x)) : std::isnormal(x);
    };
    EXPECT_TRUE(is_normal(outcome.results[0]));
    EXPECT_FALSE(is_normal(outcome.results[1]));
  }
}

TEST(Exponentials, OverflowIsReportedFromTheFirstInfiniteResult) {
  expect_limit(VM(sExp), f(0x42B17217), ARQ_OVERFLOW);
  expect_limit(VM(dExp), 709.782712893384, ARQ_OVERFLOW);
  expect_limit(VM(sExpm1), f(0x42B17217), ARQ_OVERFLOW);
  expect_limit(VM(dExpm1), 709.782712893384, ARQ_OVERFLOW);
  // The arguments of the two Exp2 rows are the largest float below 128 and the largest double
  // below 1024, so their neighbours are the first powers out of range.
  expect_limit(VM(sExp2), f(0x42FFFFFF), ARQ_OVERFLOW);
  expect_limit(VM(dExp2), 1023.9999999999999, ARQ_OVERFLOW);
  expect_limit(VM(sExp10), f(0x421A209A), ARQ_OVERFLOW);
  expect_limit(VM(dExp10), 308.2547155599167, ARQ_OVERFLOW);
}

// 2^-126 and 2^-1022 are the smallest normal numbers, so the Exp2 limits are exact integers. Expm1
// has no row, since its results approach -1 for large negative arguments, not zero.
TEST(Exponentials, UnderflowIsReportedFromTheFirstSubnormalResult) {
  expect_limit(VM(sExp), f(0xC2AEAC4F), ARQ_UNDERFLOW);
  expect_limit(VM(dExp), -708.3964185322641, ARQ_UNDERFLOW);
  expect_limit(VM(sExp2), -126, ARQ_UNDERFLOW);
  expect_limit(VM(dExp2), -1022, ARQ_UNDERFLOW);
  expect_limit(VM(sExp10), f(0xC217B818), ARQ_UNDERFLOW);
  expect_limit(VM(dExp10), -307.6526555685887, ARQ_UNDERFLOW);
}

// Zero begins at half the smallest subnormal. For sExp2 that is 2^-150, a tie that rounds to the
// even neighbour, zero, while the float just above -150 still rounds up to 2^-149.
TEST(Exponentials, TheSmallestSubnormalAndZero) {
  const struct {
    Function power;
    double last, beyond;
  } rows[] = {
      {VM(sExp), f(0xC2CFF1B4), f(0xC2CFF1B5)},
      {VM(dExp), d(0xC0874910D52D3051), d(0xC0874910D52D3052)},
      {VM(sExp2), f(0xC315FFFF), -150},
      {VM(dExp2), d(0xC090CBFFFFFFFFFF), -1075},
      {VM(sExp10), f(0xC2349E35), f(0xC2349E36)},
      {VM(dExp10), d(0xC07439B746E36B52), d(0xC07439B746E36B53)},
  };
  for (const auto& [power, last, beyond] : rows) {
    const double smallest = power.is_float ? FLT_TRUE_MIN : DBL_TRUE_MIN;
    expect_cases(power, {{last, smallest, ARQ_UNDERFLOW}, {beyond, 0.0, ARQ_UNDERFLOW}});
    // One hundredth closer to zero the result is a larger subnormal, about 2^-148.5 for sExp2, so
    // a zero here can come only from flushing, not from rounding.
    expect_cases(power, {{0.99 * last, 0.0, ARQ_UNDERFLOW}}, {.mode = ARQ_FLUSH_ON});
  }
}

// Near the ends of the range every lane goes to one special routine, whatever the accuracy. In
// float HA has one of its own.
TEST(Exponentials, AccuraciesAgreeWhereTheScalarRoutineServes) {
  const struct {
    Function power;
    Numbers arguments;
    bool with_ha;
  } rows[] = {
      {VM(sExp), {87.34f, 88, f(0x42B17217), -87.34f, -95, f(0xC2CFF1B4)}, false},
      {VM(sExpm1), {86.65f, 88, f(0x42B17217)}, false},
      {VM(dExp), {708.4, 709, 709.782712893384, -708.4, -720, -745.13}, true},
      {VM(dExpm1), {707.71, 709, 709.782712893384}, true},
  };
  for (const auto& [power, arguments, with_ha] : rows) {
    // LA is the reference and the others must equal it bit for bit. Arguments moved inward far
    // enough to reach a vector path could differ in their last bits and fail.
    const Numbers la = evaluate(power, arguments, {.slot = ARQ_SLOT_LA});
    EXPECT_EQ(evaluate(power, arguments, {.slot = ARQ_SLOT_EP}), la) << power.name;
    if (with_ha) {
      EXPECT_EQ(evaluate(power, arguments), la) << power.name;
    }
  }
}

TEST(Exp, WithoutErrorHandlingRaisesNoFlagForResultsOutOfRange) {
  for (const auto& [exp, subnormal] : {std::pair{VM(sExp), -100.0}, {VM(dExp), -740.0}}) {
    for (const Form form : kAllForms) {
      const Outcome outcome = observe(exp, {1000, -1000}, form, ARQ_ERRMODE_NOERR);
      EXPECT_EQ(outcome.results, (Numbers{kInf, 0}));
      EXPECT_EQ(outcome.flags & (kOverflowFlag | kUnderflowFlag), 0u) << exp.name << form.text();
      // Exp(-100) is about 2^-144 in float and Exp(-740) about 2^-1068 in double, both above the
      // smallest subnormal, so this mode must not turn them into zero.
      EXPECT_GT(observe(exp, {subnormal}, form, ARQ_ERRMODE_NOERR).results[0], 0);
    }
    expect_cases(exp, {{kNan, kNan}, {kInf, kInf}, {-kInf, 0.0}}, {.mode = ARQ_ERRMODE_NOERR});
  }
}

TEST(Exp2, IntegersGiveExactPowers) {
  // The ranges start at the smallest subnormal, so the lowest 23 powers in float and 52 in double
  // are subnormal and must be exact too.
  for (const auto& [exp2, low, high] :
       {std::tuple{VM(sExp2), -149, 127}, {VM(dExp2), -1074, 1023}}) {
    Numbers exponents, powers;
    for (int k = low; k <= high; ++k) {
      exponents.push_back(k);
      powers.push_back(std::ldexp(1.0, k));
    }
    EXPECT_EQ(observe(exp2, exponents).results, powers);
  }
  // An exact result still counts as underflow when it is subnormal, as 2^-127 is in float.
  expect_cases(VM(sExp2), {{0.5, f(0x3FB504F3)}, {-127, 0x1p-127, ARQ_UNDERFLOW}});
  expect_cases(VM(dExp2), {{0.5, d(0x3FF6A09E667F3BCD)}, {-1023, 0x1p-1023, ARQ_UNDERFLOW}});
}

TEST(Exp10, IntegersGiveExactPowers) {
  double power = 1;
  // The running product stays exact up to 10^22, the last power of ten that a double holds,
  // because 5^22 fits in 53 bits and 5^23 does not.
  for (int k = 0; k <= 22; ++k, power *= 10) expect_cases(VM(dExp10), {{double(k), power}});
  expect_cases(VM(dExp10), {{-1, 0.1}});
  expect_cases(VM(sExp10), {{38, f(0x7E967699)}});
}

TEST(Expm1, SpecialValues) {
  for (const auto& [expm1, tiny] : {std::pair{VM(sExpm1), 0x1p-140}, {VM(dExpm1), 0x1p-1060}}) {
    // For a tiny x the result is x + x^2/2 and the square vanishes, so x itself returns, with its
    // sign. At -86 the result differs from -1 by about 4.5e-38, far below half an ulp even in
    // double.
    expect_cases(expm1, {{0.0, 0.0},
                         {-0.0, -0.0},
                         {tiny, tiny},
                         {-tiny, -tiny},
                         {-86, -1},
                         {-707, -1},
                         {-1e30, -1},
                         {-kInf, -1},
                         {kInf, kInf},
                         {kNan, kNan},
                         {-kNan, -kNan},
                         {710, kInf, ARQ_OVERFLOW, kOverflowFlag}});
    expect_cases(expm1, {{tiny, 0.0}, {-tiny, -0.0}}, {.mode = ARQ_FLUSH_ON});
  }
  expect_cases(VM(dExpm1), {{708, 3.023383144276055e+307}});
}

}  // namespace
}  // namespace zeb::test
