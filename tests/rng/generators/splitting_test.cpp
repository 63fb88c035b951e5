// However a sequence is cut up, by requests, skips or leapfrog, its numbers stay the same.

#include <algorithm>
#include <bit>

#include "support/allocations.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

bool offers_skip(Stream stream) { return __qlxSkipAheadStream(stream, 0) == QLX_OK; }

// How each generator whose streams __qlxNewStreamEx makes can be split.
struct Offers {
  i32 brng;
  bool leapfrog, skip, long_skip;
};

constexpr Offers kOffers[] = {
    {QLX_BRNG_MCG31M1, 1, 1, 0},      {QLX_BRNG_R250, 0, 0, 0},    {QLX_BRNG_MRG32K3A, 0, 1, 1},
    {QLX_BRNG_MCG59, 1, 1, 0},        {QLX_BRNG_WH, 1, 1, 0},      {QLX_BRNG_SOBOL, 0, 1, 0},
    {QLX_BRNG_NIEDERR, 0, 1, 0},      {QLX_BRNG_MT19937, 0, 1, 0}, {QLX_BRNG_MT2203, 0, 0, 0},
    {QLX_BRNG_SFMT19937, 0, 1, 0},    {QLX_BRNG_TRNG, 0, 0, 0},    {QLX_BRNG_ARS5, 0, 1, 1},
    {QLX_BRNG_PHILOX4X32X10, 0, 1, 1}};

// The offers of each built-in generator that __qlxNewStreamEx makes and that runs here.
std::vector<Offers> offers() {
  std::vector<Offers> all;
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    if (generator.origin == rng::Origin::kCaller || !runs_here(generator)) continue;
    for (const Offers* entry : entries_for(generator, kOffers, "the offers")) {
      all.push_back(*entry);
    }
  }
  return all;
}

TEST(Splitting, RequestsOfAnySizeAndType) {
  const i32 sizes[] = {1,   0,   2,   3,   5,   15,  16,  17,  31,  32,  33,  68, 69,   70,   0,
                       139, 249, 250, 251, 623, 624, 625, 626, 627, 628, 700, 1,  1248, 1289, 6};
  for (Stream& stream : reproducible_streams()) {
    SCOPED_TRACE(stream.handle->brng);
    const i32 width = stream.row().WordBytes / 4;
    const Words whole = Stream(stream).integers(27000);
    auto next = whole.begin();
    for (int round = 0; round < 3; ++round) {
      for (int i = round; const i32 n : sizes) {
        const Bytes before = stream.image();
        if (++i % 3 == 0) {
          ASSERT_EQ(stream.integers(n), Words(next, next + n * width)) << n;
        } else {
          i % 3 == 1 ? void(stream.uniform<float>(n)) : void(stream.uniform<double>(n));
        }
        EXPECT_TRUE(n > 0 || stream.image() == before);
        next += n * width;
      }
    }
  }
}

TEST(Splitting, SkippingEqualsDrawing) {
  const u64 counts[] = {0,   1,   2,    3,    4,     5,     618,   619,           620,    623,
                        624, 625, 2048, 2049, 19967, 19968, 20593, (1 << 20) - 1, 1 << 20};
  for (Stream& stream : reproducible_streams()) {
    if (!offers_skip(stream)) continue;
    SCOPED_TRACE(stream.handle->brng);
    const i32 width = stream.row().WordBytes / 4;
    for (const i32 lead : {0, 5}) {
      stream.integers(lead);
      const Words whole = Stream(stream).integers((1 << 20) + 700);
      for (const u64 count : counts) {
        Stream skipped = stream;
        EXPECT_EQ(__qlxSkipAheadStream(skipped, count), QLX_OK);
        const auto next = whole.begin() + count * width;
        ASSERT_EQ(skipped.integers(700), Words(next, next + 700 * width)) << count;
      }
    }
  }
}

