// Ids, registration, and making and copying streams.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "support/allocations.h"
#include "support/stated_figures.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

// An id names a row and a member of it. The newer ids hold row + 1 from bit 20 up and the member
// below, so 0x7FF00000 splits into 2047 - 1 = row 2046, member 0. The older ids are small numbers
// that index a table of their own, where 4 to 276 are the members of one set: 276 is row 4, member
// 272.
TEST(Registry, WhichIdsExist) {
  const struct {
    i32 brng;
    const BrngProperties* table;
    i32 row, member;
    bool exists;
  } cases[] = {
      {QLX_BRNG_WH + 272, __RegBrngsNew, 4, 272, true},
      {QLX_BRNG_WH + 273, __RegBrngsNew, 4, 273, false},
      {QLX_BRNG_MT2203 + 6023, __RegBrngsNew, 8, 6023, true},
      {QLX_BRNG_MT2203 + 6024, __RegBrngsNew, 8, 6024, false},
      {QLX_BRNG_MCG59 + 1, __RegBrngsNew, 3, 1, false},
      {0x7FF00000, __RegBrngsNew, 2046, 0, false},
      {3, __RegBrngs, 3, 0, true},
      {276, __RegBrngs, 4, 272, true},
      {278, __RegBrngs, 278, 0, true},
      {279, __RegBrngs, 279, 0, false},
      {-1, __RegBrngs, -1, 0, false},
  };
  // Splitting an id does not check it: the table, row and member are compared for the ids that do
  // not exist too, down to row -1 of the older table for id -1.
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.brng);
    i32 row, member;
    EXPECT_EQ(__qlxGetBrngBaseOffset(expected.brng, &row, &member), expected.table);
    EXPECT_EQ(std::pair(row, member), std::pair(expected.row, expected.member));
    const QlxStatus status = expected.exists ? QLX_OK : QLX_BAD_GENERATOR;
    BrngProperties properties;
    EXPECT_EQ(__qlxGetBrngProperties(expected.brng, &properties), status);
    Stream stream;
    EXPECT_EQ(__qlxNewStreamEx(&stream.handle, expected.brng, 0, nullptr), status);
    // A stream keeps the id it was made with, so one made with the older id 276 reports 276 and
    // not the newer id of the same member. Without a handle the id must be one that does not
    // exist.
    EXPECT_TRUE(stream.handle ? __qlxGetStreamStateBrng(stream) == u32(expected.brng)
                              : !expected.exists);
  }
  // The abstract generators have rows in the table, yet a stream of one cannot be made through
  // this call.
  StreamState* none = nullptr;
  EXPECT_EQ(__qlxNewStreamEx(&none, QLX_BRNG_DABSTRACT, 0, nullptr), QLX_BAD_GENERATOR);
  EXPECT_EQ(__qlxIsBrngValid(__RegBrngsNew, -1, 0), QLX_BAD_GENERATOR);
  EXPECT_EQ(__qlxIsBrngValid(__RegBrngsNew, 4, -1), QLX_BAD_GENERATOR);
}

