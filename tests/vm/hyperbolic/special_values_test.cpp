// Special values, statuses and known results of the hyperbolic functions and their inverses.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

// Feeds the hyperbolic functions and their inverses, float and double, small tables of arguments
// with the results, statuses and exception flags expected of them. Each table goes to expect_cases
// with its function, and a scope narrows the accuracies or sets the flush mode. Most loops run a
// float function and its double twin over one table, so limits that depend on the precision come
// from the pair or from subnormal_for. Bit patterns pin a result to its last bit.
constexpr auto f = float_from_bits;
constexpr auto d = double_from_bits;

constexpr Scope kNotHA{.ha = false};

// A signalling NaN comes back quiet, with its sign and payload.
const Case kNanPasses{f(0xFFA00001), f(0xFFE00001), ARQ_OK, kInvalidFlag};

// Both are powers of two inside the subnormal range, which runs from 2^-149 to 2^-126 in float and
// from 2^-1074 to 2^-1022 in double, so neither needs rounding.
double subnormal_for(const Function& function) { return function.is_float ? 0x1p-140 : 0x1p-1060; }

TEST(OddFunctions, KeepZerosAndSubnormals) {
  for (const Function& odd : {VM(sSinh), VM(dSinh), VM(sTanh), VM(dTanh), VM(sAsinh), VM(dAsinh),
                              VM(sAtanh), VM(dAtanh)}) {
    const double tiny = subnormal_for(odd);
    expect_cases(odd, {{0.0, 0.0}, {-0.0, -0.0}, {tiny, tiny}, {-tiny, -tiny}, kNanPasses});
    // With flushing on, the subnormal counts as zero, but its sign must still reach the result.
    expect_cases(odd, {{tiny, 0.0}, {-tiny, -0.0}}, {.mode = ARQ_FLUSH_ON});
  }
}

TEST(Cosh, SpecialValues) {
  // Each limit is the first argument past ln(2 · max), and the number just below it still has a
  // finite result, which AgreeNearOverflow checks.
  for (const auto& [cosh, overflow] :
       {std::pair{VM(sCosh), f(0x42B2D4FD)}, {VM(dCosh), 710.475860073944}}) {
    expect_cases(cosh, {{0.0, 1},
                        {-0.0, 1},
                        {subnormal_for(cosh), 1},
                        {kInf, kInf},
                        {-kInf, kInf},
                        kNanPasses,
                        {overflow, kInf, ARQ_OVERFLOW, kOverflowFlag},
                        {-overflow, kInf, ARQ_OVERFLOW}});
  }
}

TEST(Sinh, SpecialValues) {
  for (const auto& [sinh, overflow] :
       {std::pair{VM(sSinh), f(0x42B2D4FD)}, {VM(dSinh), 710.475860073944}}) {
    expect_cases(sinh, {{kInf, kInf},
                        {-kInf, -kInf},
                        {overflow, kInf, ARQ_OVERFLOW, kOverflowFlag},
                        {-overflow, -kInf, ARQ_OVERFLOW}});
  }
}

TEST(CoshAndSinh, AgreeNearOverflow) {
  // Here e^-x is lost beside e^x, so both functions are e^x / 2 and share a table. In float e^x
  // itself overflows from about 88.7, well before its half does at 89.4.
  for (const auto& [single, twice] : {std::pair{VM(sCosh), VM(dCosh)}, {VM(sSinh), VM(dSinh)}}) {
    expect_cases(single, {{f(0x42B2D4FC), f(0x7F7FFFEC)}});
    expect_cases(single, {{88.701171875, 1.66494345e38}}, kOnlyHA);
    expect_cases(twice, {{707.7001953125, d(0x7FAFE6D6FD5D9E28)},
                         {710.4758600739439, d(0x7FEFFFFFFFFFFD3B)}});
  }
}

