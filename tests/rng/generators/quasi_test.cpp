/*
 * Checks the Sobol and Niederreiter streams against GSL, against points computed from direction
 * numbers by definition, and against their own undisturbed output. Several tests draw one
 * reference run of raw integers, bring another stream to a known point by skips or by a leapfrog
 * to one coordinate, and compare word for word. Numbers come interleaved: a stream of dimension s
 * gives the s coordinates of point 1, then those of point 2. Some tests read the stream's image at
 * literal byte offsets, so a change of layout fails here as well as a change of output.
 */
#include <algorithm>

#include <gsl/gsl_qrng.h>

#include "support/allocations.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

constexpr i32 kSobol = QLX_BRNG_SOBOL, kNiederr = QLX_BRNG_NIEDERR;
// Byte offsets into a stream's image, as Stream::word takes them, not indexes of words.
constexpr size_t kPointIndex = 16, kDimension = 20, kPendingCount = 28;
using Reals = std::vector<double>;

Reals published_points(const gsl_qrng_type* type, u32 dimension, u32 count) {
  Reals points(count * dimension);
  gsl_qrng* sequence = gsl_qrng_alloc(type, dimension);
  // Each call fills the doubles of one point, so the result is interleaved as a stream's numbers
  // are and the two vectors compare directly.
  for (u32 i = 0; i < count; ++i) gsl_qrng_get(sequence, &points[i * dimension]);
  gsl_qrng_free(sequence);
  return points;
}

TEST(Quasi, EqualsThePublishedSequences) {
  constexpr u32 kPoints = 5000;
  for (const u32 s : {1, 2, 3, 4, 7, 40}) {
    EXPECT_EQ(Stream(kSobol, {s}).uniform<double>(kPoints * s),
              published_points(gsl_qrng_sobol, s, kPoints));
  }
  // The reference begins with the origin, and has 31 bits.
  const Reals expected = published_points(gsl_qrng_niederreiter_2, 12, kPoints + 1);
  const Words words = Stream(kNiederr, {12}).integers(kPoints * 12);
  // The shift drops the lowest bit, which the reference lacks: 0x80000000 becomes 0x40000000, and
  // times 2^-31 that is 0.5. The offset of 12 passes over the origin, one number for each
  // coordinate.
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ((words[i] >> 1) * 0x1p-31, expected[i + 12]);
}

TEST(Quasi, TablesLieWhereImagesExpectThem) {
  const Stream sobol(kSobol, {3}), niederr(kNiederr, {318});
  // Each coordinate has a record of 132 bytes. As fractions of 2^32, these four numbers of
  // coordinate 2 are 1/2, 1/4, 7/8 and 11/16.
  EXPECT_EQ(sobol.words(256 + 2 * 132, 4), (Words{1u << 31, 1 << 30, 7u << 29, 11u << 28}));
  // A second table holds the same numbers bit by bit, so number 3 of coordinate 2 is found again
  // here. A row is 40 coordinates of 4 bytes, 160, rounded up to 192, a multiple of 64.
  EXPECT_EQ(sobol.word(5568 + 192 * 3 + 4 * 2), 11u << 28);
  EXPECT_EQ(niederr.words(1344 + 317 * 132, 3), (Words{0xFFE00000, 0xFFC00400, 0xFF800C00}));
  EXPECT_EQ(niederr.word(43328 + 1280 * 2 + 4 * 317), 0xFF800C00);
  EXPECT_EQ(Stream(kNiederr, {1, 1, 1, 3073}).words(1344 + 4 * 24, 3),
            (Words{0x99DFF3FF, 0x33BFE7FF, 0x677FCFFE}));

  const Words seeds = direction_seeds(17);
  const Stream in_chunks(kSobol, seeds);
  const auto* block = static_cast<u32*>(__qlxSearchChunk(in_chunks, 9));
  // Here the first table has 32 words for each coordinate, and the rows of the second are 17
  // coordinates rounded up to 32 words. Row 31, place 16 is index 544 + 992 + 16 = 1552, the last
  // number of the last coordinate, with which the seeds end.
  EXPECT_EQ(block[32 * 17 + 32 * 31 + 16], seeds.back());
  EXPECT_EQ(__qlxGetStreamSize(in_chunks), 11712 + 8 + 48 + 4 * (64 * 17 + 32 * 60) + 4 * 17);
}

