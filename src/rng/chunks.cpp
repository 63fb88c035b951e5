// A stream's list of chunks. A chunk owns its data unless its key is in the shared table.
#include "rng/chunks.h"

#include <algorithm>
#include <cstring>

#include "rng/shared_table.h"

namespace zeb::rng {
namespace {

// Not yet on any list. Null if memory is short.
StreamChunk* new_chunk(u32 id, const u64* key, void* data, u32 size) {
  StreamChunk* chunk = allocate<StreamChunk>();
  if (chunk) *chunk = {id, size, data, nullptr, {key ? key[0] : 0, key ? key[1] : 0}};
  return chunk;
}

void push(StreamState* stream, StreamChunk* chunk) {
  // The old head becomes the new chunk's successor, so the newest chunk comes first and a search
  // by id meets it before older ones.
  chunk->next = std::exchange(stream->chunks, chunk);
}

// `link` is the pointer that leads to the chunk, either the stream's head or a predecessor's
// `next`. On return it already holds the successor.
void unlink_and_release(StreamChunk*& link) {
  StreamChunk* chunk = std::exchange(link, link->next);
  if (!shared_table::drop_reference(chunk->key)) deallocate(chunk->data);
  deallocate(chunk);
}

QlxStatus copy_chunk(StreamState* destination, const StreamChunk& source) {
  if (shared_table::contains(source.key)) {
    // The source's own reference keeps the entry alive meanwhile.
    return __qlxAddChunk(destination, source.id, source.key, source.data, source.size);
  }
  Scratch<u8> block = chunk_block(source.size);
  if (!block) return QLX_NO_MEMORY;
  // An empty chunk skips the copy, so its source pointer is not read.
  if (source.size > 0) copy_bytes(block.get(), source.data, source.size);
  return attach_chunk(destination, source.id, std::move(block), source.size, source.key);
}

}  // namespace

Scratch<u8> chunk_block(u32 size) {
  // Size 0 still asks for one byte, so a null block means only that the allocation failed.
  Scratch<u8> block(std::max(size, 1u));
  if (block) std::memset(block.get(), 0, size);
  return block;
}

const StreamChunk* find_chunk(const StreamState* stream, u32 id) {
  const StreamChunk* chunk = stream->chunks;
  while (chunk && chunk->id != id) chunk = chunk->next;
  return chunk;
}

void* add_zeroed_chunk(StreamState* stream, u32 id, u32 size) {
  Scratch<u8> block = chunk_block(size);
  // Taken before the move below, which leaves `block` null.
  void* data = block.get();
  return data && attach_chunk(stream, id, std::move(block), size) == QLX_OK ? data : nullptr;
}

QlxStatus attach_chunk(StreamState* stream, u32 id, Scratch<u8> block, u32 size, const u64* key) {
  StreamChunk* chunk = new_chunk(id, key, block.get(), size);
  if (!chunk) return QLX_NO_MEMORY;
  shared_table::share(*chunk, shared_table::kSameKeyAndBytes);
  // If the chunk still points at this block, it takes the block over. Otherwise `block` keeps it
  // and frees it on return, as it does after the early return above.
  if (chunk->data == block.get()) block.release();
  push(stream, chunk);
  return QLX_OK;
}

}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

QlxStatus __qlxAddChunk(StreamState* stream, u32 id, const u64* key, void* data, u32 size) {
  StreamChunk* chunk = new_chunk(id, key, data, size);
  // Nothing has been linked yet, so the stream is unchanged and `data` is still the caller's.
  if (!chunk) return QLX_NO_MEMORY;
  shared_table::share(*chunk, shared_table::kSameKey);
  push(stream, chunk);
  return QLX_OK;
}

void* __qlxSearchChunk(const StreamState* stream, u32 id) {
  const StreamChunk* chunk = find_chunk(stream, id);
  return chunk ? chunk->data : nullptr;
}

u32 __qlxGetNumChunks(const StreamState* stream) {
  u32 count = 0;
  for (const StreamChunk* chunk = stream->chunks; chunk; chunk = chunk->next) ++count;
  return count;
}

void __qlxDeleteChunksById(StreamState* stream, u32 id) {
  for (StreamChunk** link = &stream->chunks; *link;) {
    if ((*link)->id == id) {
      // No step forward here: `*link` is already the next chunk. With ids 5, 5, 7 and `id` 5,
      // `link` stays at the head for two removals, then moves past 7.
      unlink_and_release(*link);
    } else {
      link = &(*link)->next;
    }
  }
}

void __qlxDeleteChunks(StreamState* stream) {
  while (stream->chunks) unlink_and_release(stream->chunks);
}

QlxStatus __qlxCopyChunks(StreamState* destination, const StreamState* source) {
  // Each copy is pushed at the head, so chunks A, B, C arrive in the destination as C, B, A.
  for (const StreamChunk* chunk = source->chunks; chunk; chunk = chunk->next) {
    if (const QlxStatus status = copy_chunk(destination, *chunk)) {
      // A failure empties the destination's whole list, including chunks it held before the call.
      __qlxDeleteChunks(destination);
      return status;
    }
  }
  return QLX_OK;
}