TEST(CoshAndSinh, KnownResults) {
  expect_cases(VM(dCosh), {{1, d(0x3FF8B07551D9F550)}}, kOnlyHA);
  expect_cases(VM(dCosh), {{1, d(0x3FF8B07551D9F551)}}, kNotHA);
  expect_cases(VM(dSinh),
               {{1, d(0x3FF2CD9FC44EB982)}, {-710.4758600739439, d(0xFFEFFFFFFFFFFD3B)}});
  expect_cases(VM(dSinh), {{0.75, d(0x3FEA506B2DD3C68F)}}, kNotHA);
  // The last two arguments are neighbours, 2^-43 apart, yet their results differ by 622 units
  // (0x2FB - 0x08D).
  expect_cases(VM(dSinh),
               {{0.75, d(0x3FEA506B2DD3C690)},
                {0.03, d(0x3F9EB97FEC690B21)},
                {669.7753906249999, d(0x7C4372FAEEACA08D)},
                {669.775390625, d(0x7C4372FAEEACA2FB)}},
               kOnlyHA);
  expect_cases(VM(sSinh), {{1e-10, 1e-10}}, {.ep = false});
  expect_cases(VM(sSinh), {{1e-10, 1e-10f * 0.999935687f}}, kOnlyEP);
}

TEST(Tanh, SaturatesAndNeverReports) {
  // tanh(10) is 1 - 4.1e-9, closer to 1 than half the float spacing below it, 2^-25.
  expect_cases(VM(sTanh), {{10, 1},
                           {-10, -1},
                           {1.8e38, 1},
                           {f(0x7F080000), 1},
                           {-FLT_MAX, -1},
                           {kInf, 1},
                           {-kInf, -1}});
  expect_cases(VM(dTanh), {{20, 1},
                           {-20, -1},
                           {0x1p1023, 1},
                           {-DBL_MAX, -1},
                           {kInf, 1},
                           {-kInf, -1},
                           {0x1p-512, 0x1p-512},
                           {0x1.8p-513, 0x1.8p-513}});
}

TEST(Acosh, SpecialValues) {
  for (const Function& acosh : {VM(sAcosh), VM(dAcosh)}) {
    expect_cases(acosh, {{1, 0.0}, {kInf, kInf}, kNanPasses});
    for (const double x : {1 - 0x1p-24, subnormal_for(acosh), 0.0, -0.0, -1.0, -2.0, -kInf}) {
      expect_cases(acosh, {{x, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag}});
    }
  }
}

TEST(AcoshAndAsinh, LargeArgumentsGiveTheLogarithmOfTheirDouble) {
  for (const auto& [single, twice] :
       {std::pair{VM(sAcosh), VM(dAcosh)}, {VM(sAsinh), VM(dAsinh)}}) {
    // FLT_MAX doubled and 2^64 squared both overflow a float, so neither can be formed directly in
    // that precision.
    expect_cases(single,
                 {{0x1p30, f(0x41ABE687)}, {0x1p64, f(0x423437E0)}, {FLT_MAX, f(0x42B2D4FC)}});
    expect_cases(twice, {{0x1p30, 21.487562597358306}});
    // High accuracy rounds up to the very argument at which dCosh overflows, and the others give
    // the double below it.
    expect_cases(twice, {{DBL_MAX, 710.47586007394398}}, kOnlyHA);
    expect_cases(twice, {{DBL_MAX, 710.47586007394386}}, kNotHA);
  }
}

TEST(AcoshAndAsinh, KnownResults) {
  expect_cases(VM(dAcosh), {{1.25, M_LN2}});
  expect_cases(VM(dAcosh), {{2, 1.3169578969248168}, {1 + 0x1p-52, 2.1073424255447014e-08}},
               kOnlyHA);
  expect_cases(VM(dAcosh), {{2, 1.3169578969248166}}, kNotHA);
  expect_cases(VM(sAsinh), {{kInf, kInf}, {-kInf, -kInf}});
  expect_cases(VM(dAsinh), {{kInf, kInf},
                            {-kInf, -kInf},
                            {3e-10, 3e-10},
                            {1e-5, 9.9999999998333335e-06},
                            {-0x1p-9, -0.0019531237582386988}});
}

TEST(Atanh, SpecialValues) {
  for (const Function& atanh : {VM(sAtanh), VM(dAtanh)}) {
    expect_cases(atanh,
                 {{1, kInf, ARQ_SINGULARITY, kDivideByZeroFlag}, {-1, -kInf, ARQ_SINGULARITY}});
    for (const double x : {1 + 0x1p-23, -2.0, 1e30, kInf, -kInf}) {
      expect_cases(atanh, {{x, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag}});
    }
  }
  // The second argument is the last double before the pole: ½ ln(2 / 2^-53) = 27 ln 2, or about
  // 18.715.
  expect_cases(VM(dAtanh), {{0x1p-970, 0x1p-970}, {1 - 0x1p-53, 18.714973875118524}});
}

}  // namespace
}  // namespace zeb::test