TEST(Quasi, CallersDirectionNumbersGiveTheGrayCodePoints) {
  for (const auto& [brng, s] : {std::pair{kSobol, 5u}, {kNiederr, 318u}, {kNiederr, 319u}}) {
    const Words seeds = direction_seeds(s);
    // The 12 points from 250 cross 256, and those from 0x7FFFFFFA cross 2^31, where direction
    // number 31 first takes part.
    for (const u32 first : {1u, 250u, 0x7FFFFFFAu}) {
      Stream stream(brng, seeds);
      // A skip counts coordinates, so the points are multiplied by s, in 64 bits because
      // 0x7FFFFFF9 points of 319 coordinates overflow 32.
      EXPECT_EQ(__qlxSkipAheadStream(stream, u64{first - 1} * s), QLX_OK);
      Words expected(12 * s);
      for (u32 i = 0; i < expected.size(); ++i) {
        const u32 k = first + i / s;
        // Point k is the exclusive or of the direction numbers at the set bits of its Gray code, k
        // ^ k >> 1. For k = 4 the code is 6, which joins numbers 1 and 2.
        for (int c = 0; c < 32; ++c)
          expected[i] ^= ((k ^ k >> 1) >> c & 1) * seeds[3 + i % s * 32 + c];
      }
      EXPECT_EQ(stream.integers(expected.size()), expected);
    }
  }
}

// As the guide says: the highest bit of a direction number stands for 1/2, and direction numbers
// of 0 are taken as they are and give points of 0, which scale to the lower end of the interval.
TEST(Quasi, CallersDirectionNumbersAreFractionsOfTheirHighestBit) {
  for (const i32 brng : {kSobol, kNiederr}) {
    Words halving = {2, QLX_QUASI_USER_PARAMETERS, QLX_QUASI_DIRECTION_NUMBERS};
    // Coordinate 0 halves from 1/2, coordinate 1 from 3/4.
    for (int c = 0; c < 32; ++c) halving.push_back(1u << (31 - c));
    for (int c = 0; c < 32; ++c) halving.push_back(0xC0000000u >> c);
    // Point 2 has Gray code 3 and joins numbers 0 and 1: 1/2 and 1/4 give 0.75 in coordinate 0,
    // and binary 0.11 ^ 0.011 = 0.101 gives 0.625 in coordinate 1.
    EXPECT_EQ(Stream(brng, halving).uniform<double>(8),
              (Reals{0.5, 0.75, 0.75, 0.625, 0.25, 0.375, 0.375, 0.3125}));

    Words zeros(3 + 2 * 32);
    std::copy_n(halving.begin(), 3, zeros.begin());
    Stream stream(brng, zeros);
    EXPECT_EQ(stream.integers(64), Words(64));
    EXPECT_EQ(stream.uniform<double>(64, 2, 3), Reals(64, 2));
    EXPECT_EQ(stream.uniform<float>(64), std::vector<float>(64));
  }
}

