// A counter-based generator: the output is the encryption of consecutive 128-bit numbers, four
// words to a block, so that skipping is addition.
#pragma once

#include "rng/generators/scaling.h"

namespace zeb::rng {

// A cipher has kKeyWords; status(), which tells whether the processor can run it; and
// encrypt(key, counter, count, r) for `count` consecutive blocks. With kBuffersAhead, a request
// that ends with a block buffers the following one, and otherwise that one itself.
template <class Cipher>
struct CounterState : StreamState {
  u32 key[Cipher::kKeyWords];
  u32 counter[4];  // of the next block to be made
  u32 buffered;    // how many words at the end of `block` are still to be delivered
  u32 block[4];
  u32 reserved;

  void seed(Seeds seeds) {
    copy_seeds(seeds, key, 0);
    copy_seeds(seeds.subspan(std::min(seeds.size(), std::size(key))), counter, 0);
    buffered = 0;
    std::ranges::fill(block, 0);
  }

  QlxStatus skip(u64 count) {
    if (const QlxStatus status = Cipher::status()) return status;
    if (count <= buffered) {
      buffered -= count;
    } else {
      const u64 fresh = count - buffered, blocks = blocks_passed(fresh);
      buffer_block(blocks, fresh - 4 * blocks);
    }
    return QLX_OK;
  }

  // Bits of the count from 2^130 on are whole periods.
  QlxStatus skip_long(LongCount count) {
    if (const QlxStatus status = Cipher::status()) return status;
    const u128 low = u128{count.word(1)} << 64 | count.word(0);
    if (count.word(2) == 0 && low <= buffered) return skip(low);
    const u128 fresh = low - buffered, high = count.word(2) - (low < buffered);
    buffer_block(high << 126 | fresh >> 2, fresh % 4);
    return QLX_OK;
  }

  bool is_sound() const { return buffered <= 4; }

  QlxStatus integers(i32 n, u32* r) {
    if (const QlxStatus status = Cipher::status()) return status;
    for (; n > 0 && buffered > 0; --n) *r++ = block[4 - buffered--];
    if (n <= 0) return QLX_OK;
    const i32 blocks = blocks_passed(n), rest = n - 4 * blocks;
    Cipher::encrypt(key, std::bit_cast<u128>(counter), blocks, r);
    buffer_block(blocks, rest);
    std::copy_n(block, rest, r + 4 * blocks);
    return QLX_OK;
  }

  template <class T>
  QlxStatus uniform(i32 n, T* r, T a, T b) {
    return scale_integers(*this, n, r, about_midpoint(a, b));
  }

 private:
  // Of the blocks that `words` new words take, how many come before the one to be buffered.
  static u64 blocks_passed(u64 words) { return (Cipher::kBuffersAhead ? words : words - 1) / 4; }

  // Passes over some blocks and buffers the next, of which `used` words are gone.
  void buffer_block(u128 passed, u32 used) {
    u128 number = std::bit_cast<u128>(counter) + passed;
    Cipher::encrypt(key, number++, 1, block);
    std::memcpy(counter, &number, sizeof counter);
    buffered = 4 - used;
  }
};

}  // namespace zeb::rng
