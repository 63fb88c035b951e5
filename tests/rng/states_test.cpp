// The states that a generator's image may hold: every one that seeding, skips, leapfrogs, copies
// and draws reach loads and continues bit for bit, and every one that breaks the generator's
// invariants is refused.
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "rng/generators/twister_polynomials.h"
#include "support/streams.h"
#include "zeb/core.h"

namespace zeb::test {
namespace {

using rng::kSfmt19937Exponents;

constexpr size_t kStateOffset = 24;  // of the state in an image
constexpr i32 kLongestBlock = 1300;  // numbers: more than two of any generator's buffers

// `words` words of `value` from word `word` of the state on.
struct Write {
  size_t word;
  u32 value;
  size_t words = 1;
};

struct ImpossibleState {
  const char* what;
  std::vector<Write> writes;
};

struct GeneratorStates {
  i32 brng;
  std::vector<Words> seeds;  // edges, and values that seeding reduces to a forbidden one
  std::vector<i32> draws;    // counts about the generator's blocks and buffers
  std::vector<ImpossibleState> impossible;  // made from the state of seed 7 after one number
};

constexpr u32 kM1 = 4294967087, kM2 = 4294944443;                      // MRG32K3A
constexpr u32 kWHModuli[] = {16770647, 16770643, 16770623, 16770617};  // member 0

Words repeated(size_t count, u32 value) { return Words(count, value); }

Words counting(size_t count) {
  Words words(count);
  for (size_t i = 0; i < count; ++i) words[i] = u32(i * 0x9E3779B9);
  return words;
}

const GeneratorStates kGeneratorStates[] = {
    {QLX_BRNG_MCG31M1,
     {{}, {0}, {0x7FFFFFFF}, {0x80000000}, {0xFFFFFFFE}, {0x7FFFFFFE}, {~0u}},
     {1, 15, 16, 31, 32, 33, 100},
     {{"x of 0", {{0, 0}}},
      {"x of the modulus", {{0, 0x7FFFFFFF}}},
      {"a multiplier of 0", {{1, 0}}},
      {"a multiplier of the modulus", {{1, 0x7FFFFFFF}}}}},
    {QLX_BRNG_MCG59,
     {{}, {0, 1 << 27}, {0, 0}, {2, 0}, {0, 1 << 26}, {~0u, ~0u}},
     {1, 3, 4, 5, 17},
     {{"x of 0", {{0, 0, 2}}},
      {"x of 2^59", {{0, 0}, {1, 1 << 27}}},
      {"an even multiplier", {{2, 2}, {3, 0}}},
      {"a multiplier of 3 modulo 4", {{2, 3}, {3, 0}}},
      {"a multiplier of 0", {{2, 0, 2}}},
      {"a multiplier of 2^59 + 1", {{2, 1}, {3, 1 << 27}}}}},
    {QLX_BRNG_R250,
     {{}, {0}, {~0u}, repeated(250, 0), repeated(250, ~0u)},
     {1, 146, 147, 249, 250, 251, 600},
     {{"i of 250", {{250, 250}}},
      {"j not 103 after i", {{251, 105}}},
      {"j of i + 103 unreduced", {{250, 249}, {251, 352}}}}},
    {QLX_BRNG_MRG32K3A,
     {{}, {kM1, 0, 0, kM2, 0, 0}, repeated(6, 0), repeated(6, ~0u), {0, 0, 0, 5}},
     {1, 15, 16, 31, 32, 33},
     {{"six zeros", {{0, 0, 6}}},
      {"a first component of zeros", {{0, 0, 3}}},
      {"a second component of zeros", {{3, 0, 3}}},
      {"a first value of the first modulus", {{2, kM1}}},
      {"a second value of the second modulus", {{3, kM2}}},
      {"a last value of the second modulus", {{5, kM2}}}}},
    {QLX_BRNG_WH,
     {{},
      {kWHModuli[0], kWHModuli[1], kWHModuli[2], kWHModuli[3]},
      repeated(4, 0),
      repeated(4, ~0u),
      {2 * kWHModuli[0], 0, 3 * kWHModuli[2]}},
     {1, 3, 4, 5, 10},
     {{"a first component of 0", {{0, 0}}},
      {"a last component of 0", {{3, 0}}},
      {"a component of its modulus", {{3, kWHModuli[3]}}},
      {"a multiplier of 0", {{6, 0}}},
      {"a multiplier of its modulus", {{5, kWHModuli[1]}}},
      {"a last multiplier of its modulus", {{7, kWHModuli[3]}}}}},
    {QLX_BRNG_MT19937,
     {{}, {0}, {~0u}, counting(700)},
     {1, 623, 624, 625, 1249, 2048},
     {{"a state of zeros after the header", {{0, 0, 626}}},
      {"only the lower bits of the oldest word", {{0, 0x7FFFFFFF}, {1, 0, 623}, {624, 0}}},
      {"a position past the words", {{624, 625}}},
      {"a negative position", {{624, ~0u}}}}},
    {QLX_BRNG_MT2203 + 5,
     {{}, {0}, {~0u}, counting(100)},
     {1, 68, 69, 70, 139},
     {{"a state of zeros after the header", {{0, 0, 74}}},
      {"only the lower bits of the oldest word", {{0, 0x1F}, {1, 0, 68}, {69, 0}}},
      {"a position past the words", {{69, 70}}},
      {"a negative position", {{69, ~0u}}},
      {"another member's twist", {{70, 0xAF81055F}}},
      {"a first mask of 0", {{71, 0}}},
      {"another member's second mask", {{72, 0xEFD78000}}}}},
    {QLX_BRNG_SFMT19937,
     {{}, {0}, {~0u}, counting(700)},
     {1, 2, 3, 5, 623, 624, 625, 700, 1289},
     {{"a state of zeros after the header", {{0, 0, 630}}},
      {"words of zeros", {{0, 0, 624}, {625, 0, 5}}},
      {"a position inside an element", {{624, 622}}},
      {"a position past the words", {{624, 628}}},
      {"a carry position past its count", {{628, 4}}},
      {"a carry of four words", {{628, 0}, {629, 4}}},
      {"a carry word that is not the window's", {{625, 0}}},
      {"a carry before the first element", {{624, 0}}},
      {"a carry behind another element", {{624, 8}}}}},
    {QLX_BRNG_SOBOL,
     {{}, {1}, {7}, {40}, {41}},
     {1, 6, 7, 8, 41},
     {{"a point index of 0", {{0, 0}}},
      {"a dimension of 0", {{1, 0}}},
      {"a dimension past the built-in tables", {{1, 41}}},
      {"a coordinate of leapfrog past the dimension", {{2, 7}}},
      {"as many coordinates owed as the dimension", {{3, 7}}}}},
    {QLX_BRNG_NIEDERR,
     {{}, {1}, {7}, {318}, {319}},
     {1, 6, 7, 8, 319},
     {{"a point index of 0", {{0, 0}}},
      {"a dimension of 0", {{1, 0}}},
      {"a dimension past the built-in tables", {{1, 319}}},
      {"a negative coordinate of leapfrog", {{2, ~1u}}},
      {"as many coordinates owed as the dimension", {{3, 7}}}}},
    {QLX_BRNG_ARS5,
     {{}, {1}, repeated(8, ~0u)},
     {1, 3, 4, 5, 9},
     {{"more words buffered than a block", {{8, 5}}}}},
    {QLX_BRNG_PHILOX4X32X10,
     {{}, {1}, repeated(6, ~0u)},
     {1, 3, 4, 5, 9},
     {{"more words buffered than a block", {{6, 5}}}}},
};

// The states of each built-in generator that has a sequence and runs here. TRNG's numbers come
// from the processor, and do not continue.
std::vector<const GeneratorStates*> generator_states() {
  std::vector<const GeneratorStates*> all;
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    if (!has_a_sequence(generator) || !runs_here(generator)) continue;
    for (const GeneratorStates* states :
         entries_for(generator, kGeneratorStates, "the states of images")) {
      all.push_back(states);
    }
  }
  return all;
}

void apply(Bytes& image, const Write& write) {
  const size_t at = kStateOffset + 4 * write.word;
  ASSERT_LE(at + 4 * write.words, image.size());
  for (size_t i = 0; i < write.words; ++i) std::memcpy(&image[at + 4 * i], &write.value, 4);
}

void expect_continues(const Stream& stream) {
  const Bytes image = stream.image();
  Stream loaded, copy(stream);
  ASSERT_EQ(__qlxLoadStreamM(&loaded.handle, image.data()), QLX_OK);
  EXPECT_EQ(loaded.image(), image);
  EXPECT_EQ(loaded.integers(kLongestBlock), copy.integers(kLongestBlock));
}

void expect_refused(const Bytes& image) {
  StreamState dummy;
  StreamState* handle = &dummy;
  EXPECT_EQ(__qlxLoadStreamM(&handle, image.data()), QLX_BAD_MEMORY_IMAGE);
  EXPECT_EQ(handle, nullptr);

  const std::string path =
      testing::TempDir() + "zeb_state_" + std::to_string(std::random_device()());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), image.size());
  handle = &dummy;
  EXPECT_EQ(__qlxLoadStreamF(&handle, path.c_str(), -1), QLX_BAD_FILE_IMAGE);
  EXPECT_EQ(handle, nullptr);
  std::filesystem::remove(path);
}