TEST(Quasi, SeedsChooseTheTables) {
  Words many_polynomials(3 + 319, 7), wide_sobol(3 + 2 * 40 + 1, 3);
  // Niederreiter seeds carry a polynomial for coordinate 0 too, so 319 of them follow the header.
  // With one fewer, as in the last case, the stream falls back to dimension 1.
  many_polynomials[0] = 319, many_polynomials[1] = many_polynomials[2] = 1;
  wide_sobol[0] = 41, wide_sobol[1] = 1;
  // Sobol seeds have no polynomial for coordinate 0, so 40 of them fill places 3 to 42. Place 43
  // is the largest degree, 1, and 40 initial numbers follow it.
  std::fill(wide_sobol.begin() + 43, wide_sobol.end(), 1);
  const struct {
    i32 brng;
    Words seeds;
    u32 dimension, chunks;
    // Left empty, only the dimension and the number of chunks are checked.
    Words same_points_as = {};
  } cases[] = {
      {kSobol, {}, 1, 0},
      {kSobol, {u32(-5), 1, 1, 0}, 1, 0},
      {kSobol, {41}, 1, 0},
      {kSobol, {5, 1, 2}, 5, 0, {5}},
      {kSobol, {5, 1, 7, 0}, 5, 0, {5}},
      {kSobol, {4, 1, 1, 3, 7, 11}, 4, 0, {4}},
      {kSobol, {4, 1, 1, 19, 19}, 4, 0, {4}},
      {kSobol, {4, 1, 2, 3, 1, 9, 9, 1, 1, 9, 1, 3, 7}, 4, 0, {4}},
      {kSobol, {3, 1, 3, 3, 7, 2, 1, 9, 1, 1}, 3, 2, {3}},
      {kSobol, {3, 1, 3, 3, 7, 2, 1, 9, 1}, 3, 0, {3}},
      {kSobol, {2, 1, 1, 7}, 2, 0, {2, 1, 3, 7, 2, 1, 0}},  // zeros beyond the built-in degree
      {kSobol, {3, 1, 2, 2, 1, 9, 1, 3}, 3, 0, {3, 1, 3, 3, 7, 2, 1, 9, 1, 3}},
      {kSobol, wide_sobol, 41, 2},
      {kSobol, {1 << 27, 1, 4, 0}, 1, 0},  // counts that would wrap in 32 bits
      {kSobol, {3, 1, 2, 1u << 31}, 3, 0, {3}},
      {kSobol, {2, 1, 3, 3, ~0u}, 2, 0, {2}},
      {kNiederr, {319}, 1, 0},
      {kNiederr, {200, 0}, 200, 0},
      {kNiederr, {3, 1, 1, 2, 3, 7}, 3, 0, {3}},
      {kNiederr, {2, 1, 1, 7}, 2, 0, {2}},
      {kNiederr, {2, 1, 2, 7, 7, 7}, 2, 0, {2}},
      {kNiederr, many_polynomials, 319, 1},
      {kNiederr, {many_polynomials.begin(), many_polynomials.end() - 1}, 1, 0},
  };
  for (const auto& [brng, seeds, dimension, chunks, same_points_as] : cases) {
    SCOPED_TRACE(testing::PrintToString(seeds));
    Stream stream(brng, seeds);
    EXPECT_EQ(stream.word(kDimension), dimension);
    EXPECT_EQ(__qlxGetNumChunks(stream), chunks);
    if (same_points_as.empty()) continue;
    EXPECT_EQ(stream.integers(999), Stream(brng, same_points_as).integers(999));
  }

  // With a polynomial for coordinate 0 as well, that can be the built-in coordinate 2.
  const Words built_in = Stream(kSobol, {3}).integers(3 * 99);
  const Words moved = Stream(kSobol, {1, 1, 11, 7, 2, 1, 1}).integers(99);
  for (int k = 0; k < 99; ++k) EXPECT_EQ(moved[k], built_in[3 * k + 2]);
}

// Generating, skipping and leapfrogging must each report the error. The generator is called
// through its table row so that its status can be compared.
void expect_unusable(Stream& stream) {
  u32 word;
  EXPECT_EQ(stream.row().iBRng(stream, 1, &word), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxSkipAheadStream(stream, 1), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxLeapfrogStream(stream, 0, QLX_QUASI_ONE_COORDINATE), QLX_BAD_ARGUMENT);
}

