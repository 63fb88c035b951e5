// The two tables of generators. Rows are only ever appended, and without a lock.
#include "rng/registry.h"

#include <iterator>

static_assert(sizeof(BrngProperties) == 56, "the core library indexes the tables");

#define ROUTINES(name) \
  0, __qlxBRng##name##InitStream, __qlxsBRng##name, __qlxdBRng##name, __qlxiBRng##name

namespace zeb::rng {
namespace {

// StateSize, SeedCount, CanBeZero, WordBytes, BitCount
constexpr BrngProperties kMcg31m1 = {24, 1, 0, 4, 31, ROUTINES(MCG31M1)};
constexpr BrngProperties kR250 = {1024, 252, 1, 4, 32, ROUTINES(R250)};
constexpr BrngProperties kMrg32k3a = {40, 6, 1, 4, 32, ROUTINES(MRG32K3A)};
constexpr BrngProperties kMcg59 = {32, 1, 0, 8, 59, ROUTINES(MCG59)};
constexpr BrngProperties kWh = {48, 4, 1, 16, 24, ROUTINES(WH)};
constexpr BrngProperties kSobol = {11712, 2604, 0, 4, 32, ROUTINES(Sobol)};
constexpr BrngProperties kNiederr = {84288, 10498, 0, 4, 32, ROUTINES(Niederr)};

i32 __RegBrngsNewCount = row_of_id(QLX_BRNG_PHILOX4X32X10) + 1;

i32 member_count(i32 row) {
  if (row == row_of_id(QLX_BRNG_WH)) return QLX_WH_MEMBERS;
  if (row == row_of_id(QLX_BRNG_MT2203)) return QLX_MT2203_MEMBERS;
  return 1;
}

QlxStatus check(const BrngProperties& row) {
  if (row.StateSize < 0) return QLX_BAD_STATE_SIZE;
  if (row.WordBytes != 4 && row.WordBytes != 8 && row.WordBytes != 16) return QLX_BAD_WORD_BYTES;
  if (row.SeedCount < 1) return QLX_BAD_SEED_COUNT;
  if (row.BitCount < 1) return QLX_BAD_BIT_COUNT;
  if (!row.dBRng || !row.sBRng || !row.iBRng || !row.InitStream) return QLX_NULL_POINTER;
  if (row.StateSize < i32{sizeof(StreamState)}) return QLX_BAD_STATE_SIZE;
  return QLX_OK;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

BrngProperties __RegBrngsNew[] = {
    kMcg31m1,
    kR250,
    kMrg32k3a,
    kMcg59,
    kWh,
    kSobol,
    kNiederr,
    {2520, 625, 1, 4, 32, ROUTINES(MT19937)},
    {312, 70, 1, 4, 32, ROUTINES(MT2203)},
    {48, 0, 1, 4, 32, ROUTINES(iAbstract)},
    {64, 0, 1, 4, 32, ROUTINES(dAbstract)},
    {56, 0, 1, 4, 32, ROUTINES(sAbstract)},
    {2536, 625, 1, 4, 32, ROUTINES(SFMT19937)},
    {24, 1, 1, 4, 32, ROUTINES(TRNG)},
    {72, 8, 1, 4, 32, ROUTINES(ARS5)},
    {64, 8, 1, 4, 32, ROUTINES(PHILOX4X32X10)},
};

// The older table has a row for each of the 273 = 3 · 7 · 13 members of WH.
#define TIMES_3(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__
#define TIMES_7(...) TIMES_3(__VA_ARGS__), TIMES_3(__VA_ARGS__), __VA_ARGS__
#define TIMES_13(...) TIMES_7(__VA_ARGS__), TIMES_3(__VA_ARGS__), TIMES_3(__VA_ARGS__)

BrngProperties __RegBrngs[] = {
    kMcg31m1, kR250, kMrg32k3a, kMcg59, TIMES_3(TIMES_7(TIMES_13(kWh))), kSobol, kNiederr,
};

const BrngProperties* __qlxGetBrngBaseOffset(i32 brng, i32* row, i32* member) {
  const Registration generator = registration(brng);
  *row = generator.row;
  *member = generator.member;
  return generator.table;
}

QlxStatus __qlxIsBrngValid(const BrngProperties* table, i32 row, i32 member) {
  if (row < 0 || member < 0) return QLX_BAD_GENERATOR;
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
  return id_of_row(__RegBrngsNewCount++);
}

i32 __qlxGetNumRegBrngs() { return __RegBrngsNewCount; }
