// A generator's integer output: as it comes, or as words of which every bit is random.
#include "rng/dist/arrays.h"

namespace zeb::rng {
namespace {

// The generator's own words, asked for in parts that a 32-bit count can express.
QlxStatus __qlxBitsDirect(StreamState* stream, i64 n, u32* r) {
  constexpr i32 kLargestRequest = std::numeric_limits<i32>::max();
  return in_full_blocks_and_rest(n, kLargestRequest, [=](i64 first, i32 count) {
    return draw_bits(stream, count, r + first);
  });
}

// The top 32 of each value's 59 bits.
QlxStatus __qlxBitsMcg59(StreamState* stream, i64 n, u32* r) {
  constexpr i32 kBlock = 2048, kDroppedBits = 59 - 32;
  return in_full_blocks_and_rest(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    u64 values[kBlock];
    if (const QlxStatus status = draw_bits(stream, count, reinterpret_cast<u32*>(values))) {
      return status;
    }
    for (i32 i = 0; i < count; ++i) r[first + i] = static_cast<u32>(values[i] >> kDroppedBits);
    return QLX_OK;
  });
}

// A generator that the caller registered gives words of its own kind, which may not be full.
QlxStatus full_words(StreamState* stream, i64 n, u32* r) {
  const BuiltInGenerator* generator = registration(stream).built_in();
  switch (generator ? generator->full_words : FullWords::kNone) {
    case FullWords::kNone: return QLX_NO_FULL_WORDS;
    case FullWords::kAsDrawn: return __qlxBitsDirect(stream, n, r);
    case FullWords::kTop32Of59: return __qlxBitsMcg59(stream, n, r);
  }
  __builtin_unreachable();
}

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus _qlxiRngUniformBits(i32, StreamState* stream, i32 n, u32* r) {
  return rng::draw_bits(stream, n, r);
}

QlxStatus _qlxiRngUniformBits32(i32, StreamState* stream, i32 n, u32* r) {
  return rng::full_words(stream, n, r);
}

QlxStatus _qlxiRngUniformBits64(i32, StreamState* stream, i32 n, u64* r) {
  return rng::full_words(stream, 2 * i64{n}, reinterpret_cast<u32*>(r));
}