// A generator that does not offer a step refuses it and stays where it is.
struct Step {
  std::string name;
  std::function<void(Stream&)> take;
};

std::vector<Step> walk(const GeneratorStates& generator) {
  std::vector<Step> steps;
  const auto draw = [&](i32 n) {
    steps.push_back({"draw " + std::to_string(n), [=](Stream& s) { s.integers(n); }});
  };
  for (const i32 n : generator.draws) draw(n);
  steps.push_back({"a skip that runs out of memory", [](Stream& s) {
                     zeb_core_fail_allocation(1);
                     __qlxSkipAheadStream(s, (u64{1} << 20) + 5);
                     zeb_core_fail_allocation(0);
                   }});
  for (const u64 n :
       {u64{1}, u64{3}, u64{622}, u64{19967}, u64{19968}, u64{1} << 20, (u64{1} << 40) + 3}) {
    steps.push_back({"skip " + std::to_string(n), [=](Stream& s) { __qlxSkipAheadStream(s, n); }});
    draw(1);
  }
  for (const u64 top : {1, 2}) {
    steps.push_back({"skip of 2^" + std::to_string(191 + top) + " + 5", [=](Stream& s) {
                       const u64 count[] = {5, 0, 0, top};
                       __qlxSkipAheadStreamEx(s, 4, count);
                     }});
  }
  for (const auto& [k, nstreams] : {std::pair{1, 3}, {7, 0x7FFFFFFF}, {0, 0}, {2, 5}}) {
    steps.push_back({"leapfrog " + std::to_string(k) + " of " + std::to_string(nstreams),
                     [=](Stream& s) { __qlxLeapfrogStream(s, k, nstreams); }});
  }
  for (const i32 n : generator.draws) {
    steps.push_back(
        {"uniform draw " + std::to_string(n), [=](Stream& s) { s.uniform<double>(n); }});
  }
  return steps;
}