// The rows that the core library reads: each built-in generator's sizes and its own exports.
TEST(Registry, TheBuiltInRows) {
// Pastes a generator's name into its four exports, in the order in which the row holds them from
// InitStream on.
#define ROUTINES(G) __qlxBRng##G##InitStream, __qlxsBRng##G, __qlxdBRng##G, __qlxiBRng##G
  const struct {
    i32 brng;
    BrngProperties row;
  } rows[] = {
      {QLX_BRNG_MCG31M1, {24, 1, 0, 4, 31, 0, ROUTINES(MCG31M1)}},
      {QLX_BRNG_R250, {1024, 252, 1, 4, 32, 0, ROUTINES(R250)}},
      {QLX_BRNG_MRG32K3A, {40, 6, 1, 4, 32, 0, ROUTINES(MRG32K3A)}},
      {QLX_BRNG_MCG59, {32, 1, 0, 8, 59, 0, ROUTINES(MCG59)}},
      {QLX_BRNG_WH, {48, 4, 1, 16, 24, 0, ROUTINES(WH)}},
      {QLX_BRNG_SOBOL, {11712, 2604, 0, 4, 32, 0, ROUTINES(Sobol)}},
      {QLX_BRNG_NIEDERR, {84288, 10498, 0, 4, 32, 0, ROUTINES(Niederr)}},
      {QLX_BRNG_MT19937, {2520, 625, 1, 4, 32, 0, ROUTINES(MT19937)}},
      {QLX_BRNG_MT2203, {312, 70, 1, 4, 32, 0, ROUTINES(MT2203)}},
      {QLX_BRNG_IABSTRACT, {48, 0, 1, 4, 32, 0, ROUTINES(iAbstract)}},
      {QLX_BRNG_DABSTRACT, {64, 0, 1, 4, 32, 0, ROUTINES(dAbstract)}},
      {QLX_BRNG_SABSTRACT, {56, 0, 1, 4, 32, 0, ROUTINES(sAbstract)}},
      {QLX_BRNG_SFMT19937, {2536, 625, 1, 4, 32, 0, ROUTINES(SFMT19937)}},
      {QLX_BRNG_TRNG, {24, 1, 1, 4, 32, 0, ROUTINES(TRNG)}},
      {QLX_BRNG_ARS5, {72, 8, 1, 4, 32, 0, ROUTINES(ARS5)}},
      {QLX_BRNG_PHILOX4X32X10, {64, 8, 1, 4, 32, 0, ROUTINES(PHILOX4X32X10)}},
  };
#undef ROUTINES
  for (i32 row = 0; row < std::ssize(kBuiltInGenerators); ++row) {
    const BuiltInGenerator& generator = kBuiltInGenerators[row];
    for (const auto* expected : entries_for(generator, rows, "the rows")) {
      EXPECT_EQ(expected->brng, (row + 1) << 20) << generator.name;
      const BrngProperties& found = __RegBrngsNew[row];
      // The comparison is split at InitStream: the numbers before it must match on each platform,
      // the addresses from it on only where an export has a single address.
      EXPECT_EQ(std::memcmp(&found, &expected->row, offsetof(BrngProperties, InitStream)), 0)
          << generator.name;
#ifndef _WIN32  // a program linked to the DLL takes an export's address at its import stub
      EXPECT_EQ(std::memcmp(&found.InitStream, &expected->row.InitStream,
                            sizeof found - offsetof(BrngProperties, InitStream)),
                0)
          << generator.name << "'s routines";
#endif
    }
  }
}

// The guide's table of generators has a row of each built-in generator but the abstract ones, by
// the name of its id, and gives a set's members.
TEST(Registry, TheGuidesTableOfGeneratorsFollowsTheList) {
  constexpr char kPage[] = "docs/random.md";
  constexpr char kHead[] =
      "| `QLX_BRNG_` | Sequence | Period | Seed words | Leapfrog | Skip-ahead |";
  std::map<std::string, std::string> first_cells;
  for (const std::vector<std::string>& row : table_on_page(kPage, kHead)) {
    // One cell may name several generators. Each name keeps the whole cell, and emplace fails for
    // a name that an earlier row or the same cell already gave.
    for (const std::string& name : code_spans(row[0])) {
      EXPECT_TRUE(std::ranges::count(kBuiltInGenerators, name, &BuiltInGenerator::id_name))
          << kPage << "'s table of generators has a row of " << name
          << ", which rng/built_in.h does not list";
      EXPECT_TRUE(first_cells.emplace(name, row[0]).second) << kPage << " has two rows of " << name;
    }
  }
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    const std::string name(generator.id_name);
    const auto row = first_cells.find(name);
    if (generator.origin == rng::Origin::kCaller) {
      EXPECT_TRUE(row == first_cells.end())
          << kPage << " gives the abstract " << name << " a row in its table of generators";
    } else if (row == first_cells.end()) {
      ADD_FAILURE() << kPage << "'s table of generators has no row of " << name
                    << ", which rng/built_in.h lists";
    } else {
      // A set of 273 members must read "+ 0…272" after its name, and a generator with one member
      // must have the name alone.
      const bool set = generator.members > 1;
      const std::string named =
          "`" + name + "`" + (set ? " + 0…" + std::to_string(generator.members - 1) : "");
      const std::string& cell = row->second;
      const size_t at = cell.find(named), end = at + named.size();
      // The text has to end the cell or be followed by a comma. A name with a range behind it
      // therefore fails for a single generator, and 0…272 is not found in a longer number such as
      // 0…2720.
      EXPECT_TRUE(at != std::string::npos && (end == cell.size() || cell[end] == ','))
          << kPage << "'s table of generators names " << name << " in \"" << cell
          << "\", where rng/built_in.h gives it " << generator.members << " members: " << named;
    }
  }
}

