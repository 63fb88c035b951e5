// The integer outputs against published answers and against the recurrences written out plainly.
#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <random>

#include "support/streams.h"

namespace zeb::test {
namespace {

// This is 4 * 625 + 1, so a generator that works in blocks of four words stops with three left
// over.
constexpr i32 kCount = 2501;

TEST(Sequences, KnownAnswers) {
  // Longer than the 624 words of MT19937's state, so seeding has to go on through the key after
  // the state is full.
  Words long_key(700);
  std::iota(long_key.begin(), long_key.end(), 1);
  const struct {
    i32 brng;
    Words seeds, outputs;
  } cases[] = {
      {QLX_BRNG_MCG31M1, {}, {1, 1132489760}},
      {QLX_BRNG_MRG32K3A, Words(6, 12345), {545508589, 1368065410, 1327943761}},
      {QLX_BRNG_WH, {}, {1, 1, 1, 1, 125, 117, 127, 126, 15625, 13689, 16129, 15876}},
      {QLX_BRNG_MT19937, {0x123, 0x234, 0x345, 0x456}, {1067595299, 955945823, 477289528}},
      {QLX_BRNG_MT19937, long_key, {1434167400, 83764642}},
      {QLX_BRNG_SFMT19937,
       {0x1234, 0x5678, 0x9ABC, 0xDEF0},
       {2920711183, 3885745737, 3501893680, 856470934, 1421864068}},
      {QLX_BRNG_PHILOX4X32X10, {}, {0x6627E8D5, 0xE169C58D, 0xBC57AC4C, 0x9B00DBD8}},
      {QLX_BRNG_PHILOX4X32X10, Words(6, ~0u), {0x408F276D, 0x41C83B0E, 0xA20BC7C6, 0x6D5451FD}},
      {QLX_BRNG_PHILOX4X32X10,
       {0xA4093822, 0x299F31D0, 0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344},
       {0xD16CFE09, 0x94FDCCEB, 0x5001E420, 0x24126EA1}},
  };
  for (const auto& [brng, seeds, outputs] : cases) {
    Stream stream(brng, seeds);
    // Outputs are listed as 32-bit words, while integers() counts numbers: the 12 words for WH, at
    // 16 bytes a number, are 3 numbers.
    EXPECT_EQ(stream.integers(outputs.size() * 4 / stream.row().WordBytes), outputs) << brng;
  }
}

TEST(Sequences, SeedsThatMeanTheSame) {
  const struct {
    i32 brng;
    Words one, other;
  } cases[] = {
      {QLX_BRNG_MCG31M1, {0x7FFFFFFF}, {1}},
      {QLX_BRNG_MCG31M1, {0x80000001, 9}, {2}},
      {QLX_BRNG_MCG59, {0, 1 << 27}, {}},
      {QLX_BRNG_R250, {0, 5}, {}},
      {QLX_BRNG_MRG32K3A, {5}, {5, 1, 1, 1, 1, 1, 9}},
      {QLX_BRNG_MRG32K3A, {4294967087, 0, 0, 4294944443, 0, 0}, {1, 0, 0, 1, 0, 0}},
      {QLX_BRNG_MRG32K3A, Words(6, ~0u), {208, 208, 208, 22852, 22852, 22852}},
      {QLX_BRNG_WH, {16770647, 16770643 + 2}, {1, 2, 1, 1, 9}},
      {QLX_BRNG_SOBOL, {41}, {1}},
      {QLX_BRNG_NIEDERR, {319}, {1}},
      {QLX_BRNG_MT19937, {}, {1}},
      {QLX_BRNG_MT2203, {}, {1}},
      {QLX_BRNG_SFMT19937, {}, {1}},
      {QLX_BRNG_TRNG, {5, 0}, {}},
      {QLX_BRNG_ARS5, {1}, {1, 0, 0, 0, 0, 0, 0, 0, 9}},
      {QLX_BRNG_PHILOX4X32X10, {1, 2, 3}, {1, 2, 3, 0, 0, 0, 9}},
  };
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    if (generator.origin == rng::Origin::kCaller) continue;
    // Whole images are compared, so equivalent seeds must leave identical state and not just equal
    // first outputs. For MCG31M1, 0x80000001 reduces modulo 0x7FFFFFFF to 2, and 0x7FFFFFFF
    // reduces to 0, which is replaced by 1.
    for (const auto* entry : entries_for(generator, cases, "the seeds that mean the same")) {
      EXPECT_EQ(Stream(entry->brng, entry->one).image(), Stream(entry->brng, entry->other).image())
          << generator.name;
    }
  }
}

TEST(Sequences, Congruential) {
  Words mcg31, mcg59, wh;
  u64 x31 = 0x7FFFFFFE, x59 = 0x0123456789ABCDEF, x[] = {5, 16766358, 7, 8};
  const u64 multipliers[] = {126, 127, 125, 124},
            moduli[] = {16766363, 16766359, 16766327, 16766231};
  for (i32 i = 0; i < kCount; ++i) {
    // The value before the step is kept, because a stream's first output is its seed itself.
    mcg31.push_back(std::exchange(x31, x31 * 1132489760 % 0x7FFFFFFF));
    mcg59.insert(mcg59.end(), {u32(x59), u32(x59 >> 32)});
    // The product may wrap in 64 bits without harm, since 2^59 divides 2^64 and the remainder is
    // unchanged.
    x59 = x59 * 302875106592253 % (u64{1} << 59);
    for (int j = 0; j < 4; ++j)
      wh.push_back(std::exchange(x[j], x[j] * multipliers[j] % moduli[j]));
  }
  EXPECT_EQ(Stream(QLX_BRNG_MCG31M1, {0x7FFFFFFE}).integers(kCount), mcg31);
  // Bits from 2^59 up are dropped from the seed: the high word 0xF9234567 keeps its low 27 bits,
  // 0x01234567, which gives the start value of x59.
  EXPECT_EQ(Stream(QLX_BRNG_MCG59, {0x89ABCDEF, 0xF9234567}).integers(kCount), mcg59);
  EXPECT_EQ(Stream(QLX_BRNG_WH + 272, {5, 16766358, 7, 8}).integers(kCount), wh);
}

// Long enough to meet the rare values that a reduction leaves between the modulus and 2^32.
TEST(Sequences, Mrg32k3a) {
  constexpr i64 m1 = 4294967087, m2 = 4294944443;
  std::array<i64, 3> x = {m1 - 1, 0, m1 - 1}, y = {m2 - 1, m2 - 1, 0};
  Stream stream(QLX_BRNG_MRG32K3A, {m1 - 1, 0, m1 - 1, m2 - 1, m2 - 1, 0});
  for (const u32 output : stream.integers(1000003)) {
    // The right side is built from the old x before it is assigned. The remainder of a negative
    // number is negative in C++, hence the added modulus and the second reduction.
    x = {x[1], x[2], ((1403580 * x[1] - 810728 * x[0]) % m1 + m1) % m1};
    y = {y[1], y[2], ((527612 * y[2] - 1370589 * y[0]) % m2 + m2) % m2};
    ASSERT_EQ(output, (x[2] - y[2] + m1) % m1);
  }
}

TEST(Sequences, R250) {
  Words x(250);
  u32 y = 77;
  for (u32& word : x) word = y *= 69069;
  // Copied before the bits below are changed, because 250 given words are to be taken as they are,
  // whereas the expansion of a single seed has those bits adjusted.
  const Words verbatim = x;
  // In word 3 + 7t this clears the t highest bits and sets bit 31 - t. For t = 1, bit 31 is
  // cleared and bit 30 set. The 32 words are therefore linearly independent.
  for (int t = 0; t < 32; ++t) x[3 + 7 * t] = (x[3 + 7 * t] << t | 0x80000000) >> t;
  EXPECT_EQ(Stream(QLX_BRNG_R250, verbatim).words(16, 250), verbatim);

  for (i32 i = 0; i < kCount; ++i) x.push_back(x[i] ^ x[i + 103]);
  Stream stream(QLX_BRNG_R250, {77});
  EXPECT_EQ(stream.integers(kCount), Words(x.begin() + 250, x.end()));
  // In the image, the last 250 words of the sequence are followed by two positions, 0 and 103, the
  // offsets of the two terms that make the next word.
  x.insert(x.end(), {0, 103});
  EXPECT_EQ(stream.words(16, 252), Words(x.end() - 252, x.end()));
}

// Hands the state of a fresh stream to an engine of the standard library.
struct SeededAs {
  using result_type = u32;
  const Stream& stream;
  // The engine's constructor calls this for its whole state. The words are those at byte 16 of the
  // stream, so the engine has to be made before the stream is drawn from.
  void generate(u32* first, u32* last) { std::copy_n(&stream.word(16), last - first, first); }
};

template <class Engine>
void expect_twister(i32 brng) {
  Stream stream(brng, {1, 2, 3});
  SeededAs state = {stream};
  Words expected(kCount);
  std::ranges::generate(expected, Engine(state));
  EXPECT_EQ(stream.integers(kCount), expected);
  // 2501 is a multiple of neither state size, 624 nor 69, yet this word holds the full size: it
  // does not tell how far into a block the stream is.
  EXPECT_EQ(stream.word(16 + 4 * Engine::state_size), Engine::state_size);
}

// Only the twist and the two tempering masks differ between members. The final 1 multiplies in the
// engine's own seeding, which SeededAs replaces.
template <u32 kTwist, u32 kMaskB, u32 kMaskC>
using Mt2203 =
    std::mersenne_twister_engine<u32, 32, 69, 34, 5, kTwist, 12, ~0u, 7, kMaskB, 15, kMaskC, 18, 1>;

TEST(Sequences, MersenneTwisters) {
  expect_twister<std::mt19937>(QLX_BRNG_MT19937);
  expect_twister<Mt2203<0xAF81055F, 0xDD7EEF80, 0xEFD78000>>(QLX_BRNG_MT2203);
  expect_twister<Mt2203<0x8C920424, 0x66AD7F80, 0xEFD68424>>(QLX_BRNG_MT2203 + 5);
  expect_twister<Mt2203<0xE8761D4B, 0x72967680, 0xEFEB0000>>(QLX_BRNG_MT2203 + 6023);
}

TEST(Sequences, Sfmt19937) {
  using Element = std::array<u32, 4>;
  constexpr Element kMask = {0xDFFFFFEF, 0xDDFECB7F, 0xBFFAFFFF, 0xBFFFFFF6};
  for (u32 seed = 0; seed < 6; ++seed) {
    Stream stream(QLX_BRNG_SFMT19937, {seed});
    Words w = stream.words(16, 624);
    // The start state must have odd parity over these bits, or the period of 2^19937 - 1 is not
    // assured.
    EXPECT_EQ(std::popcount((w[0] & 1) ^ (w[3] & 0x13C9E684)) % 2, 1) << "period not certified";
    // Reads w anew at each call, because the loop appends to it and may move its storage.
    const auto element = [&](int i) {
      return std::bit_cast<u128>(Element{w[i], w[i + 1], w[i + 2], w[i + 3]});
    };
    for (int t = 0; t < kCount; t += 4) {
      // These two shifts move the whole 128-bit element by 8 bits, across word borders, while the
      // shifts by 11 and 18 below stay within each 32-bit word.
      const auto z = std::bit_cast<Element>(element(t) ^ element(t) << 8 ^ element(t + 616) >> 8);
      for (int j = 0; j < 4; ++j) {
        w.push_back(z[j] ^ (w[t + 488 + j] >> 11 & kMask[j]) ^ w[t + 620 + j] << 18);
      }
    }
    EXPECT_EQ(stream.integers(kCount), Words(&w[624], &w[624 + kCount]));

    // The window ends with the element that was begun, whose other words are the carry.
    Words state(w.end() - 624, w.end());
    // After 2501 numbers one word of the last element is delivered. The other three are stored as
    // the carry, and the final 3 is their count.
    state.insert(state.end(), {624, w.end()[-3], w.end()[-2], w.end()[-1], 0, 3});
    EXPECT_EQ(stream.words(16, state.size()), state);
  }
}

// AES from its definition over GF(2^8).
u8 times(u8 x, u8 y) {
  u8 product = 0;
  // Doubling x shifts bit 7 out, and 0x1B replaces it, as x^8 = x^4 + x^3 + x + 1 in this field.
  // For example, times(0x80, 2) is 0x1B.
  for (; y; y >>= 1, x = x << 1 ^ (x & 0x80 ? 0x1B : 0)) product ^= y & 1 ? x : 0;
  return product;
}

u8 substitute(u8 x) {
  u8 y = 1;
  // The power 254 is the inverse in a field of 256 elements, and it leaves 0 at 0, which the next
  // line maps to 0x63.
  for (int i = 0; i < 254; ++i) y = times(y, x);
  return y ^ std::rotl(y, 1) ^ std::rotl(y, 2) ^ std::rotl(y, 3) ^ std::rotl(y, 4) ^ 0x63;
}

u128 aes_round(u128 block, bool mix_columns) {
  std::array<u8, 16> shifted, mixed;
  // Byte i lies in row i % 4 of column i / 4, and row r comes from r columns further on: byte 1 is
  // taken from byte 5. The substitution works on single bytes, so it can be done in the same step.
  for (int i = 0; i < 16; ++i) shifted[i] = substitute(block >> 8 * (5 * i % 16));
  for (int i = 0; i < 16; ++i) {
    const auto below = [&](int rows) { return shifted[i / 4 * 4 + (i + rows) % 4]; };
    mixed[i] = times(below(0), 2) ^ times(below(1), 3) ^ below(2) ^ below(3);
  }
  return std::bit_cast<u128>(mix_columns ? mixed : shifted);
}

TEST(Sequences, Ars5) {
  if (!__qlxCPUisAES()) {
    Stream stream(QLX_BRNG_ARS5);
    u32 word;
    double real;
    EXPECT_EQ(__qlxiBRngARS5(stream, 1, &word), QLX_NO_AES);
    EXPECT_EQ(__qlxdBRngARS5(stream, 1, &real, 0, 1), QLX_NO_AES);
    EXPECT_EQ(__qlxSkipAheadStream(stream, 4), QLX_NO_AES);
    return;
  }
  Words expected;
  // Starts at 2^64 - 2, so the third of the five blocks needs the carry into the upper half of the
  // counter.
  for (u128 counter = ~u64{0} - 1; expected.size() < 20; ++counter) {
    std::array<u64, 2> key = {0xF000000200000001, 0x0000000400000003};
    u128 x = counter ^ std::bit_cast<u128>(key);
    for (int round = 1; round <= 5; ++round) {
      // The halves of the key are added separately. The first sum already overflows 64 bits, and
      // its carry must not reach the other half. The last round leaves out the mixing of columns.
      key = {key[0] + 0x9E3779B97F4A7C15, key[1] + 0xBB67AE8584CAA73B};
      x = aes_round(x, round < 5) ^ std::bit_cast<u128>(key);
    }
    for (int j = 0; j < 4; ++j) expected.push_back(x >> 32 * j);
  }
  EXPECT_EQ(Stream(QLX_BRNG_ARS5, {1, 0xF0000002, 3, 4, ~0u - 1, ~0u}).integers(20), expected);
}

// The two differ in what they buffer at the end of a block, and images show it.
TEST(Sequences, CounterAndBufferedCount) {
  // Pairs the counter's lowest word with the count of buffered words 16 bytes after it. A counter
  // of 2 with 4 words buffered and a counter of 1 with none continue with the same number.
  const auto position = [](const Stream& s, int at) { return Words{s.word(at), s.word(at + 16)}; };
  const u64 four = 4;
  Stream drawn(QLX_BRNG_PHILOX4X32X10), skipped = drawn, skipped_long = drawn;
  drawn.integers(4);
  __qlxSkipAheadStream(skipped, 4);
  __qlxSkipAheadStreamEx(skipped_long, 1, &four);
  EXPECT_EQ(position(drawn, 24), (Words{1, 0}));
  EXPECT_EQ(skipped.image(), drawn.image());
  EXPECT_EQ(position(skipped_long, 24), (Words{2, 4}));

  if (!__qlxCPUisAES()) return;
  Stream ars(QLX_BRNG_ARS5);
  ars.integers(4);
  EXPECT_EQ(position(ars, 32), (Words{2, 4}));
  // The skip uses up just the four buffered words, so the counter stays at 2.
  __qlxSkipAheadStream(ars, 4);
  EXPECT_EQ(position(ars, 32), (Words{2, 0}));
}

TEST(Hardware, RetryLimitAndOutputs) {
  EXPECT_EQ(Stream(QLX_BRNG_TRNG, {5, 0}).words(16, 2), (Words{0, 10}));
  Stream stream(QLX_BRNG_TRNG, {5, 300});
  EXPECT_EQ(stream.words(16, 2), (Words{0, 300}));
  if (!__qlxCPUisRDRAND()) {
    // The missing instruction is reported even for an empty request with a null pointer.
    EXPECT_EQ(__qlxiBRngTRNG(stream, 0, nullptr), QLX_NO_RDRAND);
    return;
  }

  // The bound is more than ten standard deviations.
  const auto expect_uniform = [](const auto& r, double a, double b) {
    EXPECT_NEAR(std::accumulate(r.begin(), r.end(), 0.0) / r.size(), (a + b) / 2, (b - a) / 10);
    EXPECT_GE(std::ranges::min(r), a);
    EXPECT_LE(std::ranges::max(r), b);
  };
  expect_uniform(stream.integers(1001), 0, 0x1p32);
  expect_uniform(stream.uniform<float>(1001, 2, 5), 2, 5);
  expect_uniform(stream.uniform<double>(1001, -7, -3), -7, -3);

  // Byte 20 holds the retry limit. It is set to 0 in the image because a seed of 0 stands for the
  // default of 10.
  stream.word(20) = 0;
  u32 word;
  double real;
  EXPECT_EQ(__qlxiBRngTRNG(stream, 1, &word), QLX_RETRIES_EXHAUSTED);
  EXPECT_EQ(__qlxdBRngTRNG(stream, 1, &real, 0, 1), QLX_RETRIES_EXHAUSTED);
}

// A copy keeps the retry limit, and draws numbers of its own: 64 equal words by chance are out of
// reach.
TEST(Hardware, ACopyKeepsTheRetryLimitAndDrawsFreshNumbers) {
  if (!__qlxCPUisRDRAND()) GTEST_SKIP() << "no RDRAND";
  Stream source(QLX_BRNG_TRNG, {5, 300});
  Stream copy = source;
  EXPECT_EQ(copy.words(16, 2), (Words{0, 300}));
  const Words from_copy = copy.integers(64);
  EXPECT_NE(source.integers(64), from_copy);
  source.word(20) = 0;
  // The limit was changed after seeding, so the copy fails like its source only if copying takes
  // the limit from the state and does not seed afresh.
  Stream failing = source;
  u32 word;
  EXPECT_EQ(__qlxiBRngTRNG(failing, 1, &word), QLX_RETRIES_EXHAUSTED);
}

}  // namespace
}  // namespace zeb::test