TEST(ImageStates, EveryStateThatAStreamReachesLoadsAndContinues) {
  for (const GeneratorStates* states : generator_states()) {
    const GeneratorStates& generator = *states;
    for (const Words& seeds : generator.seeds) {
      SCOPED_TRACE(testing::Message()
                   << generator_of(generator.brng).name << " seeded with " << seeds.size()
                   << " words, the first " << (seeds.empty() ? 0 : seeds[0]));
      Stream jumped(generator.brng, seeds);
      __qlxSkipAheadStream(jumped, (u64{1} << 20) + 5);  // from the words that seeding made
      expect_continues(jumped);

      Stream stream(generator.brng, seeds);
      expect_continues(stream);
      for (const auto& [name, take] : walk(generator)) {
        SCOPED_TRACE("after " + name);
        take(stream);
        expect_continues(stream);
      }
    }
  }
}

TEST(ImageStates, StatesThatBreakAnInvariantAreRefused) {
  for (const GeneratorStates* states : generator_states()) {
    const GeneratorStates& generator = *states;
    Stream stream(generator.brng, {7});
    stream.integers(1);
    expect_continues(stream);
    for (const auto& [what, writes] : generator.impossible) {
      SCOPED_TRACE(testing::Message() << generator_of(generator.brng).name << ": " << what);
      Bytes image = stream.image();
      for (const Write& write : writes) apply(image, write);
      expect_refused(image);
    }
  }
}