TEST(Registry, TheOlderTableRepeatsTheFirstRows) {
  for (int id = 0; id < 279; ++id) {
    // Ids 0 to 3 are rows 0 to 3, ids 4 to 276 repeat row 4 for each of its 273 members, and 277
    // and 278 are rows 5 and 6.
    const int row = id < 4 ? id : id < 277 ? 4 : id - 272;
    EXPECT_EQ(std::memcmp(&__RegBrngs[id], &__RegBrngsNew[row], sizeof(BrngProperties)), 0) << id;
  }
}

// One test, because rows cannot be taken back.
TEST(Registry, RegistersUntilTheTableIsFull) {
  const BrngProperties good = __RegBrngsNew[0];
  const auto with = [&](auto change) {
    BrngProperties row = good;
    change(row);
    return __qlxRegisterBrng(&row);
  };
  // All but the last of these rows break two rules, and the status tells which is checked first: a
  // negative state size, the word bytes, the seed count, the bit count, the null routines, and
  // only then a state size that is too small.
  EXPECT_EQ(with([](auto& row) { row.StateSize = -1, row.WordBytes = 0; }), QLX_BAD_STATE_SIZE);
  EXPECT_EQ(with([](auto& row) { row.WordBytes = 12, row.SeedCount = 0; }), QLX_BAD_WORD_BYTES);
  EXPECT_EQ(with([](auto& row) { row.SeedCount = row.BitCount = 0; }), QLX_BAD_SEED_COUNT);
  EXPECT_EQ(with([](auto& row) { row.BitCount = 0, row.iBRng = nullptr; }), QLX_BAD_BIT_COUNT);
  EXPECT_EQ(with([](auto& row) { row.sBRng = nullptr, row.StateSize = 0; }), QLX_NULL_POINTER);
  EXPECT_EQ(with([](auto& row) { row.StateSize = 15; }), QLX_BAD_STATE_SIZE);
  const i32 built_in = std::ssize(kBuiltInGenerators), first_free = rng::id_of_row(built_in);
  // None of the refused rows may have taken a place in the table.
  EXPECT_EQ(__qlxGetNumRegBrngs(), built_in) << "rows, beside the list of rng/built_in.h";
  BrngProperties found;
  EXPECT_EQ(__qlxGetBrngProperties(first_free, &found), QLX_BAD_GENERATOR)
      << std::hex << first_free << ", the id after the last built-in generator's";

  // Registering returns the new row's id, so the last one is 512 << 20. The assertion stops at the
  // first failure, since later ids would be off as well.
  for (i32 row = built_in; row < 512; ++row) ASSERT_EQ(__qlxRegisterBrng(&good), (row + 1) << 20);
  EXPECT_EQ(__qlxRegisterBrng(&good), QLX_NO_MEMORY);
  EXPECT_EQ(__qlxGetNumRegBrngs(), 512);
  EXPECT_EQ(__qlxGetBrngProperties(first_free + 1, &found), QLX_BAD_GENERATOR)
      << "the second member of a row that the caller registered";

  // The image carries an id that exists only by registration, and loading must find its row. That
  // row is a copy of MCG31M1's, so equal seeds give equal numbers. The temporary image lives until
  // the call returns.
  Stream loaded;
  EXPECT_EQ(__qlxLoadStreamM(&loaded.handle, Stream(512 << 20, {5}).image().data()), QLX_OK);
  EXPECT_EQ(loaded.integers(40), Stream(QLX_BRNG_MCG31M1, {5}).integers(40));
}