TEST(Splitting, SkipsAddUpToTheLargestCount) {
  for (Stream& stream : reproducible_streams()) {
    SCOPED_TRACE(stream.handle->brng);
    stream.integers(3);
    Stream in_two = stream;
    if (__qlxSkipAheadStream(stream, ~u64{0}) != QLX_OK) continue;
    EXPECT_EQ(__qlxSkipAheadStream(in_two, 0x7654321076543211), QLX_OK);
    EXPECT_EQ(__qlxSkipAheadStream(in_two, ~0x7654321076543211), QLX_OK);
    EXPECT_EQ(stream.integers(700), in_two.integers(700));
  }
}

Words after_long_skips(Stream stream, const std::vector<std::vector<u64>>& counts) {
  for (const auto& count : counts) {
    EXPECT_EQ(__qlxSkipAheadStreamEx(stream, count.size(), count.data()), QLX_OK);
  }
  return stream.integers(9);
}

TEST(Splitting, LongSkips) {
  constexpr u64 kAll = ~u64{0}, kTop = u64{1} << 63;
  for (const auto& [brng, leapfrog, skip, long_skip] : offers()) {
    if (!long_skip) continue;
    SCOPED_TRACE(generator_of(brng).name);
    Stream stream(brng, {1, 2, 3});
    stream.integers(2);
    const auto after = [&](auto... counts) { return after_long_skips(stream, {counts...}); };
    using Count = std::vector<u64>;
    for (const u64 count : {u64{0}, u64{1}, u64{2}, u64{6}, u64{7}, kAll}) {
      Stream skipped = stream;
      __qlxSkipAheadStream(skipped, count);
      EXPECT_EQ(after(Count{count, 0}), skipped.integers(9)) << count;
    }
    EXPECT_EQ(after(Count{}), Stream(stream).integers(9));
    EXPECT_EQ(after(Count{0, 1}), after(Count{kAll}, Count{1}));
    EXPECT_EQ(after(Count{0, 0, 1}), after(Count{kAll, kAll}, Count{1}));
    EXPECT_EQ(after(Count{0, 0, 0, 1}), after(Count{0, 0, kTop}, Count{0, 0, kTop}));
    EXPECT_EQ(after(Count{0, 0, 0, 2}), after(Count{0, 0, 0, 1}, Count{0, 0, 0, 1}));
    EXPECT_NE(after(Count{5, 0, 2}), after(Count{5}));
    EXPECT_EQ(after(Count{5, 0, 4}) == after(Count{5}), brng != QLX_BRNG_MRG32K3A);
  }
}

TEST(Splitting, LeapfrogStreamsInterleave) {
  constexpr i32 kStreams = 6, kEach = 50;
  for (const auto& [brng, leapfrog, skip, long_skip] : offers()) {
    if (!leapfrog) continue;
    SCOPED_TRACE(generator_of(brng).name);
    const Stream parent(brng, {11, 12});
    const i32 width = parent.row().WordBytes / 4;
    const Words whole = Stream(parent).integers(kStreams * kEach);
    for (i32 k = 0; k < kStreams; ++k) {
      Stream stream = parent;  // two leapfrogs compose, and a skip then counts strides
      EXPECT_EQ(__qlxLeapfrogStream(stream, k % 3, 3), QLX_OK);
      EXPECT_EQ(__qlxLeapfrogStream(stream, k / 3, 2), QLX_OK);
      EXPECT_EQ(__qlxSkipAheadStream(stream, 1), QLX_OK);
      const Words part = stream.integers(kEach - 1);
      for (size_t i = 0; i < part.size(); ++i) {
        ASSERT_EQ(part[i], whole[((i / width + 1) * kStreams + k) * width + i % width]);
      }
    }
  }
}

TEST(Splitting, RefusalsChangeNothing) {
  for (const auto& [brng, leapfrog, skip, long_skip] : offers()) {
    SCOPED_TRACE(generator_of(brng).name);
    Stream stream(brng);
    const Bytes before = stream.image();
    const u64 zero = 0;
    EXPECT_EQ(__qlxLeapfrogStream(stream, 0, 1), leapfrog ? QLX_OK : QLX_NO_LEAPFROG);
    EXPECT_EQ(__qlxLeapfrogStream(stream, 0, -1), QLX_BAD_STREAM_COUNT);
    EXPECT_EQ(__qlxSkipAheadStream(stream, 0), skip ? QLX_OK : QLX_NO_SKIP_AHEAD);
    EXPECT_EQ(__qlxSkipAheadStreamEx(stream, 1, &zero),
              long_skip ? QLX_OK : QLX_NO_LONG_SKIP_AHEAD);
    EXPECT_EQ(stream.row().InitStream(4, stream, 0, nullptr), QLX_BAD_METHOD);
    EXPECT_EQ(stream.image(), before);
  }
}