TEST(Quasi, StreamsWithoutTablesRefuseToWork) {
  // These seeds have all the words they announce, but values that do not go together or make no
  // table: polynomial 11 has degree 3, for instance, while its seeds bring initial numbers for
  // degree 2 only.
  const std::pair<i32, Words> bad_seeds[] = {
      {kSobol, {2, 1, 1, 512}},         {kSobol, {2, 1, 1, 1}},        {kSobol, {3, 1, 2, 1, 1, 1}},
      {kSobol, {2, 1, 3, 11, 2, 1, 1}}, {kSobol, {1, 1, 11, 0, 1, 1}}, {kNiederr, {2, 1, 1, 7, 1}}};
  for (const auto& [brng, seeds] : bad_seeds) {
    Stream stream;
    EXPECT_EQ(__qlxNewStreamEx(&stream.handle, brng, seeds.size(), seeds.data()), QLX_BAD_ARGUMENT);
    EXPECT_EQ(__qlxGetNumChunks(stream), 0u);
    expect_unusable(stream);
  }
  for (const auto& [brng, dimension] : {std::pair{kSobol, 41}, {kNiederr, 319}}) {
    const Words seeds = direction_seeds(dimension);
    Stream stripped(brng, seeds);
    // One dimension above the built-in tables, the stream keeps its tables in a chunk. Without the
    // chunk, work must end in an error.
    __qlxDeleteChunksById(stripped, brng == kSobol ? 13 : 10);
    expect_unusable(stripped);
    expect_clean_allocation_failures(QLX_NO_MEMORY, [&, brng = brng] {
      Stream stream;
      const QlxStatus status = __qlxNewStreamEx(&stream.handle, brng, seeds.size(), seeds.data());
      // A failed call may leave the handle null, and then there is no stream to question.
      if (status != QLX_OK && stream.handle) expect_unusable(stream);
      return status;
    });
  }
}

TEST(Quasi, TablesTooLargeForAnImageAreRefused) {
  // At 132 bytes each, these 16268815 coordinates take 2147483580 bytes, 67 short of 2^31 - 1, and
  // the 1344 bytes that precede the table in an image carry the total past it.
  Words seeds(3 + 0x7FFFFFFF / 132, 3);
  seeds[0] = seeds.size() - 3, seeds[1] = seeds[2] = 1;
  Stream stream;
  EXPECT_EQ(__qlxNewStreamEx(&stream.handle, kNiederr, seeds.size(), seeds.data()), QLX_NO_MEMORY);
}

QlxStatus choose(Stream& stream, u32 coordinate) {
  return __qlxLeapfrogStream(stream, coordinate, QLX_QUASI_ONE_COORDINATE);
}

TEST(Quasi, LeapfrogDeliversOneCoordinate) {
  for (const Stream& fresh : {Stream(kNiederr, {3}), Stream(kSobol, direction_seeds(3))}) {
    // Drawn from a copy, because each round below starts again from the untouched stream.
    const Words whole = Stream(fresh).integers(3 * 200);
    const auto expect_from = [&](Stream& stream, u32 point, u32 d) {
      const Words words = stream.integers(50);
      for (u32 i = 0; i < 50; ++i) ASSERT_EQ(words[i], whole[3 * (point - 1 + i) + d]);
    };
    for (u32 d = 0; d < 3; ++d) {
      Stream stream = fresh;
      stream.integers(4);  // which delivers coordinate 0 of point 2
      // Coordinate 0 of point 2 is already delivered and comes next from point 3, while
      // coordinates 1 and 2 of point 2 are still to come.
      const u32 first = d == 0 ? 3 : 2;
      // Coordinates run from 0 to 2. Neither this refusal nor choosing the same d twice may move
      // the stream, or the comparison below is off by a point.
      EXPECT_EQ(choose(stream, 3), QLX_NO_LEAPFROG);
      EXPECT_EQ(choose(stream, d), QLX_OK);
      EXPECT_EQ(choose(stream, d), QLX_OK);
      expect_from(stream, first, d);
      EXPECT_EQ(choose(stream, (d + 1) % 3), QLX_OK);      // which passes over a point
      EXPECT_EQ(__qlxSkipAheadStream(stream, 7), QLX_OK);  // and this over two more
      // Fifty points were read, one was lost to the change of coordinate, and the skip of 7
      // completes 7 / 3 = 2 more.
      expect_from(stream, first + 50 + 3, (d + 1) % 3);
    }
  }
}