TEST(Streams, CopiesContinueAndOutliveTheirSource) {
  // Counted before the streams exist and again after the loop has destroyed them, so a block that
  // a copy or a deletion leaves behind shows up.
  const i64 blocks = zeb_core_live_blocks();
  for (Stream& source : reproducible_streams()) {
    // Seven numbers first, so that the copies start inside the sequence and, for some generators,
    // inside a buffer.
    source.integers(7);
    Stream copy = source, overwritten(source.handle->brng, direction_seeds(2));
    EXPECT_EQ(__qlxCopyStreamState(overwritten, source), QLX_OK);
    // Copying a state onto itself must succeed and change nothing; the numbers drawn next would
    // show a change.
    EXPECT_EQ(__qlxCopyStreamState(source, source), QLX_OK);
    const Words expected = source.integers(1000);
    // The source goes before the copies draw, so they cannot depend on memory that it alone owned.
    // Deletion clears the handle, which makes the second call a deletion of null.
    EXPECT_EQ(__qlxDeleteStream(&source.handle), QLX_OK);
    EXPECT_EQ(source.handle, nullptr);
    EXPECT_EQ(__qlxDeleteStream(&source.handle), QLX_OK) << "deleting a stream twice";
    EXPECT_EQ(copy.integers(1000), expected);
    EXPECT_EQ(overwritten.integers(1000), expected);
  }
  EXPECT_EQ(zeb_core_live_blocks(), blocks);
}

// An older and a newer id of one member count as the same generator. Members of WH do not mix,
// while those of MT2203 do, because their state holds the member's own twist and masks.
TEST(Streams, StateIsCopiedOnlyWithinAGenerator) {
  const struct {
    i32 to, from;
    bool allowed;
  } cases[] = {
      {QLX_BRNG_MCG31M1, QLX_BRNG_R250, false},      {QLX_BRNG_WH + 1, QLX_BRNG_WH + 2, false},
      {QLX_BRNG_WH + 1, QLX_LEGACY_WH + 1, true},    {QLX_LEGACY_SOBOL, QLX_BRNG_SOBOL, true},
      {QLX_LEGACY_SOBOL, QLX_LEGACY_NIEDERR, false}, {QLX_BRNG_MT2203, QLX_BRNG_MT2203 + 9, true}};
  for (const auto& [to, from, allowed] : cases) {
    Stream destination(to, {2}), source(from, {3}), unchanged = destination;
    EXPECT_EQ(__qlxCopyStreamState(destination, source), allowed ? QLX_OK : QLX_BAD_GENERATOR);
    EXPECT_EQ(destination.handle->brng, u32(to));
    // After an allowed copy the destination keeps its id but draws the source's numbers; after a
    // refused one it goes on as the copy taken beforehand does.
    EXPECT_EQ(destination.integers(9), (allowed ? source : unchanged).integers(9));
  }
}

TEST(Streams, FailedCopiesLeakNothingAndSpareSharedData) {
  Stream source(QLX_BRNG_SOBOL, direction_seeds(41));
  // Drawn from a copy, so the source stays at its start and can be held to the same 999 numbers
  // after the failures.
  const Words expected = Stream(source).integers(999);
  expect_clean_allocation_failures(QLX_NO_MEMORY, [&] {
    Stream copy;
    const QlxStatus status = __qlxCopyStream(&copy.handle, source);
    // A failed copy may leave a null handle or one without chunks, and the destructor of the
    // wrapper has to cope with either.
    EXPECT_TRUE(status == QLX_OK || !copy.handle || __qlxGetNumChunks(copy) == 0);
    return status;
  });
  EXPECT_EQ(source.integers(999), expected);
}

}  // namespace
}  // namespace zeb::test
