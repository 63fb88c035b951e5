/*
 * Tests floor, logarithm and square root on chosen values, and the logarithm also on 200000 random
 * arguments whose worst error is measured in units of the last place.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <random>

#include "zeb/numeric.h"

namespace {

TEST(Elementary, FloorInEveryRoundingMode) {
  // From 2^52 on a double has no fraction, so the cases around 2^51 and 2^52 are the last with a
  // half and the first without.
  const double cases[][2] = {{2.5, 2},
                             {-2.5, -3},
                             {-1.5, -2},
                             {-0.3, -1},
                             {0.3, 0},
                             {-0.0, -0.0},
                             {1, 1},
                             {-1, -1},
                             {7.75, 7},
                             {0x1p52, 0x1p52},
                             {-1e300, -1e300},
                             {-INFINITY, -INFINITY},
                             {0x1p51 + 0.5, 0x1p51},
                             {-0x1p51 - 0.5, -0x1p51 - 1},
                             {0x1p52 + 1, 0x1p52 + 1}};
  // The default mode, to nearest, comes last, so the tests that follow run in it.
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    std::fesetround(mode);
    for (const auto [x, floor] : cases) {
      // Comparing bits tells -0.0 from 0.0, which == would not.
      EXPECT_EQ(std::bit_cast<uint64_t>(__qlxdFloor(x)), std::bit_cast<uint64_t>(floor)) << x;
    }
  }
  EXPECT_TRUE(std::isnan(__qlxdFloor(NAN)));
}

TEST(Elementary, LogarithmIsAccurate) {
  std::mt19937_64 random(1);
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double fraction = 0x1p-64 * random();
    // Three ranges in turn: exponents from -1070, which is subnormal, to 1019; 0.5 to 2.5; and
    // within 1/64 of 1, where the logarithm is close to 0 and relative accuracy is hardest to
    // keep.
    const double choices[] = {std::ldexp(1 + fraction, i % 2090 - 1070), 0.5 + 2 * fraction,
                              1 + (fraction - 0.5) / 32};
    const double x = choices[i % 3];
    const long double exact = std::log(static_cast<long double>(x));
    const double ulp = std::ldexp(1.0, std::ilogb(exact) - 52);
    worst = std::max<double>(worst, std::abs(__qlxdLn(x) - exact) / ulp);
  }
  EXPECT_LT(worst, 0.6);
}

TEST(Elementary, SpecialValues) {
  EXPECT_EQ(__qlxdLn(1), 0);
  // Zero gives the logarithm of the smallest subnormal double, -1074 ln 2, and not minus infinity.
  // The float version returns the same bound, rounded.
  EXPECT_EQ(__qlxdLn(0), -744.4400719213812);
  EXPECT_EQ(__qlxdLn(0x1p-1074), -744.4400719213812);
  EXPECT_EQ(__qlxsLn(0), -744.4400719213812f);
  EXPECT_EQ(__qlxsLn(2), 0.6931471805599453f);
  EXPECT_EQ(__qlxdSqrt(2), 1.4142135623730951);
  EXPECT_TRUE(std::isnan(__qlxdSqrt(-1)));
}

}  // namespace
