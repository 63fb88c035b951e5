#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

#include "support/stated_figures.h"
#include "support/vm_function.h"

namespace zeb::test {
namespace {

template <class T>
struct Coefficients {
  T scale_a = 1, shift_a = 0, scale_b = 1, shift_b = 0;
};

// a / b through the given coefficients, in the last of seven elements.
template <class T>
T fraction(T a, T b, Coefficients<T> c = {}, int inca = 1) {
  constexpr int kN = 7;
  std::vector<T> as(inca * kN, a), bs(kN, b), r(kN);
  if constexpr (sizeof(T) == 4) {
    _arqsLinearFracI(kN, as.data(), inca, bs.data(), 1, c.scale_a, c.shift_a, c.scale_b, c.shift_b,
                     r.data(), 1);
  } else {
    _arqdLinearFracI(kN, as.data(), inca, bs.data(), 1, c.scale_a, c.shift_a, c.scale_b, c.shift_b,
                     r.data(), 1);
  }
  EXPECT_TRUE(same_number(r.front(), r.back()));
  return r.back();
}

template <class T>
class LinearFrac : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(LinearFrac, Precisions);

TYPED_TEST(LinearFrac, MeetsItsBoundOnEveryPath) {
  using T = TypeParam;
  const double bound = sizeof(T) == 4 ? 3.5e-7 : 5.1e-11;
  std::mt19937 random;
  std::uniform_real_distribution<T> draw(-100, 100);
  for (int i = 0; i < 3000; ++i) {
    const T a = draw(random), b = draw(random);
    const Coefficients<T> c{i % 3 == 1 ? 0 : draw(random), draw(random),
                            i % 3 == 2 ? 0 : draw(random), draw(random)};
    const double quotient = double{c.scale_a * a + c.shift_a} / (c.scale_b * b + c.shift_b);
    ASSERT_NEAR(fraction(a, b, c, 1 + i % 2), quotient, bound * std::abs(quotient));
  }
}

// The double reciprocal refines the processor's estimate of 1 plus the denominator's upper 20
// fraction bits, so each of those 2^20 estimates is tried, with the lower fraction bits all clear
// and all set, where the seed's truncation errs the most either way, in the lowest, a middle and
// the highest binade that the seed's exponent arithmetic serves, of both signs. A numerator of 1
// leaves the error of the reciprocal alone, which fma measures exactly, in the unit and strided
// forms.
TEST(LinearFracDouble, KeepsTheBitsThatTheHeaderStatesForEveryEstimate) {
  const double bits = stated_in_header("vm.h", "about {} bits in double")[0];
  constexpr int kTops = 1 << 20;
  std::vector<double> b(2 * kTops), r(2 * kTops), one = {1.0};
  double worst = 0, worst_at = 0;
  for (const uint64_t binade :
       {0x0010000000000000ull, 0x3ff0000000000000ull, 0xffc0000000000000ull}) {
    for (int top = 0; top < kTops; ++top) {
      for (const uint64_t low : {0ull, 0xffffffffull}) {
        b[2 * top + (low != 0)] =
            std::bit_cast<double>(binade | static_cast<uint64_t>(top) << 32 | low);
      }
    }
    for (const bool strided : {false, true}) {
      if (strided) {
        _arqdLinearFracI(2 * kTops, one.data(), 0, b.data(), 1, 1, 0, 1, 0, r.data(), 1);
      } else {
        const std::vector<double> ones(2 * kTops, 1.0);
        _arqdLinearFrac(2 * kTops, ones.data(), b.data(), 1, 0, 1, 0, r.data());
      }
      for (int i = 0; i < 2 * kTops; ++i) {
        const double error = std::abs(std::fma(r[i], b[i], -1.0));
        // A NaN is the worst, and stays.
        if (!std::isnan(worst) && !(error <= worst)) worst = error, worst_at = b[i];
      }
    }
  }
  EXPECT_LT(worst, std::ldexp(1, -bits))
      << -std::log2(worst) << " bits at " << std::hexfloat << worst_at;
}

TYPED_TEST(LinearFrac, OnlyTheUnitFormIgnoresAnArrayWithZeroScale) {
  using T = TypeParam;
  EXPECT_EQ(fraction<T>(6, kNan, {1, 0, -0.0, 4}), 1.5);
  EXPECT_NEAR(fraction<T>(kInf, 4, {0, 6, 1, 0}), 1.5, 1e-6);
  EXPECT_TRUE(std::isnan(fraction<T>(6, kNan, {1, 0, 0, 4}, 2)));
}

TYPED_TEST(LinearFrac, DividesByExtremeDenominators) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  for (const int inca : {1, 2}) {
    EXPECT_EQ(fraction<T>(Limits::min(), Limits::min() / 8, {}, inca), 8);
    EXPECT_EQ(fraction<T>(Limits::max() / 2, -Limits::max(), {}, inca), -0.5);
    EXPECT_TRUE(same_number(fraction<T>(3, -kInf, {}, inca), -0.0));
    EXPECT_TRUE(same_number(fraction<T>(-3, 0, {}, inca), sizeof(T) == 4 ? kNan : -kInf));
  }
}

TYPED_TEST(LinearFrac, OnlyFloatFollowsFlushMode) {
  using T = TypeParam;
  const ScopedMode flushing(ARQ_FLUSH_ON);
  const T tiny = std::numeric_limits<T>::denorm_min();
  EXPECT_EQ(fraction<T>(tiny, 1, {1, 0, 0, 1}), sizeof(T) == 4 ? 0 : tiny);
}

}  // namespace
}  // namespace zeb::test
