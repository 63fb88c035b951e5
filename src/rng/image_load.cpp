// Making a stream from an image in a file or in memory. Nothing in an image is trusted.
#include <cstring>
#include <limits>

#include "rng/chunks.h"
#include "rng/image.h"
#include "rng/image_checks.h"
#include "rng/stream.h"

namespace zeb::rng {
namespace {

// A file, or memory without a known end.
class ImageSource {
 public:
  explicit ImageSource(const u8* memory) : memory_(memory) {}

  // Measures the file by seeking to its end and back. Where that fails, bytes_left_ keeps its
  // maximum, might_hold() sets no useful limit, and a short file shows only when fread fails.
  explicit ImageSource(std::FILE* file) : file_(file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return;  // a pipe
    if (const i64 length = std::ftell(file); length >= 0) bytes_left_ = length;
    std::rewind(file);
  }

  QlxStatus bad_image() const { return file_ ? QLX_BAD_FILE_IMAGE : QLX_BAD_MEMORY_IMAGE; }

  bool might_hold(u32 count) const { return count <= bytes_left_; }

  bool read(void* bytes, u32 count) {
    bytes_left_ -= count;
    // The bytes are read as one item, so a partial read counts as a failure. A count of 0 needs
    // its own test, because fread then returns 0.
    if (file_) return count == 0 || std::fread(bytes, count, 1, file_) == 1;
    std::memcpy(bytes, std::exchange(memory_, memory_ + count), count);
    return true;
  }

  bool read(auto& field) { return read(&field, sizeof field); }

 private:
  std::FILE* file_ = nullptr;
  const u8* memory_ = nullptr;
  i64 bytes_left_ = std::numeric_limits<i64>::max();
};

// Before version 2 the header had 20 bytes, of which the first eight are as they are now.
bool read_header(ImageSource& source, SavedStreamHeader& header) {
  // This is 8. Version 2 goes on with the other 16 bytes, the older layout with the 12 of the
  // struct below; header_size then keeps its default of 24, which is_acceptable() asks for.
  constexpr u32 kCommon = offsetof(SavedStreamHeader, header_size);
  if (!source.read(&header, kCommon)) return false;
  if (header.version == kImageVersion) {
    return source.read(reinterpret_cast<u8*>(&header) + kCommon, sizeof header - kCommon);
  }
  struct {
    u16 unused1, state_bytes, chunk_count, unused2;
    u32 brng;
  } older;
  if (!source.read(older)) return false;
  header.state_bytes = older.state_bytes;
  header.chunk_count = older.chunk_count;
  header.brng = older.brng;
  return true;
}

// Takes the signature at byte 4 or at byte 0. In the second case the version reads as 'R', which
// is 82, so the header has the older layout and read_chunk() refuses any chunk. The state size
// must match exactly, because read_image() reads that many bytes into a stream allocated for this
// generator.
bool is_acceptable(const SavedStreamHeader& header) {
  auto is_signature = [](const void* bytes) { return std::memcmp(bytes, "RNG", 3) == 0; };
  const Registration generator = registration(header.brng);
  return (is_signature(header.signature) || is_signature(&header)) && generator.exists() &&
         header.state_bytes == generator.state_bytes() && header.header_size >= sizeof header;
}

// A generator that the caller registered needs nothing of the processor that is known here.
QlxStatus check_processor(u32 brng) {
  const BuiltInGenerator* generator = registration(brng).built_in();
  switch (generator ? generator->needs : Needs::kNothing) {
    case Needs::kNothing: return QLX_OK;
    case Needs::kAes: return __qlxCPUisAES() ? QLX_OK : QLX_NO_AES;
    case Needs::kRdrand: return __qlxCPUisRDRAND() ? QLX_OK : QLX_NO_RDRAND;
  }
  __builtin_unreachable();
}

QlxStatus read_chunk(ImageSource& source, u8 version, StreamState* stream) {
  ChunkRecord record = {};
  auto& [id, key, size] = record;
  if (version > kImageVersion) return QLX_READ_FAILED;
  // Read field by field, as the record in memory has padding and the stored one has none. For
  // version 0 the key stays zero.
  if (!source.read(id) || (version > 0 && !source.read(key)) || !source.read(size)) {
    return QLX_READ_FAILED;
  }
  if (!chunk_size_is_possible(stream, id, size)) return source.bad_image();
  // Asked before the allocation, so that a huge size in a short file costs no memory.
  if (!source.might_hold(size)) return QLX_READ_FAILED;

  Scratch<u8> block = chunk_block(size);
  if (!block) return QLX_NO_MEMORY;
  if (!source.read(block.get(), size)) return QLX_READ_FAILED;
  // The contents are dropped, but they had to be read to bring the source to the next record.
  if (chunk_is_cache(id)) std::memset(block.get(), 0, size);
  return attach_chunk(stream, id, std::move(block), size, chunk_is_writable(id) ? nullptr : key);
}

QlxStatus __qlxReadChunks(ImageSource& source, const SavedStreamHeader& header,
                          StreamState* stream) {
  for (i32 i = 0; i < header.chunk_count; ++i) {
    if (const QlxStatus status = read_chunk(source, header.version, stream)) return status;
  }
  return QLX_OK;
}

// May leave a half-made stream behind.
QlxStatus read_image(ImageSource source, StreamState** stream) {
  SavedStreamHeader header;
  if (!read_header(source, header)) return QLX_READ_FAILED;
  if (!is_acceptable(header)) return source.bad_image();
  // The order matters from here on: the state goes behind the head of the allocated stream, chunk
  // sizes are checked against that state, and soundness is judged last, with the chunks attached.
  if (const QlxStatus status = allocate_stream(stream, header.brng)) return status;
  if (!source.read(*stream + 1, header.state_bytes)) return QLX_READ_FAILED;
  if (const QlxStatus status = check_processor(header.brng)) return status;
  if (const QlxStatus status = __qlxReadChunks(source, header, *stream)) return status;
  return state_is_sound(*stream) ? QLX_OK : source.bad_image();
}

// Runs read(), and leaves *stream null unless that succeeds.
QlxStatus load(StreamState** stream, auto read) {
  *stream = nullptr;
  const QlxStatus status = read();
  // A failure can come before the stream is allocated, as when the file does not open, or after
  // it. A failed fclose counts too, and then even a fully read stream is deleted.
  if (status != QLX_OK && *stream) __qlxDeleteStream(stream);
  return status;
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

QlxStatus __qlxLoadStreamF(StreamState** stream, const char* name, i32 length) {
  auto read_file = [&](std::FILE* file) { return read_image(ImageSource(file), stream); };
  return load(stream, [&] { return with_file(name, length, "rb", read_file); });
}

QlxStatus __qlxLoadStreamM(StreamState** stream, const u8* image) {
  return load(stream, [&] { return read_image(ImageSource(image), stream); });
}
