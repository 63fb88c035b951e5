// Special values, statuses and exact results of Pow and Powr, and of Powx where it shares their
// rules.
#include <cfloat>
#include <cmath>

#include "simd/environment.h"
#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

constexpr Scope kFlushing{.mode = ARQ_FLUSH_ON};
// Leaves LA and HA, for results that EP misses: it gives 1.4142135522465913 for the square root of
// 2.
constexpr Scope kNotEP{.ep = false};

const auto f32 = float_from_bits;
const auto f64 = double_from_bits;

// What 0/0 gives, and two signalling NaNs before and after they are made quiet.
const double kDefaultNan = f64(0xFFF8000000000000);
// Quieting sets bit 22 of the float and keeps sign and payload, so 0x7F800123 becomes 0x7FC00123.
// The two NaNs differ in both, which shows whose NaN came through: kNanA with kNanB has to give
// the base's, kQuietA.
const double kNanA = f32(0x7F800123), kQuietA = f32(0x7FC00123);
const double kNanB = f32(0xFF800456), kQuietB = f32(0xFFC00456);

// None of these exponents but 0 is a shortcut of Powx.
TEST(Pow, SpecialValues) {
  for (const Function& f : {VM(sPow), VM(dPow), VM(sPowx), VM(dPowx)}) {
    // A case lists arguments, result, status and flag by position, so ARQ_OK is written out where
    // a flag follows. The large exponents probe the parity of floats: 0x1p22 + 0.5 still holds a
    // half, 0x1p23 + 1 is odd, and from 0x1p24 on every finite float is even. An odd exponent
    // keeps the sign of a negative base, so -0.0 to the -11 is -kInf; an even one such as -12
    // drops it.
    expect_cases(f, {{{kNan, 0}, 1},
                     {{-kInf, -0.0}, 1},
                     {{0, 0}, 1},
                     {{1, kNan}, 1},
                     {{1, -kInf}, 1},
                     {{1, 1e30}, 1},
                     {{kNanA, 11}, kQuietA, ARQ_OK, kInvalidFlag},
                     {{-1, kNanB}, kQuietB},
                     {{0, kNanB}, kQuietB},
                     {{kNanA, kNanB}, kQuietA},
                     {{-0.0, -11}, -kInf, ARQ_DOMAIN_ERROR, kDivideByZeroFlag},
                     {{-0.0, -12}, kInf, ARQ_DOMAIN_ERROR},
                     {{0, -kInf}, kInf, ARQ_DOMAIN_ERROR},
                     {{-0.0, 11}, -0.0},
                     {{-0.0, 2.5}, 0.0},
                     {{-0.0, kInf}, 0.0},
                     {{-1, kInf}, 1},
                     {{-1, -kInf}, 1},
                     {{-1, 11}, -1},
                     {{-1, 0x1p23 + 1}, -1},
                     {{-1, 0x1p24}, 1},
                     {{-1, 0x1p100}, 1},
                     {{0.5, -kInf}, kInf},
                     {{-0.5, kInf}, 0.0},
                     {{-2, kInf}, kInf},
                     {{-2, -kInf}, 0.0},
                     {{-kInf, 11}, -kInf},
                     {{-kInf, -11}, -0.0},
                     {{-kInf, 2.5}, kInf},
                     {{-kInf, -0.25}, 0.0},
                     {{-8, 0.3}, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {{-1, 0x1p22 + 0.5}, kDefaultNan, ARQ_DOMAIN_ERROR},
                     {{-2, 11}, -2048},
                     {{-2, -10}, 0x1p-10},
                     {{-0.5, 0x1p60}, 0.0},
                     {{10, -5000}, 0.0, ARQ_OK, kUnderflowFlag}});
  }
}

// An infinite exponent makes an infinity of the square of the base, which may overflow first.
TEST(Pow, InfiniteExponentsSquareTheBase) {
  for (const Function& f : {VM(sPow), VM(sPowr), VM(dPow), VM(dPowr), VM(dPowx)}) {
    // The square has to leave the range of the type: 2^140 passes the float limit of 2^128, and
    // 2^1200 the double limit of 2^1024. The reciprocal base has a tiny square instead, so its
    // case names no overflow flag.
    const double huge = f.is_float ? 0x1p70 : 0x1p600;
    expect_cases(f, {{{huge, kInf}, kInf, ARQ_OK, kOverflowFlag}, {{1 / huge, -kInf}, kInf}});
  }
}

TEST(Pow, EndsOfTheDoubleRange) {
  // Powx is left out because it returns such infinities with ARQ_OK. The sign survives overflow:
  // 1025 is odd, so -2 gives -kInf, while 0x1p60 is even and -3 gives kInf.
  expect_cases(VM(dPow), {{{2, 1024}, kInf, ARQ_OVERFLOW, kOverflowFlag},
                          {{-2, 1025}, -kInf, ARQ_OVERFLOW},
                          {{10, 5000}, kInf, ARQ_OVERFLOW},
                          {{2, 0x1p1017}, kInf, ARQ_OVERFLOW},
                          {{-3, 0x1p60}, kInf, ARQ_OVERFLOW}});
  for (const Function& f : {VM(dPow), VM(dPowx)}) {
    // Subnormal results are rounded to nearest, ties to even. 2^-1074.5 is 0.71 of DBL_TRUE_MIN
    // and rounds up to it; 2^-1075 is exactly half of it and goes to zero, which is negative for a
    // base of -2 since 1075 is odd. 0x1p53 - 1 is the largest odd double, and 0x1p53 is already
    // even.
    expect_cases(f, {{{2, 1023}, 0x1p1023},
                     {{2, -1022}, DBL_MIN},
                     {{-2, -1023}, -0x1p-1023},
                     {{2, -1074}, DBL_TRUE_MIN},
                     {{2, -1074.5}, DBL_TRUE_MIN},
                     {{2, -1075}, 0.0},
                     {{-2, -1075}, -0.0},
                     {{0x1p-1060, 0.25}, 0x1p-265},
                     {{0x1p-1060, 1e-30}, 1},
                     {{-1, 0x1p53 - 1}, -1},
                     {{-1, 0x1p53}, 1}});
  }
}

TEST(Pow, EndsOfTheFloatRange) {
  // In HA the first three overflow only when the vector path rounds to float.
  for (const Function& f : {VM(sPow), VM(sPowr)}) {
    // The root of FLT_MAX is a close call: it lies just below the midpoint of 2^64 and the float
    // before it, so the right result is that float, 0x5F7FFFFF, and not 2^64.
    expect_cases(f, {{{2, 128}, kInf, ARQ_OVERFLOW, kOverflowFlag},
                     {{2, 140}, kInf, ARQ_OVERFLOW},
                     {{1e20, 2.1}, kInf, ARQ_OVERFLOW},
                     {{2, 151}, kInf, ARQ_OVERFLOW},
                     {{1.0000001, 1e9}, kInf, ARQ_OVERFLOW},
                     {{FLT_TRUE_MIN, -1}, kInf, ARQ_OVERFLOW},
                     {{FLT_MAX, 0.5}, f32(0x5F7FFFFF)},
                     {{0x1p-140, 0.5}, 0x1p-70},
                     {{0.5, 130}, 0x1p-130}});
    // The exponent is 128 - 7 * 2^-17, or 127.99995, so the power stays finite at about 0.99996 *
    // 2^128. The 2^128 case above is only seven floats away.
    expect_cases(f, {{{2, f32(0x42FFFFF9)}, 3.4026977e38}}, kOnlyHA);
  }
  for (const Function& f : {VM(sPow), VM(sPowx)}) {
    // sPowr has its own underflow test, because outside HA it reports ARQ_UNDERFLOW from 0.5^137
    // on or earlier than these exponents. 2^-150 is half of FLT_TRUE_MIN, a tie that goes to zero.
    expect_cases(f, {{{0.5, 149}, FLT_TRUE_MIN}, {{-0.5, 149}, -FLT_TRUE_MIN}, {{2, -150}, 0.0}});
  }
}

TEST(Pow, FlushModeKeepsSigns) {
  for (const Function& f : {VM(dPow), VM(dPowx)}) {
    // The powers of -3 run from about 2^-1022.3 down to 2^-1031.8, all subnormal, and their odd
    // exponents must leave a negative zero. Arguments are flushed as well: a base of -0x1p-1060 is
    // a pole for the exponent -11, and an exponent of 0x1p-1060 counts as 0. Hence kInf gives 1,
    // and so does -2, which would otherwise be a negative base with a fractional exponent.
    expect_cases(f,
                 {{{-2, -1023}, -0.0},
                  {{-2, -1073}, -0.0},
                  {{2, -1074}, 0.0},
                  {{-3, -645}, -0.0},
                  {{-3, -647}, -0.0},
                  {{-3, -649}, -0.0},
                  {{-3, -651}, -0.0},
                  {{-0x1p-1060, 11}, -0.0},
                  {{-0x1p-1060, -11}, -kInf, ARQ_DOMAIN_ERROR},
                  {{kInf, 0x1p-1060}, 1},
                  {{-2, -0x1p-1060}, 1}},
                 kFlushing);
  }
  for (const Function& f : {VM(sPow), VM(sPowx)}) {
    expect_cases(f,
                 {{{-2, -127}, -0.0},
                  {{-3, -81}, -0.0},
                  {{-2, -141}, -0.0},
                  {{0.5, 140}, 0.0},
                  {{-0x1p-140, -11}, -kInf, ARQ_DOMAIN_ERROR},
                  {{kInf, 0x1p-140}, 1}},
                 kFlushing);
  }
}

TEST(Pow, FlushModeLeavesSmallNormalResultsAlone) {
  // Bases and exponents alternate. The results are about 2^-999, 2^-1020.0035 and 2^-998.7, all
  // above DBL_MIN at 2^-1022, so flushing has nothing to take away.
  const Numbers arguments = {2, -999 + 0x1p-24, 2, -1020.0035, 3, -630.1};
  for (const Function& f : {VM(dPow), VM(dPowr), VM(dPowx)}) {
    for (const Form form : kAllForms) {
      // The reference is the same function called without ARQ_FLUSH_ON, and the comparison is
      // exact.
      EXPECT_EQ(observe(f, arguments, form, ARQ_FLUSH_ON).results, evaluate(f, arguments, form))
          << f.name << form.text();
    }
  }
}

TEST(Pow, ExactBitsOfTheVectorPaths) {
  // These are pinned outputs, not true powers, so a change in the order of operations can break
  // them. HA and LA differ by one in the last place at 2^999.9 (AA8E and AA8D). EP is low by the
  // same 7.2e-9 of the result for the exponents 0.5, 3 and -1e-17, yet gives exactly 1 for 1e-17
  // and -1e-20.
  for (const Function& f : {VM(dPow), VM(dPowr)}) {
    expect_cases(f, {{{7, 0}, 1}, {{2, 10}, 1024}, {{4, 0.5}, 2}, {{2, -1021}, 0x1p-1021}});
    expect_cases(f, {{{2, 0.5}, M_SQRT2}, {{10, 2}, 100}, {{3, 3}, 27}, {{10, -1}, 0.1}}, kNotEP);
    expect_cases(f,
                 {{{2, 999.9}, f64(0x7E6DDB680117AA8E)},
                  {{7, 1.0 / 3}, 1.912931182772389},
                  {{0.1, 3}, f64(0x3F50624DD2F1A9FD)}},
                 kOnlyHA);
    expect_cases(f,
                 {{{2, 999.9}, f64(0x7E6DDB680117AA8D)},
                  {{7, 1.0 / 3}, 1.9129311827723892},
                  {{0.1, 3}, f64(0x3F50624DD2F1A9FC)}},
                 kOnlyLA);
    // For a base of 2 every reciprocal estimate leads to the same row.
    expect_cases(f,
                 {{{2, 0.5}, 1.4142135522465913},
                  {{2, 3}, 7.999999942715841},
                  {{2, -1e-17}, 0.9999999928394805},
                  {{2, 1e-17}, 1},
                  {{2, -1e-20}, 1}},
                 kOnlyEP);
  }
  for (const Function& f : {VM(sPow), VM(sPowr)}) {
    expect_cases(f, {{{7, -0.0}, 1}, {{3, 1e-30}, 1}});
    expect_cases(f, {{{3, 2}, 9}, {{2, 0.5}, f32(0x3FB504F3)}}, kOnlyHA);
    // LA may miss even exact powers: 10 squared comes out one float above 100, and the root of 2
    // two floats below the value HA gives.
    expect_cases(f,
                 {{{2, 3}, 8},
                  {{10, 2}, f32(0x42C80001)},
                  {{2, 0.5}, f32(0x3FB504F1)},
                  {{2, 93}, 0x1p93},
                  {{FLT_MIN, 0.5}, 0x1p-63},
                  {{1, 1e38}, 1}},
                 kOnlyLA);
  }
}

// Near 1 a huge exponent multiplies the logarithm's own error, here 1.2e-19 of log2 x, by
// y log2 x = -943.02. Both accuracies' steps give a result 1.0506 ulp below the exact power,
// 0x1.f9bae89c412f8p-944 and a twentieth of an ulp; Powx takes the same path.
TEST(Pow, AHugeExponentNearOneTakesTheLogarithmsErrorBeyondAnUlp) {
  const Values argument{0x1.0020c4efd2ea5p+0, -0x1.3f3b7c850a7eap+20};
  for (const Function& f : {VM(dPow), VM(dPowr), VM(dPowx)})
    expect_cases(f, {{argument, 0x1.f9bae89c412f7p-944}}, kNotEP);
}

// LA leaves these to the special routines, whose products with y differ.
TEST(Pow, ExactBitsOfTheFloatScalarRoutines) {
  // The results lie near both ends of the normal floats, at about 2^-123.2 and 2^124.8. sPow ends
  // one unit in the last place above sPowr in both, so the two functions cannot share one expected
  // value.
  const Values small{f32(0x40321274), f32(0xC2A6F55C)}, large{f32(0x3F977D96), f32(0x44005BB2)};
  expect_cases(VM(sPow), {{small, f32(0x01D87DD4)}, {large, f32(0x7DE000E5)}}, kOnlyLA);
  expect_cases(VM(sPowr), {{small, f32(0x01D87DD3)}, {large, f32(0x7DE000E4)}}, kOnlyLA);
}

TEST(Powr, SpecialValues) {
  for (const Function& f : {VM(sPowr), VM(dPowr)}) {
    // Indeterminate forms such as 0^0, kInf^0 and 1^kInf give the default NaN with no error
    // status, and so does a NaN base, whose payload is lost. An exponent's NaN passes through for
    // the bases 0 and 2. A negative base is a domain error even with the exponent 0 or a NaN. The
    // sign of a zero base is ignored with the exponents 3 and -3, but -0.0 with a NaN exponent is
    // a domain error where 0 is not.
    expect_cases(f, {{{kNanA, 0}, kDefaultNan},
                     {{kQuietB, 2}, kDefaultNan, ARQ_OK, kInvalidFlag},
                     {{0, 0}, kDefaultNan},
                     {{-0.0, -0.0}, kDefaultNan},
                     {{kInf, 0}, kDefaultNan},
                     {{1, kInf}, kDefaultNan},
                     {{1, kNanB}, kDefaultNan},
                     {{1, 1e30}, 1},
                     {{FLT_MAX, 0}, 1},
                     {{-2, 2}, kDefaultNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                     {{-2, 0}, kDefaultNan, ARQ_DOMAIN_ERROR},
                     {{-kInf, 0}, kDefaultNan, ARQ_DOMAIN_ERROR},
                     {{-1, kNanB}, kDefaultNan, ARQ_DOMAIN_ERROR},
                     {{-0.0, kNanB}, kDefaultNan, ARQ_DOMAIN_ERROR},
                     {{0, kNanB}, kQuietB},
                     {{2, kNanB}, kQuietB},
                     {{-0.0, 3}, 0.0},
                     {{0, kInf}, 0.0},
                     {{-0.0, -3}, kInf, ARQ_OK, kDivideByZeroFlag},
                     {{0, -kInf}, kInf},
                     {{0.5, kInf}, 0.0},
                     {{0.5, -kInf}, kInf},
                     {{2, kInf}, kInf},
                     {{2, -kInf}, 0.0},
                     {{kInf, 2}, kInf},
                     {{kInf, -2}, 0.0},
                     {{2, 1e30}, kInf, ARQ_OVERFLOW},
                     {{2, -1e30}, 0.0, ARQ_UNDERFLOW, kUnderflowFlag}});
  }
}

TEST(Powr, UnderflowIsReportedWellBelowTheNormalNumbers) {
  // Subnormal results alone do not set the status: 0.5^1032 has none, 0.5^1032.5 has ARQ_UNDERFLOW
  // although it is still nonzero. At the top, 10^308.25 is 1.778e308 and fits below DBL_MAX, while
  // 10^308.26 is 1.82e308 and does not.
  expect_cases(VM(dPowr), {{{2, 1023.9999}, f64(0x7FEFFF6EA43BD988)},
                           {{10, 308.25}, f64(0x7FEFA788589D81D3)},
                           {{10, 308.26}, kInf, ARQ_OVERFLOW},
                           {{0.5, -1023.9}, f64(0x7FEDDB680117AA8E)},
                           {{2, -1022.5}, f64(0x000B504F333F9DE6)},
                           {{0.5, 1023.5}, f64(0x0005A827999FCEF3)},
                           {{0.5, 1032}, 0x1p-1032},
                           {{0.5, 1032.5}, f64(0x000002D413CCCFE7), ARQ_UNDERFLOW},
                           {{2, -1074}, DBL_TRUE_MIN, ARQ_UNDERFLOW},
                           {{2, -1075}, 0.0, ARQ_UNDERFLOW},
                           {{0.5, 1100}, 0.0, ARQ_UNDERFLOW},
                           {{0x1234p-1074, 0.5}, 1.5173483151933866e-160}});
  expect_cases(VM(sPowr), {{{0.5, 136}, 0x1p-136}, {{0.5, 151}, 0.0, ARQ_UNDERFLOW}});
  // The float limit lies between the exponents 136 and 137 outside HA, and the result is still
  // delivered with the status.
  expect_cases(VM(sPowr), {{{0.5, 137}, 0x1p-137, ARQ_UNDERFLOW}}, {.ha = false});
  expect_cases(VM(sPowr), {{{0.5, 149}, FLT_TRUE_MIN}}, kOnlyHA);
}

TEST(Powr, FlushMode) {
  // A subnormal argument is not simply replaced by zero. 5e-320 to the 0 is 1 and not the NaN of
  // 0^0, and kInf to the 5e-320 is kInf and not the NaN of kInf^0. To the -1 it gives kInf with a
  // domain error, where a true zero base has ARQ_OK in the normal mode. 0.5^1022 is DBL_MIN itself
  // and must survive.
  expect_cases(VM(dPowr),
               {{{5e-320, -1}, kInf, ARQ_DOMAIN_ERROR},
                {{5e-320, 1}, 0.0},
                {{5e-320, 0}, 1},
                {{kInf, 5e-320}, kInf},
                {{0, -5e-320}, kInf},
                {{0.5, 1022}, DBL_MIN},
                {{0.5, 1032}, 0.0},
                {{0.5, 1032.5}, 0.0, ARQ_UNDERFLOW}},
               kFlushing);
  expect_cases(VM(sPowr), {{{1e-40, -1}, kInf, ARQ_DOMAIN_ERROR}, {{1e-40, 1}, 0.0}}, kFlushing);
}

TEST(Powers, CostRows) {
  expect_costs(
      {VM_COSTS(sPow, 28.241f, 29.567f, 13.044f), VM_COSTS(sPowr, 28.414f, 29.537f, 13.068f),
       VM_COSTS(dPow, 53.816f, 56.302f, 28.813f), VM_COSTS(dPowr, 53.969f, 56.266f, 28.988f),
       VM_COSTS(sPowx, 25.631f, 27.155f, 11.024f), VM_COSTS(dPowx, 51.056f, 55.182f, 26.162f)});
}

}  // namespace
}  // namespace zeb::test
