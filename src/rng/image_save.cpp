// Writing a stream's image to a file or to memory.
#include <algorithm>
#include <limits>

#include "rng/image.h"
#include "rng/registry.h"

namespace zeb::rng {
namespace {

// The header counts the chunks in 16 bits, and the image's size is reported as an i32.
bool can_be_saved(const StreamState* stream) {
  // Both save functions ask this before the first byte goes out, so a stream that is refused opens
  // no file and leaves no partial image.
  return __qlxGetNumChunks(stream) <= std::numeric_limits<u16>::max() && image_has_room(stream);
}

// write(bytes, count) tells whether it succeeded.
template <class Write>
QlxStatus write_image(const StreamState* stream, Write write) {
  SavedStreamHeader header;
  header.state_bytes = registration(stream).state_bytes();
  header.chunk_count = __qlxGetNumChunks(stream);
  header.brng = stream->brng;
  // The chain stops at the first failed write. The head is skipped, since its pointer to the
  // chunks means nothing outside this process; its brng travels in the header.
  bool written = write(&header, sizeof header) && write(stream + 1, header.state_bytes);
  for (const StreamChunk* chunk = stream->chunks; chunk && written; chunk = chunk->next) {
    written = write(&chunk->id, sizeof chunk->id) && write(chunk->key, sizeof chunk->key) &&
              write(&chunk->size, sizeof chunk->size) && write(chunk->data, chunk->size);
  }
  return written ? QLX_OK : QLX_WRITE_FAILED;
}

}  // namespace

i64 image_size(const StreamState* stream) {
  i64 size = sizeof(SavedStreamHeader) + registration(stream).state_bytes();
  for (const StreamChunk* chunk = stream->chunks; chunk; chunk = chunk->next) {
    size += ChunkRecord::kStoredSize + chunk->size;
  }
  return size;
}

bool image_has_room(const StreamState* stream, u64 added) {
  // The sum is taken in 64 bits, beyond the limit it is compared with: an image of 2147483000
  // bytes has room for 647 more, but not for 648.
  return u64(image_size(stream)) + added <= u64(std::numeric_limits<i32>::max());
}

}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

i32 __qlxGetStreamSize(const StreamState* stream) {
  return image_has_room(stream) ? static_cast<i32>(image_size(stream)) : QLX_WRITE_FAILED;
}

QlxStatus __qlxSaveStreamF(const StreamState* stream, const char* name, i32 length) {
  if (!can_be_saved(stream)) return QLX_WRITE_FAILED;
  return with_file(name, length, "wb", [&](std::FILE* file) {
    return write_image(stream, [&](const void* bytes, size_t count) {
      // fwrite returns 0 for an item of no bytes, which would read as a failure, so an empty state
      // or chunk skips the call.
      return count == 0 || std::fwrite(bytes, count, 1, file) == 1;
    });
  });
}

QlxStatus __qlxSaveStreamM(const StreamState* stream, u8* image) {
  if (!can_be_saved(stream)) return QLX_WRITE_FAILED;
  return write_image(stream, [&](const void* bytes, size_t count) {
    // copy_n returns the end of its output, and the capture by reference carries that position to
    // the next call. Nothing bounds it: the caller's buffer must hold image_size() bytes.
    image = std::copy_n(static_cast<const u8*>(bytes), count, image);
    return true;
  });
}
