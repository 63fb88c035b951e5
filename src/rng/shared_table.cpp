// Reference-counted blocks of read-only data, found by a two-word key under a spin lock.
#include "rng/shared_table.h"

#include <x86intrin.h>

#include <algorithm>
#include <atomic>

#include "platform/memory.h"

namespace zeb::rng::shared_table {
namespace {

constexpr i32 kCapacity = 128;
constexpr i32 kCapacityForChunks = 127;  // the last entry can only be created explicitly

GlobRODataTableEntry GlobRODataTable[kCapacity];
// Entries 0 to entry_count - 1 are in use, without gaps and in no particular order. The count and
// the entries are guarded by lock_word.
i32 entry_count;
std::atomic<i32> lock_word;

bool is_key(const u64* key) { return key && (key[0] | key[1]) != 0; }

// The only way to the entries.
class LockedTable : NonCopyable {
 public:
  // The lock is not recursive: a thread that makes a second LockedTable while it holds one spins
  // forever.
  LockedTable() {
    for (i32 seen = 0; !lock_word.compare_exchange_weak(seen, 1, std::memory_order_acquire);) {
      // A failed exchange stores the value it found in `seen`. Left at 1, it would match a held
      // lock on the next try, and two threads would be inside.
      seen = 0;
    }
  }
  ~LockedTable() { lock_word.store(0, std::memory_order_release); }

  GlobRODataTableEntry* find(const u64* key) const {
    for (i32 i = 0; i < entry_count; ++i) {
      if (std::equal(key, key + 2, GlobRODataTable[i].key)) return &GlobRODataTable[i];
    }
    return nullptr;
  }

  // Null if `limit` entries are in use.
  GlobRODataTableEntry* append(const u64* key, void* data, u32 size, i32 limit) const {
    if (entry_count >= limit) return nullptr;
    // The creator counts as the first reference. The data is not copied, and the table frees it
    // when the last reference goes.
    GlobRODataTable[entry_count] = {{key[0], key[1]}, 1, size, data};
    return &GlobRODataTable[entry_count++];
  }

  bool drop_reference(const u64* key) const {
    GlobRODataTableEntry* entry = find(key);
    // The last entry moves into the gap: of five entries, removing entry 1 copies entry 4 there
    // and leaves four. Entry addresses therefore do not survive a removal.
    if (entry && --entry->references == 0) {
      deallocate(entry->data);
      *entry = GlobRODataTable[--entry_count];
    }
    return entry != nullptr;
  }
};

void add_reference(GlobRODataTableEntry& entry, StreamChunk& chunk) {
  ++entry.references;
  chunk.data = entry.data;
}

bool same_bytes(const GlobRODataTableEntry& entry, const StreamChunk& chunk) {
  const auto* bytes = static_cast<const u8*>(chunk.data);
  // The sizes are compared first, so that the byte comparison cannot run past the end of the
  // entry's data.
  return entry.size == chunk.size &&
         std::equal(bytes, bytes + chunk.size, static_cast<const u8*>(entry.data));
}

}  // namespace

void share(StreamChunk& chunk, Match match) {
  if (!is_key(chunk.key)) return;
  // One lock spans the search and the append; otherwise two threads could both miss the same key
  // and add it twice.
  const LockedTable table;
  GlobRODataTableEntry* entry = table.find(chunk.key);
  if (entry && (match == kSameKey || same_bytes(*entry, chunk))) {
    add_reference(*entry, chunk);
  } else if (entry || !table.append(chunk.key, chunk.data, chunk.size, kCapacityForChunks)) {
    // Reached when the key is known but the bytes differ, or when 127 entries are in use.
    chunk.key[0] = chunk.key[1] = 0;
  }
}

bool contains(const u64* key) { return is_key(key) && LockedTable().find(key); }

bool drop_reference(const u64* key) { return is_key(key) && LockedTable().drop_reference(key); }

}  // namespace zeb::rng::shared_table

using namespace zeb;
using namespace zeb::rng::shared_table;

QlxStatus __qlxGenerateNewGlobalRODataTableEntryId(u64* key, u64 value) {
  do {
    // The time stamp counter moves on between tries, so a retry gets another key. The key is not
    // reserved until an entry is made with it.
    key[0] = __rdtsc();
    key[1] = value;
  } while (contains(key));
  return QLX_OK;
}

QlxStatus __qlxCreateGlobRODataTableEntry(GlobRODataTableEntry** entry, const u64* key,
                                          void* data) {
  // The size is recorded as 0, so under kSameKeyAndBytes a chunk that has data does not match this
  // entry.
  GlobRODataTableEntry* made = LockedTable().append(key, data, 0, kCapacity);
  if (!made) return QLX_SHARED_TABLE_FULL;
  *entry = made;
  return QLX_OK;
}

QlxStatus __qlxFindGlobRODataTableEntry(GlobRODataTableEntry** entry, const u64* key) {
  // Finding an entry adds no reference to it.
  GlobRODataTableEntry* found = is_key(key) ? LockedTable().find(key) : nullptr;
  if (!found) return QLX_KEY_NOT_FOUND;
  *entry = found;
  return QLX_OK;
}

void __qlxRegisterGlobRODataReference(StreamChunk* chunk, const u64* key) {
  if (!key) return;
  const LockedTable table;
  // An unknown key leaves the chunk as it was, and the caller is not told.
  if (GlobRODataTableEntry* entry = table.find(key)) add_reference(*entry, *chunk);
}

void __qlxUnregisterGlobRODataReference(const u64* key) {
  if (key) LockedTable().drop_reference(key);
}
