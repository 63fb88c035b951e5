// What a distribution keeps on a stream between calls.
#pragma once

#include "rng/chunks.h"

namespace zeb::rng {

// The stream's block with that id, newly made if there is none. Null if memory is short. A set-up
// has zeros for a key when it is new, and also when its stream has been loaded.
template <class Block>
Block* cached_block(StreamState* stream, ChunkId id) {
  if (const StreamChunk* chunk = find_chunk(stream, id)) return static_cast<Block*>(chunk->data);
  Block* block = static_cast<Block*>(add_zeroed_chunk(stream, id, sizeof(Block)));
  if (block) *block = Block{};
  return block;
}

}  // namespace zeb::rng
