// PHILOX4X32X10: ten rounds of multiply and exchange on four words (Salmon, Moraes, Dror, Shaw).
#include <array>

#include "rng/generators/counter.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

// Word j of two blocks, in the low halves of the lanes. The high halves are never read.
using BlockPair = std::array<u64x2, 4>;

BlockPair pair_from(u128 counter) {
  const u128 next = counter + 1;
  const u64x2 low = {u64(counter), u64(next)}, high = {u64(counter >> 64), u64(next >> 64)};
  return {low, low >> 32, high, high >> 32};
}

BlockPair round(const BlockPair& c, const u64x2* key) {
  const u64x2 p0 = multiply_low_halves(c[0], 0xD2511F53),
              p1 = multiply_low_halves(c[2], 0xCD9E8D57);
  return {p1 >> 32 ^ (c[1] ^ key[0]), p1, p0 >> 32 ^ (c[3] ^ key[1]), p0};
}

void store_pair(u32* r, const BlockPair& c) {
  const u32x4 first = low_halves(c[0], c[1]), second = low_halves(c[2], c[3]);
  store_words(r, low_halves(u64x2(first), u64x2(second)));
  store_words(r + 4, high_halves(u64x2(first), u64x2(second)));
}

struct Philox {
  static constexpr int kKeyWords = 2, kRounds = 10;
  static constexpr bool kBuffersAhead = false;

  static QlxStatus status() { return QLX_OK; }

  static void encrypt(const u32* key, u128 counter, i64 count, u32* r) {
    constexpr int kPairs = 3, kBlocks = 2 * kPairs;  // as many as the registers hold
    u64x2 keys[kRounds][2];
    for (u32 i = 0; i < kRounds; ++i) {  // Weyl steps by the fractions of the golden ratio and √3
      keys[i][0] = splat<u64x2>(key[0] + i * 0x9E3779B9);
      keys[i][1] = splat<u64x2>(key[1] + i * 0xBB67AE85);
    }
    for (; count > 0; count -= kBlocks, counter += kBlocks) {
      BlockPair pairs[kPairs];
      unrolled<kPairs>([&](int k) { pairs[k] = pair_from(counter + 2 * k); });
      for (const u64x2* round_key : keys) {
        unrolled<kPairs>([&](int k) { pairs[k] = round(pairs[k], round_key); });
      }
      u32 last[4 * kBlocks];
      u32* words = count >= kBlocks ? std::exchange(r, r + 4 * kBlocks) : last;
      unrolled<kPairs>([&](int k) { store_pair(words + 8 * k, pairs[k]); });
      if (count < kBlocks) std::copy_n(last, 4 * count, r);
    }
  }
};

using Philox4x32x10State = CounterState<Philox>;

}  // namespace

ZEB_RNG_GENERATOR(PHILOX4X32X10, Philox4x32x10State)

}  // namespace zeb::rng
