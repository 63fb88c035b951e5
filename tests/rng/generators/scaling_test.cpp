// Each generator's reals, to the last bit, from the integers that a copy of the stream gives.
#include <cfenv>
#include <cmath>

#include "support/streams.h"

namespace zeb::test {
namespace {

// The comparison is exact and runs in four rounding modes, so each formula fixes the order of
// operations and whether a step is done in double or in T. Regrouping one can change the last bit.
template <class T>
T expected_real(i32 brng, const u32* w, T a, T b) {
  const double low = a, high = b, width = high - low, middle = (low + high) * 0.5;
  switch (brng) {
    case QLX_BRNG_MCG31M1: return *w * (width * 0x1.00000002p-31) + low;
    case QLX_BRNG_MCG59: return double(i64{w[1]} << 32 | w[0]) * (width * 0x1p-59) + low;
    case QLX_BRNG_MRG32K3A: return *w * (width * 0x1.000000d10000bp-32) + low;
    case QLX_BRNG_R250: return *w * (width * 0x1p-32) + low;
    // With 2^31 subtracted, word 0 gives the low end and 0x80000000 the middle. The SFMT19937
    // formula takes the word as signed directly, so there word 0 gives the middle.
    case QLX_BRNG_MT2203: return i32(*w - 0x80000000) * (width * 0x1p-32) + middle;
    case QLX_BRNG_SFMT19937: return T(i32(*w)) * T(width * 0x1p-32) + T(middle);
    case QLX_BRNG_ARS5:
    case QLX_BRNG_PHILOX4X32X10: return T(i32(*w)) * ((b - a) * T(0x1p-32)) + (a + b) * T(0.5);
    case QLX_BRNG_WH: {
      constexpr double r[] = {1.0 / 16770647, 1.0 / 16770643, 1.0 / 16770623, 1.0 / 16770617};
      const double sum = w[0] * r[0] + w[1] * r[1] + w[2] * r[2] + w[3] * r[3];
      return (sum - std::trunc(sum)) * width + low;
    }
    case QLX_BRNG_SOBOL:
    case QLX_BRNG_NIEDERR:
    case QLX_BRNG_MT19937: return T(*w) * ((b - a) * T(0x1p-32)) + a;
    default: ADD_FAILURE() << generator_of(brng).name << " has no scaling here"; return NAN;
  }
}

template <class T>
void expect_scaling(i32 brng, T a, T b) {
  Stream stream(brng, {3, 5}), copy = stream;
  for (const i32 n : {1, 2, 7, 1303}) {
    const std::vector<T> reals = stream.uniform<T>(n, a, b);
    const Words words = copy.integers(n);
    for (i32 i = 0; i < n; ++i) {
      // A number takes one, two or four words. With four, n = 7 gives 28 words, and number 2
      // starts at 2 * 28 / 7 = 8.
      ASSERT_EQ(reals[i], expected_real(brng, &words[i * words.size() / n], a, b))
          << generator_of(brng).name;
    }
  }
}

TEST(Scaling, EveryGeneratorInEveryRoundingMode) {
  // To-nearest comes last, which leaves the default mode set for later tests.
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    std::fesetround(mode);
    for (const BuiltInGenerator& generator : kBuiltInGenerators) {
      if (!has_a_sequence(generator) || !runs_here(generator)) continue;
      volatile double a = -0.3, b = 7.1;  // so that nothing is rounded at compile time
      expect_scaling<double>(generator.id, a, b);
      expect_scaling<float>(generator.id, a, b);
    }
  }
}

TEST(Scaling, TheLargestWordsCanReachB) {
  EXPECT_EQ(Stream(QLX_BRNG_MCG31M1, {0x7FFFFFFE}).uniform<float>(1)[0], 1);
  Words seeds = direction_seeds(2);
  // The word 2^32 - 128 lies halfway between two floats and rounds to the even one, 2^32, hence 1.
  // One less rounds down to 2^32 - 256, hence 1 - 2^-24.
  seeds[3] = -128;
  seeds[3 + 32] = -129;
  EXPECT_EQ(Stream(QLX_BRNG_SOBOL, seeds).uniform<float>(2), (std::vector<float>{1, 1 - 0x1p-24}));
}

}  // namespace
}  // namespace zeb::test
