// The life of a stream: making, copying, splitting and deleting it.
#include "rng/stream.h"

#include "platform/memory.h"

static_assert(sizeof(StreamState) == 16, "the generators' layouts count on it");

namespace zeb::rng {
namespace {

QlxStatus init_stream(i32 method, StreamState* stream, i32 n, const void* params) {
  const BrngProperties& row = registration(stream).properties();
  return row.InitStream(method, stream, n, static_cast<const u32*>(params));
}

// A WH state is only meaningful with its member's moduli; an MT2203 state holds its parameters.
bool states_are_compatible(const Registration& one, const Registration& other) {
  return one.kind() == other.kind() && (one.kind() != QLX_BRNG_WH || one.member == other.member);
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;
using namespace zeb::rng;

// The state is cleared so that no image carries what the heap held before.
QlxStatus __qlxAllocateStream(StreamState** stream, const BrngProperties* table, u32 brng, i32 row,
                              i32 member) {
  if (const QlxStatus status = __qlxIsBrngValid(table, row, member)) return status;
  *stream = reinterpret_cast<StreamState*>(allocate_zeros<u8>(table[row].StateSize));
  if (!*stream) return QLX_NO_MEMORY;
  (*stream)->brng = brng;
  (*stream)->flag = 1;
  return QLX_OK;
}

QlxStatus __qlxNewStreamEx(StreamState** stream, i32 brng, u32 n, const u32* seeds) {
  const Registration generator = registration(brng);
  if (!generator.exists() || generator.is_abstract()) return QLX_BAD_GENERATOR;
  if (const QlxStatus status = allocate_stream(stream, brng)) return status;
  return init_stream(QLX_INIT_SEED, *stream, n, seeds);
}

// A handle that an earlier deletion set to null is left alone, as free() leaves a null pointer, so
// that deleting a stream twice is harmless.
QlxStatus __qlxDeleteStream(StreamState** stream) {
  if (!*stream) return QLX_OK;
  __qlxDeleteChunks(*stream);
  deallocate(*stream);
  *stream = nullptr;
  return QLX_OK;
}

QlxStatus __qlxCopyStream(StreamState** copy, const StreamState* source) {
  if (const QlxStatus status = allocate_stream(copy, source->brng)) return status;
  copy_bytes(*copy, source, registration(source).properties().StateSize);
  (*copy)->chunks = nullptr;
  return __qlxCopyChunks(*copy, source);
}

QlxStatus __qlxCopyStreamState(StreamState* destination, const StreamState* source) {
  if (destination == source) return QLX_OK;
  const Registration generator = registration(source);
  if (!states_are_compatible(generator, registration(destination))) return QLX_BAD_GENERATOR;
  copy_bytes(destination + 1, source + 1, generator.state_bytes());
  __qlxDeleteChunks(destination);
  return __qlxCopyChunks(destination, source);
}

QlxStatus __qlxLeapfrogStream(StreamState* stream, u32 k, i32 nstreams) {
  if (nstreams < 0) return QLX_BAD_STREAM_COUNT;
  return init_stream(QLX_INIT_LEAPFROG, stream, nstreams, &k);
}

QlxStatus __qlxSkipAheadStream(StreamState* stream, u64 nskip) {
  return init_stream(QLX_INIT_SKIP_AHEAD, stream, sizeof nskip / sizeof(u32), &nskip);
}

QlxStatus __qlxSkipAheadStreamEx(StreamState* stream, i32 n, const u64* nskip) {
  return init_stream(QLX_INIT_LONG_SKIP_AHEAD, stream, n, nskip);
}

u32 __qlxGetStreamStateBrng(const StreamState* stream) { return stream->brng; }
