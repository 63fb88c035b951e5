// The two tables of generators. Rows are only ever appended, and without a lock.
#include "rng/registry.h"

#include <iterator>

static_assert(sizeof(BrngProperties) == 56, "the core library indexes the tables");

// The fields are filled by position, so the four functions must stand in the order in which
// BrngProperties declares them. Of the named arguments only G is used, pasted into the functions'
// names.
#define BUILT_IN_ROW(G, id, origin, needs, full_words, members, ...)                      \
  BrngProperties{__VA_ARGS__,  0, __qlxBRng##G##InitStream, __qlxsBRng##G, __qlxdBRng##G, \
                 __qlxiBRng##G},

namespace zeb::rng {
namespace {

constexpr BrngProperties kBuiltInRows[] = {ZEB_RNG_BUILT_IN_GENERATORS(BUILT_IN_ROW)};

constexpr const BrngProperties& built_in_row(i32 id) { return kBuiltInRows[row_of_id(id)]; }

i32 __RegBrngsNewCount = kBuiltInCount;

// A row that the caller registered has one member.
i32 member_count(i32 row) { return row < kBuiltInCount ? kBuiltInGenerators[row].members : 1; }

QlxStatus check(const BrngProperties& row) {
  if (row.StateSize < 0) return QLX_BAD_STATE_SIZE;
  if (row.WordBytes != 4 && row.WordBytes != 8 && row.WordBytes != 16) return QLX_BAD_WORD_BYTES;
  if (row.SeedCount < 1) return QLX_BAD_SEED_COUNT;
  if (row.BitCount < 1) return QLX_BAD_BIT_COUNT;
  if (!row.dBRng || !row.sBRng || !row.iBRng || !row.InitStream) return QLX_NULL_POINTER;
  // With less than a head, the subtraction in state_bytes() would wrap. The test comes last, so a
  // size of 8 together with a null function gives QLX_NULL_POINTER.
  if (row.StateSize < i32{sizeof(StreamState)}) return QLX_BAD_STATE_SIZE;
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

BrngProperties __RegBrngsNew[] = {ZEB_RNG_BUILT_IN_GENERATORS(BUILT_IN_ROW)};

// The older table has a row for each of the 273 = 3 · 7 · 13 members of WH.
#define TIMES_3(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__
#define TIMES_7(...) TIMES_3(__VA_ARGS__), TIMES_3(__VA_ARGS__), __VA_ARGS__
#define TIMES_13(...) TIMES_7(__VA_ARGS__), TIMES_3(__VA_ARGS__), TIMES_3(__VA_ARGS__)

// The initializers make 4 + 273 + 2 = 279 rows. Their order is fixed: registration() takes an
// older id outside WH as the row itself, and kind() maps rows other than the last two generators'
// to the same row number in the newer table.
BrngProperties __RegBrngs[] = {
    built_in_row(QLX_BRNG_MCG31M1),
    built_in_row(QLX_BRNG_R250),
    built_in_row(QLX_BRNG_MRG32K3A),
    built_in_row(QLX_BRNG_MCG59),
    TIMES_3(TIMES_7(TIMES_13(built_in_row(QLX_BRNG_WH)))),
    built_in_row(QLX_BRNG_SOBOL),
    built_in_row(QLX_BRNG_NIEDERR),
};

const BrngProperties* __qlxGetBrngBaseOffset(i32 brng, i32* row, i32* member) {
  // This only splits the id, so the outputs are set even if no such generator exists. For example,
  // 4194309 = (4 << 20) + 5 gives row 3, member 5 of the newer table.
  const Registration generator = registration(brng);
  *row = generator.row;
  *member = generator.member;
  return generator.table;
}

QlxStatus __qlxIsBrngValid(const BrngProperties* table, i32 row, i32 member) {
  if (row < 0 || member < 0) return QLX_BAD_GENERATOR;
  // The older table needs no upper bound on the member, because registration() derives it from the
  // range of WH ids. In the newer one, the row is tested before its members are counted.
  const bool exists = table == __RegBrngs ? row < std::ssize(__RegBrngs)
                                          : row < __RegBrngsNewCount && member < member_count(row);
  return exists ? QLX_OK : QLX_BAD_GENERATOR;
}

QlxStatus __qlxGetBrngProperties(i32 brng, BrngProperties* properties) {
  const Registration generator = registration(brng);
  if (!generator.exists()) return QLX_BAD_GENERATOR;
  *properties = generator.properties();
  return QLX_OK;
}

i32 __qlxRegisterBrng(const BrngProperties* properties) {
  if (const QlxStatus status = check(*properties)) return status;
  if (__RegBrngsNewCount == std::ssize(__RegBrngsNew)) return QLX_NO_MEMORY;
  __RegBrngsNew[__RegBrngsNewCount] = *properties;
  // The id names the row just filled, and raising the count is what makes it valid. If 20 rows
  // were in use, the result is 21 << 20 = 22020096.
  return id_of_row(__RegBrngsNewCount++);
}

i32 __qlxGetNumRegBrngs() { return __RegBrngsNewCount; }