// A twister that cannot jump has still gone some way toward the target, and no further.
TEST(Splitting, JumpsReportLackOfMemoryAndStopShort) {
  for (const auto& [brng, count] :
       {std::pair{QLX_BRNG_MT19937, 1 << 20}, {QLX_BRNG_SFMT19937, 999}}) {
    Stream stream(brng);
    expect_clean_allocation_failures(QLX_NO_MEMORY,
                                     [&] { return __qlxSkipAheadStream(stream, count); });

    stream.integers(5);
    const i32 width = stream.row().WordBytes / 4;
    const Words ahead = Stream(stream).integers(count + 8);
    zeb_core_fail_allocation(1);
    EXPECT_EQ(__qlxSkipAheadStream(stream, count), QLX_NO_MEMORY);
    zeb_core_fail_allocation(0);
    const auto found = std::ranges::search(ahead, stream.integers(8));
    ASSERT_FALSE(found.empty()) << brng;
    EXPECT_LT(found.begin() - ahead.begin(), count * width) << brng;
  }
}

TEST(Arithmetic, Powers) {
  EXPECT_EQ(__qlxiPowMod(125, 16770647 / 2, 16770647), 16770646u);  // a primitive root
  EXPECT_EQ(__qlxiPowMod(5, 0, 1), 1u);
  EXPECT_EQ(__qlxiPowMod2P31M1(16807, 10000), 1043618065u);
  EXPECT_EQ(__qlxiPowMod2P59(13, 13), 302875106592253u);
  EXPECT_EQ(__qlxiPowMod2P59(3, u64{1} << 57), 1u);

  // The tribonacci numbers, by a general matrix and by a table of its first two powers.
  const u32 row[] = {1, 1, 1}, powers[] = {0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 2, 2};
  const u32 three[] = {3, 0};
  Words v = {0, 0, 1};
  __qlxiVect3PowMod(v.data(), row, 100, 10);
  EXPECT_EQ(v, (Words{81, 49, 74}));
  for (const auto& [advance, modulus] : {std::pair{&__qlxiVect3PowArrayMod_M1, 4294967087},
                                         std::pair{&__qlxiVect3PowArrayMod_M2, 4294944443}}) {
    v = {0, 0, u32(modulus - 1)};
    advance(v.data(), 1, three, powers);
    EXPECT_EQ(v, (Words{u32(modulus - 1), u32(modulus - 2), u32(modulus - 4)}));
  }
}

// A modulus of 0 stands for 2^32, modulo which 32-bit words reduce by themselves.
TEST(Arithmetic, ZeroModulus) {
  u32 power = 1;
  for (int k = 0; k < 21; ++k) power *= 3;
  EXPECT_EQ(__qlxiPowMod(3, 21, 0), power);
  EXPECT_EQ(power, 1870418611u);  // as the header says
  EXPECT_EQ(__qlxiPowMod(5, 3, 0), 125u);
  EXPECT_EQ(__qlxiPowMod(5, 0, 0), 1u);
  // 3 has order 2^30 modulo 2^32.
  EXPECT_EQ(__qlxiPowMod(3, u64{1} << 30, 0), 1u);
  EXPECT_EQ(__qlxiPowMod(3, (u64{1} << 30) + 21, 0), power);
  EXPECT_NE(__qlxiPowMod(3, u64{1} << 29, 0), 1u);

  const u32 row[] = {1, 1, 1};
  Words stepped = {0, 0, 1};
  for (int k = 0; k < 100; ++k) {
    stepped = {stepped[1], stepped[2], stepped[0] + stepped[1] + stepped[2]};
  }
  Words v = {0, 0, 1};
  __qlxiVect3PowMod(v.data(), row, 0, 100);
  EXPECT_EQ(v, stepped);
  const u64 count[] = {100, 0};
  v = {0, 0, 1};
  EXPECT_EQ(__qlxiVect3PowArrayMod(v.data(), row, 0, 2, count), QLX_OK);
  EXPECT_EQ(v, stepped);
}

