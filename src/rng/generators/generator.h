// What a built-in generator is made of, and how it becomes the four routines of its row.
//
// A generator is a struct derived from StreamState. Its fields are its state, which images carry
// byte for byte, and its members are
//
//   seed(Seeds)
//   leapfrog(u32 k, i32 nstreams), skip(u64), skip_long(LongCount)   those that it offers
//   integers(i32 n, u32* r)
//   uniform(i32 n, T* r, T a, T b)                                   for float and double
//   is_sound()                                                       for the image loader
//
// Those that can fail return a QlxStatus, and the others nothing. A generator that declares
// kSkipChecksWordCount refuses a skip whose count is said to have no words.
//
// ZEB_RNG_GENERATOR at the end of its file makes the routines, and its line in rng/built_in.h its
// row; rng.h gives its id and declares its routines. No other place in the module needs it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/types.h"
#include "rng/built_in.h"
#include "zeb/rng.h"

namespace zeb::rng {

using Seeds = std::span<const u32>;

// The first seeds in `words`, and `missing` for the rest.
inline void copy_seeds(Seeds seeds, std::span<u32> words, u32 missing) {
  for (size_t i = 0; i < words.size(); ++i) words[i] = i < seeds.size() ? seeds[i] : missing;
}

// A number in the caller's 64-bit words, least significant first, which may be unaligned.
class LongCount {
 public:
  LongCount(const void* words, i32 size) : words_(static_cast<const u8*>(words)), size_(size) {}

  u64 word(i64 index) const {
    u64 value = 0;
    if (index < size_) std::memcpy(&value, words_ + index * sizeof value, sizeof value);
    return value;
  }

  bool bit(i64 index) const { return word(index / 64) >> index % 64 & 1; }

  i64 bit_width() const {
    for (i64 i = size_ - i64{1}; i >= 0; --i) {
      if (word(i) != 0) return 64 * i + std::bit_width(word(i));
    }
    return 0;
  }

 private:
  const u8* words_;
  i32 size_;
};

template <class Call>
QlxStatus status_of(Call call) {
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    return QLX_OK;
  } else {
    return call();
  }
}

template <class Generator>
QlxStatus init_stream(i32 method, Generator& generator, i32 n, const u32* params) {
  switch (method) {
    case QLX_INIT_SEED:
      return status_of([&] { return generator.seed(Seeds(params, std::max(n, 0))); });
    case QLX_INIT_LEAPFROG:
      if constexpr (requires { &Generator::leapfrog; }) {
        return status_of([&] { return generator.leapfrog(*params, n); });
      }
      return QLX_NO_LEAPFROG;
    case QLX_INIT_SKIP_AHEAD:
      if constexpr (requires { Generator::kSkipChecksWordCount; }) {
        if (n < 1) return QLX_NO_SKIP_AHEAD;
      }
      if constexpr (requires { &Generator::skip; }) {
        return status_of([&] { return generator.skip(LongCount(params, 1).word(0)); });
      }
      return QLX_NO_SKIP_AHEAD;
    case QLX_INIT_LONG_SKIP_AHEAD:
      if constexpr (requires { &Generator::skip_long; }) {
        return status_of([&] { return generator.skip_long(LongCount(params, n)); });
      }
      return QLX_NO_LONG_SKIP_AHEAD;
    default: return QLX_BAD_METHOD;
  }
}

// Whether a loaded state is one that the generator can work with. ZEB_RNG_GENERATOR defines these.
using SoundnessCheck = bool(const StreamState*);
#define ZEB_RNG_DECLARE_CHECK(G, ...) SoundnessCheck is_sound_##G;
ZEB_RNG_BUILT_IN_GENERATORS(ZEB_RNG_DECLARE_CHECK)
#undef ZEB_RNG_DECLARE_CHECK

}  // namespace zeb::rng

// The exports of the built-in generator G, whose line in the list of rng/built_in.h gives the size
// of its record, and its check of a loaded state. Use it inside zeb::rng.
#define ZEB_RNG_GENERATOR(G, Generator)                                                           \
  static_assert(sizeof(Generator) == built_in_generator(#G).state_size,                           \
                "the size in the generator's line of the list");                                  \
  extern "C" ZEB_API QlxStatus __qlxBRng##G##InitStream(i32 method, StreamState* s, i32 n,        \
                                                        const u32* params) {                      \
    return init_stream(method, *static_cast<Generator*>(s), n, params);                           \
  }                                                                                               \
  extern "C" ZEB_API QlxStatus __qlxsBRng##G(StreamState* s, i32 n, float* r, float a, float b) { \
    return status_of([&] { return static_cast<Generator*>(s)->uniform(n, r, a, b); });            \
  }                                                                                               \
  extern "C" ZEB_API QlxStatus __qlxdBRng##G(StreamState* s, i32 n, double* r, double a,          \
                                             double b) {                                          \
    return status_of([&] { return static_cast<Generator*>(s)->uniform(n, r, a, b); });            \
  }                                                                                               \
  extern "C" ZEB_API QlxStatus __qlxiBRng##G(StreamState* s, i32 n, u32* r) {                     \
    return status_of([&] { return static_cast<Generator*>(s)->integers(n, r); });                 \
  }                                                                                               \
  bool is_sound_##G(const StreamState* s) { return static_cast<const Generator*>(s)->is_sound(); }
