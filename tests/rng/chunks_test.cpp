// A stream's chunks, and the table through which they are shared.
#include <array>
#include <thread>

#include "support/streams.h"
#include "zeb/core.h"

namespace zeb::test {
namespace {

using Key = std::array<u64, 2>;

void* block() { return std::memset(zeb_serv_allocate(8, 128), 0, 8); }

// Returns 0 for a key that is not in the table, so a released entry and one never made look alike.
u32 references(const u64* key) {
  GlobRODataTableEntry* entry = nullptr;
  return __qlxFindGlobRODataTableEntry(&entry, key) == QLX_OK ? entry->references : 0;
}

Words ids(const Stream& stream) {
  Words all;
  for (const StreamChunk* c = stream.handle->chunks; c; c = c->next) all.push_back(c->id);
  return all;
}

// The count of live blocks is taken when the fixture is constructed and compared after the test
// body, when its local streams are gone. Data handed to a chunk must therefore have been freed by
// then.
class Chunks : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(zeb_core_live_blocks(), blocks_); }

 private:
  i64 blocks_ = zeb_core_live_blocks();
};

TEST_F(Chunks, TheNewestComesFirstAndCopiesAreReversed) {
  Stream stream(QLX_BRNG_MCG31M1);
  EXPECT_EQ(__qlxSearchChunk(stream, 50), nullptr);
  void* newest = nullptr;
  for (const u32 id : {50, 20, 30, 50}) __qlxAddChunk(stream, id, nullptr, newest = block(), 8);
  EXPECT_EQ(__qlxSearchChunk(stream, 50), newest);
  EXPECT_EQ(__qlxGetNumChunks(stream), 4u);

  // The stream lists 50, 30, 20, 50, newest first, and the copy lists them the other way round.
  // Without a key, the copy gets data of its own.
  const Stream copy = stream;
  EXPECT_EQ(ids(copy), (Words{50, 20, 30, 50}));
  EXPECT_NE(__qlxSearchChunk(copy, 20), __qlxSearchChunk(stream, 20));
  // An id that no chunk has changes nothing, while the next call removes both chunks with id 50.
  __qlxDeleteChunksById(stream, 40);
  __qlxDeleteChunksById(stream, 50);
  EXPECT_EQ(ids(stream), (Words{30, 20}));
}

TEST_F(Chunks, AKnownKeySharesTheFirstData) {
  Key key;
  EXPECT_EQ(__qlxGenerateNewGlobalRODataTableEntryId(key.data(), 77), QLX_OK);
  EXPECT_EQ(key[1], 77u);
  Stream first(QLX_BRNG_MCG31M1), second = first;
  void* data = block();
  // This lives on the stack: as the key is already known, the second chunk must take the first
  // one's data and neither keep nor free this.
  u64 own = 5;
  __qlxAddChunk(first, 20, key.data(), data, 8);
  __qlxAddChunk(second, 20, key.data(), &own, 8);
  // The temporary copy shares the data too, but gives its reference back when destroyed, so the
  // count below is 2.
  EXPECT_EQ(__qlxSearchChunk(Stream(second), 20), data);
  EXPECT_EQ(references(key.data()), 2u);

  StreamChunk outside = {};
  // A third reference, held by no stream, keeps the data alive while both streams drop theirs.
  __qlxRegisterGlobRODataReference(&outside, key.data());
  __qlxDeleteChunks(first);
  __qlxDeleteChunks(second);
  EXPECT_EQ(outside.data, data);
  EXPECT_EQ(references(key.data()), 1u);
  __qlxUnregisterGlobRODataReference(key.data());
  // Once the last reference is gone, another release of the same key must do no harm.
  __qlxUnregisterGlobRODataReference(key.data());
  EXPECT_EQ(references(key.data()), 0u);
}

TEST_F(Chunks, AFullTableMakesChunksPrivate) {
  Stream stream(QLX_BRNG_MCG31M1);
  for (u32 i = 1; i <= 128; ++i) __qlxAddChunk(stream, 100 + i, Key{i, 1}.data(), block(), 8);
  EXPECT_EQ(__qlxGetNumChunks(stream), 128u);
  // The 128th chunk finds no room and has its key cleared, while the 127th is still shared.
  EXPECT_EQ(stream.handle->chunks->key[0], 0u);
  EXPECT_EQ(references(Key{127, 1}.data()), 1u);

  GlobRODataTableEntry* entry;
  const Key zero = {};
  EXPECT_EQ(__qlxCreateGlobRODataTableEntry(&entry, zero.data(), nullptr), QLX_OK);
  EXPECT_EQ(__qlxCreateGlobRODataTableEntry(&entry, zero.data(), nullptr), QLX_SHARED_TABLE_FULL);
  // A key of two zeros stands for no key, so it is not found even right after an entry was created
  // with it.
  EXPECT_EQ(__qlxFindGlobRODataTableEntry(&entry, zero.data()), QLX_KEY_NOT_FOUND);
  EXPECT_EQ(__qlxFindGlobRODataTableEntry(&entry, nullptr), QLX_KEY_NOT_FOUND);
  __qlxUnregisterGlobRODataReference(zero.data());

  __qlxDeleteChunksById(stream, 105);  // the last entry moves into the gap
  EXPECT_EQ(references(Key{5, 1}.data()), 0u);
  EXPECT_EQ(references(Key{127, 1}.data()), 1u);
}

TEST_F(Chunks, ThreadsShareTheTable) {
  const Stream source(QLX_BRNG_SOBOL, direction_seeds(2));
  const Words expected = Stream(source).integers(8);
  // The stream behind this image is destroyed at the end of the statement, so the threads load
  // from the bytes alone.
  const Bytes orphan = Stream(QLX_BRNG_SOBOL, direction_seeds(2)).image();
  const auto work = [&] {
    for (int i = 0; i < 1000; ++i) {
      Stream copy = source, loaded;
      ASSERT_EQ(__qlxLoadStreamM(&loaded.handle, orphan.data()), QLX_OK);
      ASSERT_EQ(copy.integers(8), expected);
      ASSERT_EQ(loaded.integers(8), expected);
    }
  };
  { const std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)}; }
  // The threads were joined at the end of the block above, so only the source's own reference may
  // remain.
  EXPECT_EQ(references(source.handle->chunks->next->key), 1u);
}

}  // namespace
}  // namespace zeb::test
