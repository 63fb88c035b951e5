// A random stream that deletes itself, with its outputs and its image as vectors, and the
// generators that the module builds in, as its own list gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "rng/built_in.h"
#include "rng/registry.h"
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

using rng::BuiltInGenerator;
using rng::kBuiltInGenerators;

// The built-in generator of an id, new or older, of a set or of one of its members.
inline const BuiltInGenerator& generator_of(i32 brng) {
  const BuiltInGenerator* generator = rng::registration(brng).built_in();
  if (!generator) ADD_FAILURE() << std::hex << brng << " is no built-in generator's id";
  return generator ? *generator : kBuiltInGenerators[0];
}

inline bool has_a_sequence(const BuiltInGenerator& generator) {
  return generator.origin == rng::Origin::kSequence;
}

// Whether this processor has what the generator's streams need to draw.
inline bool runs_here(const BuiltInGenerator& generator) {
  switch (generator.needs) {
    case rng::Needs::kNothing: return true;
    case rng::Needs::kAes: return __qlxCPUisAES();
    case rng::Needs::kRdrand: return __qlxCPUisRDRAND();
  }
  return false;
}

// The entries of a test's table of data for each generator that are this generator's, by the id in
// their field `brng`. A table that has none for it fails the test, naming the generator.
template <class Table>
auto entries_for(const BuiltInGenerator& generator, const Table& table, std::string_view what) {
  std::vector<const std::ranges::range_value_t<Table>*> found;
  for (const auto& entry : table) {
    if (&generator_of(entry.brng) == &generator) found.push_back(&entry);
  }
  if (found.empty()) ADD_FAILURE() << "no entry for " << generator.name << " in " << what;
  return found;
}

// A stream of each built-in generator that has a sequence of its own and runs here, in the
// module's order, at each of its layouts: at its own id, or at those of `layouts` where it has
// some, which are members of a set and older ids. The quasi-random generators come again with
// other dimensions and direction numbers.
inline std::vector<Stream> reproducible_streams() {
  const Words seeds = {7, 0xFFFFFFF0, 0xFFFFFFFD, 3, 0xFFFFFFFE, 0xFFFFFFFF};
  const struct {
    i32 brng;
    Words seeds;
  } layouts[] = {{QLX_BRNG_WH + 200, seeds},
                 {QLX_LEGACY_WH + 6, seeds},
                 {QLX_LEGACY_NIEDERR, seeds},
                 {QLX_BRNG_MT2203 + 4000, seeds},
                 {QLX_BRNG_ARS5, {1, 2, 3, 4, ~0u - 2, ~0u}}};
  std::vector<Stream> streams;
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    if (!has_a_sequence(generator) || !runs_here(generator)) continue;
    const size_t before = streams.size();
    for (const auto& layout : layouts) {
      if (&generator_of(layout.brng) == &generator) streams.emplace_back(layout.brng, layout.seeds);
    }
    if (streams.size() == before) streams.emplace_back(generator.id, seeds);
  }
  streams.emplace_back(QLX_BRNG_SOBOL, Words{1});
  streams.emplace_back(QLX_BRNG_SOBOL, direction_seeds(45));
  streams.emplace_back(QLX_BRNG_NIEDERR, direction_seeds(319));
  return streams;
}

}  // namespace zeb::test