// A shift register of 31 bits with the polynomial x^31 + x^28 + x^2 + x + 1, as a caller's
// generator.
struct Register : StreamState {
  u32 bits;
  static u32& of(const StreamState* s) {
    return static_cast<Register*>(const_cast<StreamState*>(s))->bits;
  }
  static void step(StreamState* s) { of(s) = of(s) << 1 ^ (of(s) >> 30 ? 0x90000007 : 0); }
  static void copy(StreamState* to, const StreamState* s, i32) { of(to) = of(s); }
  static void add(StreamState* to, const StreamState* s, i32) {
    of(to) ^= of(s);
    ++additions;
  }
  static void zero(StreamState* s) { of(s) = 0; }
  static i32 prologue(StreamState*, u64*, i32*) { return 1; }

  static constexpr u32 kExponents[] = {0, 1, 2, 28, 31};
  static inline i64 additions = 0;

  // Jumps by n steps, with room for `state_size` bytes in each state that the jump keeps.
  static QlxStatus jump(QlxJump* by, Register& state, u64 n, i32 state_size = sizeof(Register)) {
    return by(&state, zero, add, copy, step, copy, prologue, n, 1, 31, state_size, 5, kExponents);
  }
};

TEST(Arithmetic, RemaindersAndJumpsOfAnotherGenerator) {
  Register power = {{}, 1};
  for (u64 n = 0; n < 300; ++n, Register::step(&power)) {
    u32 remainder[2] = {9, 9};
    ASSERT_EQ(__qlxPolyRem(n, 31, 5, Register::kExponents, 1, remainder), QLX_OK);
    EXPECT_EQ(remainder[0], power.bits) << n;
    for (QlxJump* jump : {__qlx_SkipAheadHorner, __qlx_SkipAheadSWin}) {
      Register state = {{}, 1};
      EXPECT_EQ(Register::jump(jump, state, n), QLX_OK);
      EXPECT_EQ(state.bits, power.bits) << n;
    }
  }
}

// Besides the states, a jump needs a few words for the remainder. Horner's rule adds the state
// once for each set coefficient; the window adds 127 times to fill its table, and then once for
// each run of eight coefficients that starts with a set one, or each set one of the last seven.
TEST(Arithmetic, TheScratchAndTheAdditionsOfEachWayToJump) {
  constexpr i32 kStateSize = 4096;
  constexpr u64 n = 1000;
  u32 remainder[2];
  ASSERT_EQ(__qlxPolyRem(n, 31, 5, Register::kExponents, 1, remainder), QLX_OK);
  i64 windows = 0;
  for (i32 i = 30; i >= 0; --i) {
    if (remainder[0] >> i & 1) windows += 1, i -= i >= 7 ? 7 : 0;
  }
  const struct {
    QlxJump* jump;
    i64 states, additions;
  } ways[] = {{__qlx_SkipAheadHorner, 1, std::popcount(remainder[0]) - 1},
              {__qlx_SkipAheadSWin, 130, 127 + windows}};
  for (const auto& [jump, states, additions] : ways) {
    Register state = {{}, 1};
    const i64 before = zeb_core_live_bytes();
    zeb_core_peak_bytes();
    Register::additions = 0;
    ASSERT_EQ(Register::jump(jump, state, n, kStateSize), QLX_OK);
    const i64 scratch = zeb_core_peak_bytes() - before;
    EXPECT_GE(scratch, states * kStateSize) << states;
    EXPECT_LT(scratch, states * kStateSize + 256) << states;
    EXPECT_EQ(Register::additions, additions) << states;
  }
}

}  // namespace
}  // namespace zeb::test