// As random.md and rng.h say: a skip counts single coordinates, and after a leapfrog to one
// coordinate it passes the whole points that the coordinates complete, counted on from the skips
// before it.
TEST(Quasi, ASkipCountsCoordinates) {
  for (const i32 brng : {kSobol, kNiederr}) {
    const Words whole = Stream(brng, {3}).integers(3 * 20);
    for (u32 count = 0; count <= 7; ++count) {
      Stream stream(brng, {3});
      EXPECT_EQ(__qlxSkipAheadStream(stream, count), QLX_OK);
      EXPECT_EQ(stream.integers(9), Words(whole.begin() + count, whole.begin() + count + 9));
    }
    // The next point is 1 + total / 3. Two skips of 2 total 4 and complete one point, though
    // neither does so alone, so the remainder must be kept between calls.
    const struct {
      std::vector<u64> skips;
      u32 point;  // whose coordinate 1 comes next
    } cases[] = {{{1}, 1},    {{2}, 1}, {{3}, 2}, {{1, 1}, 1},   {{1, 1, 1}, 2},
                 {{2, 2}, 2}, {{5}, 2}, {{7}, 3}, {{2, 2, 2}, 3}};
    for (const auto& [skips, point] : cases) {
      Stream stream(brng, {3});
      EXPECT_EQ(choose(stream, 1), QLX_OK);
      for (const u64 count : skips) EXPECT_EQ(__qlxSkipAheadStream(stream, count), QLX_OK);
      const Words words = stream.integers(4);
      for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(words[i], whole[3 * (point - 1 + i) + 1]) << testing::PrintToString(skips);
    }
  }
}

TEST(Quasi, TheEndOfThePeriod) {
  // A refused skip leaves the stream at its start, and a refused request leaves r as it was: the
  // count of numbers, not of points, may not take the point index past 2^32 - 1.
  Stream stream(kSobol, {2});
  const Bytes fresh = stream.image();
  EXPECT_EQ(stream.row().InitStream(QLX_INIT_SKIP_AHEAD, stream, 0, nullptr), QLX_NO_SKIP_AHEAD);
  EXPECT_EQ(__qlxSkipAheadStream(stream, 2 * u64{0xFFFFFFFE}), QLX_NO_SKIP_AHEAD);
  EXPECT_EQ(stream.image(), fresh);
  // A fresh stream stands before point 1, so after 0xFFFFFF9B skipped points the next is
  // 0xFFFFFF9C.
  EXPECT_EQ(__qlxSkipAheadStream(stream, 2 * u64{0xFFFFFFFF - 100}), QLX_OK);
  EXPECT_EQ(stream.word(kPointIndex), 0xFFFFFFFF - 99);
  double r[100];
  std::fill(std::begin(r), std::end(r), -1.0);
  // The 100 numbers are only 50 points, but 0xFFFFFF9C + 100 is 2^32, so the request is refused.
  // The 99 numbers asked for below end at 0xFFFFFFFF and pass.
  EXPECT_EQ(__qlxdBRngSobol(stream, 100, r, 0, 1), QLX_PERIOD_ELAPSED);
  EXPECT_EQ(std::count(std::begin(r), std::end(r), -1.0), 100);
  Stream alone = stream;
  EXPECT_EQ(__qlxdBRngSobol(stream, 99, r, 0, 1), QLX_OK);

  // Neither a partly delivered last point nor another coordinate revives a spent stream.
  Stream partial(kSobol, {3});
  partial.integers(2);
  // With the two delivered before, 3 * 0xFFFFFFFE + 1 coordinates are now passed: the stream is
  // one coordinate into a point and holds the other two.
  EXPECT_EQ(__qlxSkipAheadStream(partial, 3 * u64{0xFFFFFFFD} + 2), QLX_OK);
  EXPECT_EQ(partial.word(kPendingCount), 2u);
  choose(alone, 1);
  // With one coordinate chosen, each number uses up a point, so 99 of them take the index from
  // 0xFFFFFF9C to 0xFFFFFFFF.
  alone.integers(99);
  for (Stream* spent : {&partial, &alone}) {
    const Bytes before = spent->image();
    EXPECT_EQ(spent->word(kPointIndex), 0xFFFFFFFF);
    EXPECT_EQ(choose(*spent, 0), QLX_NO_LEAPFROG);
    EXPECT_EQ(__qlxdBRngSobol(*spent, 1, r, 0, 1), QLX_PERIOD_ELAPSED);
    EXPECT_EQ(spent->image(), before);
  }
}

}  // namespace
}  // namespace zeb::test
