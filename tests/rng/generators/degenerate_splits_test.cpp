// Splits that the generators accept but that make no independent streams, as rng.h and the guide
// say: a leapfrog over no streams, and MCG59 split at multiples of a high power of two.

#include <bit>

#include "support/stated_figures.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

// MCG31M1, MCG59 and WH take any stream number and any count of streams but a negative one: number
// k of n streams is number k % n, k / n outputs on, and over no streams output k comes for ever.
TEST(DegenerateSplits, LeapfrogTakesAnyStreamNumberAndCount) {
  for (const i32 brng : {i32{QLX_BRNG_MCG31M1}, i32{QLX_BRNG_MCG59}, QLX_BRNG_WH + 5}) {
    const Stream parent(brng, {11, 12});
    const size_t width = parent.row().WordBytes / sizeof(u32);
    const Words sequence = Stream(parent).integers(40);
    for (const auto& [k, nstreams] : {std::pair<u32, i32>{7, 3}, {0, 0}, {3, 0}}) {
      SCOPED_TRACE(testing::Message() << brng << ": " << k << " of " << nstreams);
      Stream stream = parent;
      EXPECT_EQ(__qlxLeapfrogStream(stream, k, nstreams), QLX_OK);
      if (nstreams == 0) {
        EXPECT_EQ(__qlxSkipAheadStream(stream, 1000000000000), QLX_OK);
      }
      const Words part = stream.integers(nstreams == 0 ? 1000 : 10);
      for (size_t i = 0; i < part.size(); ++i) {
        ASSERT_EQ(part[i], sequence[(k + nstreams * (i / width)) * width + i % width]) << i;
      }
    }
  }
}

// MCG59's numbers, and the words of UniformBits32, the top 32 of their 59 bits.
std::vector<u64> numbers(Stream& stream, i32 n) {
  const Words words = stream.integers(n);
  std::vector<u64> values(n);
  for (i32 i = 0; i < n; ++i) values[i] = words[2 * i] | u64{words[2 * i + 1]} << 32;
  return values;
}

Words full_words(Stream& stream, i32 n) {
  Words r(n);
  EXPECT_EQ(_qlxiRngUniformBits32(0, stream, n, r.data()), QLX_OK);
  return r;
}

// The lowest bit in which x and y differ: 64 if none does.
int lowest_difference(u64 x, u64 y) { return std::countr_zero(x ^ y); }

// 13^13 is 5 modulo 8, so that its power 2^t is 1 modulo 2^(t+2) and not modulo 2^(t+3): with an
// odd seed, copies an odd multiple of 2^t apart agree in exactly the lowest t + 2 bits.
TEST(DegenerateSplits, Mcg59CopiesAPowerOfTwoApartShareTheirLowBits) {
  const double agreeing = stated_on_page("docs/random.md", "agree in the lowest t + {} bits")[0];
  EXPECT_EQ(stated_in_header("rng.h", "agree in the lowest t + {} bits")[0], agreeing);
  const std::vector<double> words = stated_on_page(
      "docs/random.md", "from t = {} on in the lowest t − {} bits of each word of `UniformBits32`");
  EXPECT_EQ(stated_in_header("rng.h", "from t = {} on, in the lowest t - {} bits of each word")[1],
            words[1]);
  EXPECT_EQ(stated_on_page("docs/random.md",
                           "copies an odd count apart share only the lowest {} bits")[0],
            agreeing);
  EXPECT_EQ(stated_in_header("rng.h", "Copies an odd count apart share only the lowest {} bits")[0],
            agreeing);
  constexpr i32 kCount = 2000;
  for (const int t : {0, 1, 12, 25, 26, 27, 40, 56}) {
    SCOPED_TRACE(t);
    Stream first(QLX_BRNG_MCG59, {2027}), second = first;
    ASSERT_EQ(__qlxSkipAheadStream(second, u64{3} << t), QLX_OK);
    Stream first_words = first, second_words = second;
    const std::vector<u64> ours = numbers(first, kCount), theirs = numbers(second, kCount);
    const Words our_words = full_words(first_words, kCount);
    const Words their_words = full_words(second_words, kCount);
    for (i32 i = 0; i < kCount; ++i) {
      ASSERT_EQ(lowest_difference(ours[i], theirs[i]), t + agreeing) << "number " << i;
      ASSERT_GE(lowest_difference(ours[i], 2027), agreeing) << "number " << i;
      if (t < words[0]) continue;
      ASSERT_EQ(lowest_difference(our_words[i], their_words[i]), t - words[1]) << "word " << i;
    }
  }
}

TEST(DegenerateSplits, Mcg59LeapfrogOverAPowerOfTwoFixesTheLowBits) {
  const double fixed =
      stated_on_page("docs/random.md", "all end in the same lowest t + {} bits")[0];
  EXPECT_EQ(stated_in_header("rng.h", "end in the same lowest t + {} bits")[0], fixed);
  for (const int t : {3, 20}) {
    for (const u32 k : {0u, 5u}) {
      Stream stream(QLX_BRNG_MCG59, {2027});
      ASSERT_EQ(__qlxLeapfrogStream(stream, k, 1 << t), QLX_OK);
      // Outputs an odd number of strides apart differ in the next bit.
      const std::vector<u64> values = numbers(stream, 1000);
      EXPECT_EQ(lowest_difference(values[1], values[0]), t + fixed);
      for (const u64 value : values) ASSERT_GE(lowest_difference(value, values[0]), t + fixed);
    }
  }
}

// A count with few factors of two splits the words of full bits apart.
TEST(DegenerateSplits, Mcg59SkipOfTenToTheTwelfthSharesNoBitOfTheWords) {
  Stream first(QLX_BRNG_MCG59, {2027}), second = first;
  ASSERT_EQ(__qlxSkipAheadStream(second, 1000000000000), QLX_OK);
  const Words ours = full_words(first, 4000), theirs = full_words(second, 4000);
  size_t lowest_bits_equal = 0;
  for (size_t i = 0; i < ours.size(); ++i) lowest_bits_equal += ((ours[i] ^ theirs[i]) & 1) == 0;
  EXPECT_GT(lowest_bits_equal, 1800u);
  EXPECT_LT(lowest_bits_equal, 2200u);
}

}  // namespace
}  // namespace zeb::test
