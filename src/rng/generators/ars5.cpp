// ARS5: five rounds of AES under round keys that form a Weyl sequence (Salmon, Moraes, Dror, Shaw).
#include <wmmintrin.h>

#include "rng/generators/counter.h"

namespace zeb::rng {
namespace {

// Asked once: in a virtual machine the question costs as much as thousands of outputs.
const bool kHasAes = __qlxCPUisAES();

struct Ars5 {
  static constexpr int kKeyWords = 4, kRounds = 5;
  static constexpr bool kBuffersAhead = true;

  static QlxStatus status() { return kHasAes ? QLX_OK : QLX_NO_AES; }

  [[gnu::target("aes")]] static void encrypt(const u32* key, u128 counter, i64 count, u32* r) {
    // The fractions of the golden ratio and of √3.
    constexpr u64x2 kWeyl = {0x9E3779B97F4A7C15, 0xBB67AE8584CAA73B};
    const u64x2 first_key = u64x2(load_words(key));
    for (i64 i = 0; i < count; ++i, ++counter) {
      __m128i x = __m128i(u64x2{u64(counter), u64(counter >> 64)} ^ first_key);
#pragma GCC unroll 4
      for (u64 round = 1; round < kRounds; ++round) {
        x = _mm_aesenc_si128(x, __m128i(first_key + round * kWeyl));
      }
      store_words(r + 4 * i, u32x4(_mm_aesenclast_si128(x, __m128i(first_key + kRounds * kWeyl))));
    }
  }
};

using Ars5State = CounterState<Ars5>;

}  // namespace

ZEB_RNG_GENERATOR(ARS5, Ars5State)

}  // namespace zeb::rng
