// A stream as bytes: a header, the generator's state verbatim, then a record and the data of each
// chunk. All numbers are little-endian.
#pragma once

#include <cstdio>

#include "platform/memory.h"
#include "zeb/rng.h"

namespace zeb::rng {

inline constexpr u8 kImageVersion = 2;

struct SavedStreamHeader {
  u8 version = kImageVersion;
  u8 reserved1[3] = {};
  char signature[3] = {'R', 'N', 'G'};
  u8 reserved2 = 0;
  u16 header_size = 24;
  u16 reserved3 = 0;
  u32 state_bytes = 0;
  u16 chunk_count = 0;
  u16 reserved4 = 0;
  u32 brng = 0;
};
static_assert(sizeof(SavedStreamHeader) == 24);

// Stored without padding. Version 0 has no key.
struct ChunkRecord {
  static constexpr i64 kStoredSize = 24;
  u32 id;
  u64 key[2];
  u32 size;
};

// The size of the image of a stream, chunks included.
i64 image_size(const StreamState* stream);

// Whether the image of a stream, with `added` bytes more, still has a size that an i32 can report.
// No image is larger: sizes are reported as i32.
bool image_has_room(const StreamState* stream, u64 added = 0);

// Opens the file with a name as the exports take it, runs work(file) and closes it again.
template <class Work>
QlxStatus with_file(const char* name, i32 length, const char* mode, Work work) {
  Scratch<char> terminated;
  if (length >= 0) {
    terminated = Scratch<char>(i64{length} + 1);
    if (!terminated) return QLX_NO_MEMORY;
    copy_bytes(terminated.get(), name, length);
    terminated[length] = '\0';
    name = terminated.get();
  }
  std::FILE* file = std::fopen(name, mode);
  if (!file) return QLX_OPEN_FAILED;
  const QlxStatus status = work(file);
  return std::fclose(file) != 0 ? QLX_CLOSE_FAILED : status;
}

}  // namespace zeb::rng