// A stream of another member that is given a state draws as the member that made it.
TEST(ImageStates, AnMt2203StateGivenToAnotherMemberLoads) {
  Stream source(QLX_BRNG_MT2203 + 5, {7}), stream(QLX_BRNG_MT2203 + 6);
  source.integers(3);
  ASSERT_EQ(__qlxCopyStreamState(stream, source), QLX_OK);
  expect_continues(stream);
  EXPECT_EQ(stream.integers(100), source.integers(100));
}

// phi(x) / divisor over GF(2), phi being the characteristic polynomial of SFMT19937's step; the
// coefficients of the quotient, the lowest first.
std::vector<bool> quotient_of_sfmt_polynomial(u64 divisor) {
  const i32 divisor_degree = std::bit_width(divisor) - 1;
  std::vector<bool> rest(kSfmt19937Exponents[std::size(kSfmt19937Exponents) - 1] + 1);
  for (const u32 e : kSfmt19937Exponents) rest[e] = true;
  std::vector<bool> quotient(rest.size() - divisor_degree);
  for (size_t d = rest.size() - 1; d >= size_t(divisor_degree); --d) {
    if (!rest[d]) continue;
    quotient[d - divisor_degree] = true;
    for (i32 i = 0; i <= divisor_degree; ++i) {
      if (divisor >> i & 1) rest[d - divisor_degree + i] = !rest[d - divisor_degree + i];
    }
  }
  EXPECT_EQ(std::count(rest.begin(), rest.end(), true), 0) << "not a factor";
  return quotient;
}

// The first elements of the sequence that a polynomial of the step makes of this one: each the sum
// of the elements as many places on as the polynomial's exponents.
Words filtered(const Words& words, const std::vector<bool>& polynomial, size_t elements) {
  Words sum(4 * elements, 0);
  for (size_t e = 0; e < polynomial.size(); ++e) {
    if (!polynomial[e]) continue;
    for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= words[4 * e + i];
  }
  return sum;
}

// The step of SFMT19937 has the characteristic polynomial phi1 phi2, phi1 of degree 19937 and phi2
// of degree 31, the product of the factors of degree 3, 13 and 15 that a distinct-degree
// factorisation finds. The states whose period is not a multiple of 2^19937 - 1 are those that phi2
// of the step takes to zero, and phi1 of the step takes any state there. Each of their elements has
// an even parity, as the certification of the period supposes.
TEST(ImageStates, AnSfmtStateOfShorterPeriodIsRefused) {
  constexpr u64 kShortFactor = 0x9C21F62F;
  std::vector<bool> short_factor(32);
  for (i32 i = 0; i < 32; ++i) short_factor[i] = kShortFactor >> i & 1;
  const std::vector<bool> long_factor = quotient_of_sfmt_polynomial(kShortFactor);
  ASSERT_EQ(long_factor.size(), 19938u);

  constexpr size_t kElements = 156, kRecurrence = 31;
  Stream stream(QLX_BRNG_SFMT19937, {7});
  const Words words = stream.integers(4 * (long_factor.size() + kElements + kRecurrence));
  const Words short_sequence = filtered(words, long_factor, kElements + kRecurrence);
  EXPECT_EQ(filtered(short_sequence, short_factor, kElements), Words(4 * kElements, 0));
  EXPECT_NE(short_sequence, Words(short_sequence.size(), 0));
  for (size_t i = 0; i < short_sequence.size(); i += 4) {
    EXPECT_EQ(std::popcount((short_sequence[i] & 1) ^ (short_sequence[i + 3] & 0x13C9E684)) % 2, 0);
  }

  Bytes image = Stream(QLX_BRNG_SFMT19937, {7}).image();
  std::memcpy(&image[kStateOffset], short_sequence.data(), 4 * 4 * kElements);
  expect_refused(image);
  std::memcpy(&image[kStateOffset], words.data(), 4 * 4 * kElements);
  Stream loaded;
  ASSERT_EQ(__qlxLoadStreamM(&loaded.handle, image.data()), QLX_OK);
  EXPECT_EQ(loaded.integers(4 * kElements),
            Words(words.begin() + 4 * kElements, words.begin() + 8 * kElements));
}

}  // namespace
}  // namespace zeb::test
