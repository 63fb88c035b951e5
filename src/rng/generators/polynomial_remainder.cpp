// x^n modulo a sparse polynomial P over GF(2), by squaring. Bit i of an array of words is the
// coefficient of x^i.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "platform/memory.h"
#include "simd/unrolled.h"
#include "zeb/rng.h"

namespace zeb::rng {
namespace {

// Squaring over GF(2) puts a zero between neighbouring coefficients.
u64 spread(u32 half) {
  u64 x = half;
  x = (x | x << 16) & 0x0000FFFF0000FFFF;
  x = (x | x << 8) & 0x00FF00FF00FF00FF;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0F;
  x = (x | x << 2) & 0x3333333333333333;
  return (x | x << 1) & 0x5555555555555555;
}

// The 64 bits from bit `first` on.
u64 bits_from(const u64* words, i64 first) {
  words += first / 64;
  return (u128{words[1]} << 64 | words[0]) >> first % 64;
}

// A power of x, modulo P.
class Power {
 public:
  // A chunk no longer than the gap below the leading term of P is cancelled by a multiple of P
  // whose other terms all fall below the chunk.
  Power(i64 degree, std::span<const u32> exponents)
      : exponents_(exponents),
        degree_(degree),
        chunk_bits_(std::min(degree - exponents[exponents.size() - 2], kLongestChunk)),
        size_(2 * (degree / 64 + 1) + kChunkWords),
        memory_(size_) {
    if (!memory_) return;
    std::fill_n(words(), size_, 0);
    words()[0] = 1;
  }

  explicit operator bool() const { return bool(memory_); }
  u64* words() const { return memory_.get(); }

  // Squares the power and, if asked, multiplies it by x.
  void double_exponent(bool plus_one) {
    u64* r = words();
    for (i64 i = bound_ / 64; i >= 0; --i) {
      r[2 * i + 1] = spread(r[i] >> 32) << plus_one;
      r[2 * i] = spread(r[i]) << plus_one;
    }
    bound_ = 2 * bound_ + plus_one;
    while (bound_ >= degree_) {
      const i64 start = std::max(degree_, bound_ + 1 - chunk_bits_);
      cancel_from(start);
      bound_ = start - 1;
    }
  }

 private:
  static constexpr i64 kLongestChunk = 512, kChunkWords = kLongestChunk / 64 + 1;

  // With the chunk at all 64 alignments, each term of P costs only additions of whole words.
  void cancel_from(i64 start) {
    u64 shifted[64][kChunkWords];
    for (u64 i = 0, below = 0; i < kChunkWords; below = shifted[0][i++]) {
      const u128 pair = u128{bits_from(words(), start + 64 * i)} << 64 | below;
      for (int shift = 0; shift < 64; ++shift) shifted[shift][i] = pair << shift >> 64;
    }
    // Terms that begin in the same word are summed in registers first.
    const u64 base = start - degree_;
    for (auto term = exponents_.begin(); term != exponents_.end();) {
      const u64 word = (base + *term) / 64;
      u64 sum[kChunkWords] = {};
      for (; term != exponents_.end() && (base + *term) / 64 == word; ++term) {
        unrolled<kChunkWords>([&](int i) { sum[i] ^= shifted[(base + *term) % 64][i]; });
      }
      unrolled<kChunkWords>([&](int i) { words()[word + i] ^= sum[i]; });
    }
  }

  std::span<const u32> exponents_;
  i64 degree_, chunk_bits_, size_;
  Scratch<u64> memory_;  // with room for the square, and for a chunk that starts at its top
  i64 bound_ = 0;        // no coefficient above this one is set
};

}  // namespace
}  // namespace zeb::rng

using namespace zeb;

QlxStatus __qlxPolyRem(u64 n, i32 degree, i32 nterms, const u32* exponents, i32 nwords, u32* out) {
  if (n < u64(degree)) {
    std::fill_n(out, nwords, 0);
    out[n / 32] = 1u << n % 32;
    return QLX_OK;
  }
  rng::Power power(degree, {exponents, size_t(nterms)});
  if (!power) return QLX_NO_MEMORY;
  for (int bit = std::bit_width(n) - 1; bit >= 0; --bit) power.double_exponent(n >> bit & 1);
  std::memcpy(out, power.words(), (degree + 31) / 32 * sizeof(u32));
  return QLX_OK;
}
