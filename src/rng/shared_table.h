// The process-wide table of read-only data that streams share. Each call is one locked section.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng::shared_table {

// When an entry may stand in for a chunk's own data. A key that comes from an image proves nothing.
enum Match { kSameKey, kSameKeyAndBytes };

// Points a chunk that has a key at the matching entry's data, or hands its data to a new entry.
// Where neither can be done, the chunk loses its key and so becomes private.
void share(StreamChunk& chunk, Match match);

bool contains(const u64* key);

// False if the key is zero or unknown.
bool drop_reference(const u64* key);

}  // namespace zeb::rng::shared_table
