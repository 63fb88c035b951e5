// A random stream that deletes itself, with its outputs and its image as vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::test {

using Words = std::vector<u32>;
using Bytes = std::vector<u8>;

class Stream {
 public:
  Stream() = default;

  explicit Stream(i32 brng, const Words& seeds = {}) {
    EXPECT_EQ(__qlxNewStreamEx(&handle, brng, seeds.size(), seeds.data()), QLX_OK);
  }

  Stream(const Stream& source) { EXPECT_EQ(__qlxCopyStream(&handle, source), QLX_OK); }
  Stream(Stream&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

  ~Stream() {
    if (handle) __qlxDeleteStream(&handle);
  }

  operator StreamState*() const { return handle; }

  BrngProperties row() const {
    BrngProperties properties = {};
    EXPECT_EQ(__qlxGetBrngProperties(handle->brng, &properties), QLX_OK);
    return properties;
  }

  Words integers(i32 n) {
    Words r(n * row().WordBytes / sizeof(u32));
    EXPECT_EQ(row().iBRng(handle, n, r.data()), QLX_OK);
    return r;
  }

  template <class T>
  std::vector<T> uniform(i32 n, T a = 0, T b = 1) {
    std::vector<T> r(n);
    if constexpr (std::is_same_v<T, float>) {
      EXPECT_EQ(row().sBRng(handle, n, r.data(), a, b), QLX_OK);
    } else {
      EXPECT_EQ(row().dBRng(handle, n, r.data(), a, b), QLX_OK);
    }
    return r;
  }

  Bytes image() const {
    Bytes bytes(__qlxGetStreamSize(handle));
    EXPECT_EQ(__qlxSaveStreamM(handle, bytes.data()), QLX_OK);
    return bytes;
  }

  // The word at a byte offset of the record.
  u32& word(size_t offset) const { return reinterpret_cast<u32*>(handle)[offset / sizeof(u32)]; }

  // `count` words from there on.
  Words words(size_t offset, size_t count) const { return {&word(offset), &word(offset) + count}; }

  StreamState* handle = nullptr;
};

// Seeds for a quasi-random generator with the caller's own, arbitrary, direction numbers.
inline Words direction_seeds(u32 dimension) {
  Words seeds = {dimension, QLX_QUASI_USER_PARAMETERS, QLX_QUASI_DIRECTION_NUMBERS};
  for (u32 i = 1; i <= 32 * dimension; ++i) seeds.push_back(i * i * 0x9E3779B9);
  return seeds;
}

// A stream of each generator that has a sequence of its own, in each of its layouts.
inline std::vector<Stream> reproducible_streams() {
  std::vector<Stream> streams;
  for (const i32 brng : std::initializer_list<i32>{
           QLX_BRNG_MCG31M1, QLX_BRNG_R250, QLX_BRNG_MRG32K3A, QLX_BRNG_MCG59, QLX_BRNG_WH + 200,
           QLX_LEGACY_WH + 6, QLX_BRNG_SOBOL, QLX_LEGACY_NIEDERR, QLX_BRNG_MT19937,
           QLX_BRNG_MT2203 + 4000, QLX_BRNG_SFMT19937, QLX_BRNG_PHILOX4X32X10}) {
    streams.emplace_back(brng, Words{7, 0xFFFFFFF0, 0xFFFFFFFD, 3, 0xFFFFFFFE, 0xFFFFFFFF});
  }
  if (__qlxCPUisAES()) streams.emplace_back(QLX_BRNG_ARS5, Words{1, 2, 3, 4, ~0u - 2, ~0u});
  streams.emplace_back(QLX_BRNG_SOBOL, Words{1});
  streams.emplace_back(QLX_BRNG_SOBOL, direction_seeds(45));
  streams.emplace_back(QLX_BRNG_NIEDERR, direction_seeds(319));
  return streams;
}

}  // namespace zeb::test
