// Special values, statuses and known results of Asin, Acos, Asinpi and Acospi.

#include <gtest/gtest.h>

#include <cfloat>
#include <numbers>

#include "simd/environment.h"
#include "support/vm_cases.h"

namespace zeb::test {
namespace {

using std::numbers::pi;

// Checks the inverse sine and cosine, in radians and in half turns, at the ends of their domain,
// at zero, beyond one, on NaNs and at a few known points. Tables of cases go to expect_cases,
// while the test of the invalid flag calls observe and reads the flags itself. Where radians and
// half turns share a table, the results are written as fractions of half_turn, which is pi or 1.
constexpr auto f = float_from_bits;
constexpr auto d = double_from_bits;

constexpr Scope kNotEP{.ep = false}, kFlushing{.mode = ARQ_FLUSH_ON};

double subnormal_for(const Function& function) { return function.is_float ? 0x1p-140 : 0x1p-1060; }

TEST(Arcsines, ReportArgumentsBeyondOneButNotNans) {
  for (const Function& function : {VM(sAsin), VM(dAsin), VM(sAcos), VM(dAcos), VM(sAsinpi),
                                   VM(dAsinpi), VM(sAcospi), VM(dAcospi)}) {
    // The nearest number beyond one in the function's own precision, so the tightest argument that
    // must be refused.
    const double above_one = 1 + (function.is_float ? FLT_EPSILON : DBL_EPSILON);
    for (const double x : {above_one, -above_one, -2.0, 1e38, kInf, -kInf}) {
      expect_cases(function, {{x, f(0xFFC00000), ARQ_DOMAIN_ERROR, kInvalidFlag}});
    }
    expect_cases(function, {{kNan, kNan, ARQ_OK, kInvalidFlag}});
  }
}

TEST(Arcsines, KeepTheSignOfANan) {
  for (const Function& function : {VM(sAsin), VM(dAsin), VM(sAcos), VM(dAcos)}) {
    expect_cases(function, {{f(0xFFA00000), f(0xFFE00000)}, {f(0x7FA00000), f(0x7FE00000)}});
  }
}

TEST(Arccosines, AreExactAtTheEndsAndInTheMiddle) {
  for (const auto& [acos, half_turn] :
       {std::pair{VM(sAcos), pi}, {VM(dAcos), pi}, {VM(sAcospi), 1}, {VM(dAcospi), 1}}) {
    const std::vector<Case> cases = {{1, 0.0},
                                     {-1, half_turn},
                                     {0.0, half_turn / 2},
                                     {-0.0, half_turn / 2},
                                     {subnormal_for(acos), half_turn / 2}};
    // The same cases hold in both modes: pi/2 less a subnormal rounds to pi/2, just as a flushed
    // zero gives it.
    expect_cases(acos, cases);
    expect_cases(acos, cases, kFlushing);
  }
}

TEST(Arcsines, AreExactAtTheEndsAndInTheMiddle) {
  for (const auto& [asin, half_turn] :
       {std::pair{VM(sAsin), pi}, {VM(dAsin), pi}, {VM(sAsinpi), 1}, {VM(dAsinpi), 1}}) {
    expect_cases(asin, {{1, half_turn / 2}, {-1, -half_turn / 2}, {0.0, 0.0}, {-0.0, -0.0}});
    expect_cases(asin, {{subnormal_for(asin), 0.0}, {-subnormal_for(asin), -0.0}}, kFlushing);
  }
}

TEST(Arcsines, RaiseInvalidAtOneOnlyWhereTheEstimateIsLeftInfinite) {
  // At 1 and -1 the number under the root, 1 - |x|, is zero; an inverse root of it is infinite,
  // and zero times infinity raises invalid. One call takes both arguments, so the flag is that of
  // the pair.
  const auto raises = [](const Function& function, int slot) -> bool {
    return observe(function, {1, -1}, {slot}).flags & kInvalidFlag;
  };
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
    for (const Function& function : {VM(sAsin), VM(dAsin), VM(sAcos), VM(dAcos)}) {
      EXPECT_FALSE(raises(function, slot)) << function.name;
    }
    for (const Function& function : {VM(dAsinpi), VM(sAcospi), VM(dAcospi)}) {
      EXPECT_TRUE(raises(function, slot)) << function.name;
    }
    EXPECT_EQ(raises(VM(sAsinpi), slot), slot != ARQ_SLOT_HA);
  }
}

TEST(Acos, KnownResults) {
  expect_cases(VM(sAcos), {{0.5, 1.04719758}, {-0.5, 2.09439516}}, kOnlyHA);
}

TEST(Asin, KnownResults) {
  expect_cases(VM(sAsin),
               {{f(0x3EFFFFFF), f(0x3F060A91)},
                {0.25, f(0x3E815F4E)},
                {0.1, f(0x3DCD2494)},
                {0x1p-12, 0x1p-12},
                {f(0x007FFFFF), f(0x007FFFFF)}},
               kNotEP);
  // Enhanced performance is 267 units off at 2^-12 (0x3980010B against 0x39800000), and as many at
  // the largest subnormal.
  expect_cases(VM(sAsin),
               {{f(0x3EFFFFFF), f(0x3F060986)},
                {0.25, f(0x3E815E45)},
                {0.1, f(0x3DCD253A)},
                {0x1p-12, f(0x3980010B)},
                {f(0x007FFFFF), f(0x0080010A)}},
               kOnlyEP);
  expect_cases(VM(sAsin), {{0.5, f(0x3F060A92)}, {0.75, f(0x3F591A99)}}, kOnlyHA);
  expect_cases(VM(dAsin), {{1e-300, 1e-300}, {-0x1p-1060, -0x1p-1060}});
}

TEST(Asinpi, TinyArguments) {
  // The first argument is pi · 2^-970. The second is 16,384 units of DBL_TRUE_MIN, and 16,384 / pi
  // = 5215.2 rounds to 5215; the third is a single unit, whose 0.318 rounds to zero.
  expect_cases(
      VM(dAsinpi),
      {{d(0x036921FB54442D18), 0x1p-970}, {-0x1p-1060, -5215 * DBL_TRUE_MIN}, {DBL_TRUE_MIN, 0.0}});
  expect_cases(VM(sAsinpi), {{0x1p-130, 0x1p-130 / pi}, {-0x1p-140, -0x1p-140 / pi}}, kOnlyHA);
}

}  // namespace
}  // namespace zeb::test
