// Saving and loading, with images that are sound, old, damaged or hostile.
#include <filesystem>
#include <fstream>
#include <random>

#include "support/address_space.h"
#include "support/allocations.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

constexpr size_t kChunkCount = 16, kStateShift = 8;  // a record's offsets are 8 more in an image

template <class T>
void put(Bytes& bytes, size_t offset, T value) {
  bytes.resize(std::max(bytes.size(), offset + sizeof value));
  std::memcpy(&bytes[offset], &value, sizeof value);
}

Bytes with_chunk(Bytes image, u32 id, u32 size, const u64* key = nullptr) {
  ++image[kChunkCount];
  put(image, image.size(), id);
  for (int i = 0; i < 2; ++i) put(image, image.size(), key ? key[i] : 0);
  put(image, image.size(), size);
  image.resize(image.size() + size, 0x55);
  return image;
}

class Images : public testing::Test {
 protected:
  void TearDown() override {
    std::filesystem::remove(path);
    EXPECT_EQ(zeb_core_live_blocks(), blocks_);
  }

  QlxStatus load_file(Stream& stream, const Bytes& image) const {
    std::filesystem::remove(path);  // truncating it would make the file system flush
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), image.size());
    return __qlxLoadStreamF(&stream.handle, path.c_str(), -1);
  }

  static Stream load(const Bytes& image) {
    Stream stream;
    EXPECT_EQ(__qlxLoadStreamM(&stream.handle, image.data()), QLX_OK);
    return stream;
  }

  void expect_refused(const Bytes& image) const {
    StreamState dummy;
    StreamState* handle = &dummy;
    EXPECT_EQ(__qlxLoadStreamM(&handle, image.data()), QLX_BAD_MEMORY_IMAGE);
    EXPECT_EQ(handle, nullptr);
    Stream stream;
    EXPECT_EQ(load_file(stream, image), QLX_BAD_FILE_IMAGE);
    EXPECT_EQ(stream.handle, nullptr);
  }

  const std::string path =
      testing::TempDir() + "zeb_stream_" + std::to_string(std::random_device()());

 private:
  i64 blocks_ = zeb_core_live_blocks();
};

TEST_F(Images, TheBytes) {
  Bytes expected = {2, 0, 0, 0, 'R', 'N', 'G', 0, 24,   0, 0, 0, 8, 0,
                    0, 0, 0, 0, 0,   0,   0,   0, 0x10, 0, 9, 0, 0, 0};
  put(expected, expected.size(), 1132489760);
  EXPECT_EQ(Stream(QLX_BRNG_MCG31M1, {9}).image(), expected);
  for (const u32 size : {0, 5}) {
    const Bytes image = with_chunk(expected, 77, size);
    EXPECT_EQ(Stream(load(image)).image(), image);
  }
  EXPECT_EQ(Stream(QLX_BRNG_SOBOL, {2}).words(64 + 8, 46), Words(46)) << "stale memory";
}

TEST_F(Images, LoadedStreamsContinue) {
  for (Stream& stream : reproducible_streams()) {
    stream.integers(1001);
    const std::string unterminated = path + "???";
    EXPECT_EQ(__qlxSaveStreamF(stream, unterminated.data(), path.size()), QLX_OK);
    EXPECT_EQ(std::filesystem::file_size(path), size_t(__qlxGetStreamSize(stream)));
    Stream from_memory = load(stream.image()), from_file;
    ASSERT_EQ(__qlxLoadStreamF(&from_file.handle, path.c_str(), -1), QLX_OK);
    EXPECT_EQ(from_file.image(), from_memory.image());
    EXPECT_EQ(from_memory.integers(1000), stream.integers(1000));
  }
}

u64 digest(const Bytes& bytes) {
  u64 hash = 0xCBF29CE484222325;  // FNV-1a
  for (const u8 byte : bytes) hash = (hash ^ byte) * 0x100000001B3;
  return hash;
}

bool holds_shared_data(const Stream& stream) {
  for (const StreamChunk* chunk = stream.handle->chunks; chunk; chunk = chunk->next) {
    if (chunk->key[0] || chunk->key[1]) return true;
  }
  return false;
}

// Images made on Linux, for each reproducible stream in turn. A target that makes the same bytes,
// and loads its own, loads these too. The key of shared data is new in each process, so images
// that carry one are left out.
TEST_F(Images, AreTheSameOnEverySystem) {
  struct Image {
    i32 brng;
    u64 digest;
  };
  std::vector<Image> made_on_linux = {
      {QLX_BRNG_MCG31M1, 0xF91D07273DBEB4DB},       {QLX_BRNG_R250, 0xC50DF98F41FDF93C},
      {QLX_BRNG_MRG32K3A, 0x5640917FF647FC69},      {QLX_BRNG_MCG59, 0xC2A757F564678065},
      {QLX_BRNG_WH + 200, 0x044447D93F5A2F1C},      {QLX_LEGACY_WH + 6, 0x3930E354C11F3396},
      {QLX_BRNG_SOBOL, 0x02A5EA03D8A1045F},         {QLX_LEGACY_NIEDERR, 0x636BE1F315C4477A},
      {QLX_BRNG_MT19937, 0xCFA65A0771167E0D},       {QLX_BRNG_MT2203 + 4000, 0x3A4E7BC0FDF59428},
      {QLX_BRNG_SFMT19937, 0x231A3EC74D2B97B4},     {QLX_BRNG_ARS5, 0xA04C45967AFF17E4},
      {QLX_BRNG_PHILOX4X32X10, 0xCE5B97E036AD351F}, {QLX_BRNG_SOBOL, 0xB1013C6EDE7E9915},
      {QLX_BRNG_NIEDERR, 0x8E59401F3F6325E4}};
  for (Stream& stream : reproducible_streams()) {
    stream.integers(1001);
    if (holds_shared_data(stream)) continue;
    const i32 brng = stream.handle->brng;
    const u64 made = digest(stream.image());
    const auto image = std::ranges::find(made_on_linux, brng, &Image::brng);
    if (image == made_on_linux.end()) {
      ADD_FAILURE() << generator_of(brng).name << " at " << std::hex << brng
                    << " has no image made on Linux here; this one's digest is " << made;
      continue;
    }
    EXPECT_EQ(made, image->digest) << std::hex << generator_of(brng).name << " at " << brng;
    made_on_linux.erase(image);
  }
  for (const auto& [brng, digest] : made_on_linux) {
    EXPECT_FALSE(runs_here(generator_of(brng))) << "no stream of " << generator_of(brng).name
                                                << " at " << std::hex << brng << " made its image";
  }
}

template <class T>
i32 refill_nothing(StreamState*, i32*, T*, i32*, i32*, i32*) {
  return 0;
}

// An abstract stream's state is addresses in the process that made it: its image never loads.
TEST_F(Images, OfAbstractStreamsAreRefused) {
  Words words(4);
  std::vector<double> doubles(4);
  std::vector<float> floats(4);
  Stream streams[3];
  ASSERT_EQ(__qlxiNewAbstractStream(&streams[0].handle, 4, words.data(), refill_nothing), QLX_OK);
  ASSERT_EQ(__qlxdNewAbstractStream(&streams[1].handle, 4, doubles.data(), 0, 1, refill_nothing),
            QLX_OK);
  ASSERT_EQ(__qlxsNewAbstractStream(&streams[2].handle, 4, floats.data(), 0, 1, refill_nothing),
            QLX_OK);
  for (const Stream& stream : streams) {
    SCOPED_TRACE(generator_of(stream.handle->brng).name);
    expect_refused(stream.image());
  }
}

TEST_F(Images, OlderHeaders) {
  const Bytes current = with_chunk(Stream(QLX_BRNG_MCG59, {9}).image(), 77, 3);
  for (const u8 version : {0, 1, 3, int{'R'}}) {
    Bytes image = {version, 'N', 'G', 0, 'R', 'N', 'G', 0, 9, 9, 16, 0, 1, 0, 9, 9};
    if (version == 'R') image[4] = 0;
    image.insert(image.end(), current.begin() + 20, current.end());
    if (version == 0) image.erase(image.begin() + 40, image.begin() + 56);  // the key
    Stream stream;
    EXPECT_EQ(load_file(stream, image), version <= 1 ? QLX_OK : QLX_READ_FAILED);
    EXPECT_TRUE(version > 1 || stream.image() == current);
    image[12] = 0;  // without chunks their version does not matter
    EXPECT_EQ(load(image).integers(1), (Words{9, 0}));
  }
}

// tests/rng/states_test.cpp holds the impossible states of each generator.
TEST_F(Images, ImpossibleHeaders) {
  const struct {
    i32 brng;
    size_t offset;
    u32 value;
  } cases[] = {
      {QLX_BRNG_MCG59, 4, 0},
      {QLX_BRNG_MCG59, 8, 23},
      {QLX_BRNG_MCG59, 12, 8},
      {QLX_BRNG_MCG59, 20, QLX_BRNG_MCG59 + 1},
      {QLX_BRNG_WH, 20, QLX_BRNG_IABSTRACT},
  };
  for (const auto& [brng, offset, value] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << brng << std::dec << " at " << offset);
    Bytes image = Stream(brng).image();
    put(image, offset, value);
    expect_refused(image);
  }
}

// Where the data of the first chunk of that id begins in an image.
size_t chunk_data_offset(const Bytes& image, u32 id) {
  u32 state_bytes, record_id, size;
  std::memcpy(&state_bytes, &image[12], sizeof state_bytes);
  for (size_t at = 24 + state_bytes; at + 24 <= image.size(); at += 24 + size) {
    std::memcpy(&record_id, &image[at], sizeof record_id);
    std::memcpy(&size, &image[at + 20], sizeof size);
    if (record_id == id) return at + 24;
  }
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

// A quasi-random image holds a current point that its direction numbers give, and each of those in
// two copies. Damage to any of them is refused; so is a state with no direction numbers at all.
TEST_F(Images, QuasiRandomStatesThatNoStreamReaches) {
  constexpr size_t kPoint = kStateShift + 64, kSobolDirections = kStateShift + 256;
  constexpr size_t kSobolByBit = kStateShift + 5568, kNiederrByBit = kStateShift + 43328;
  const auto sobol_direction = [](u32 j, u32 c) { return kSobolDirections + 132 * j + 4 * c; };
  const struct {
    i32 brng;
    Words seeds;
    u32 chunk;      // whose data `offset` counts from, or 0 for the whole image
    size_t offset;  // of a word to change
    u32 flip;       // the bits to change there, or 0 to clear everything from `offset` on
  } cases[] = {
      // Cleared images are fresh; the others have delivered 7 words.
      {QLX_BRNG_SOBOL, {1}, 0, 64, 0},
      {QLX_BRNG_SOBOL, {1}, 0, 100, 0},
      {QLX_BRNG_SOBOL, {3}, 0, kStateShift + 16, 1},
      {QLX_BRNG_SOBOL, {3}, 0, kPoint + 8, 1u << 31},
      {QLX_BRNG_SOBOL, {3}, 0, sobol_direction(0, 3), 1u << 28},
      {QLX_BRNG_SOBOL, {3}, 0, sobol_direction(1, 1), 1},
      {QLX_BRNG_SOBOL, {3}, 0, sobol_direction(2, 0), 1u << 31},
      {QLX_BRNG_SOBOL, {3}, 0, kSobolByBit + 192 * 5 + 4, 1u << 20},
      {QLX_BRNG_NIEDERR, {3}, 0, kStateShift + 16, 4},
      {QLX_BRNG_NIEDERR, {3}, 0, kPoint + 4, 1u << 30},
      {QLX_BRNG_NIEDERR, {3}, 0, kStateShift + 1344 + 132 + 40, 1},
      {QLX_BRNG_NIEDERR, {3}, 0, kNiederrByBit + 1280 * 31 + 8, 1u << 3},
      {QLX_BRNG_SOBOL, direction_seeds(3), 13, 8, 1u << 5},
      {QLX_BRNG_SOBOL, direction_seeds(3), 9, 4 * (32 + 7), 1u << 9},
      {QLX_BRNG_SOBOL, direction_seeds(3), 9, 4 * (96 + 16 * 20 + 2), 1u << 9},
      {QLX_BRNG_NIEDERR, direction_seeds(319), 10, 4 * (32 * 319 + 318), 1},
  };
  for (const auto& [brng, seeds, chunk, offset, flip] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << brng << std::dec << " at " << offset);
    Stream stream(brng, seeds);
    if (flip != 0) stream.integers(7);
    Bytes image = stream.image();
    const size_t at = offset + (chunk ? chunk_data_offset(image, chunk) : 0);
    if (flip == 0) std::fill(image.begin() + at, image.end(), 0);
    u32 word;
    std::memcpy(&word, &image[at], sizeof word);
    put(image, at, word ^ flip);
    expect_refused(image);
  }

  // m_5 of coordinate 1 made even, in both copies: no initial numbers or polynomial give that.
  Bytes even = Stream(QLX_BRNG_SOBOL, {3}).image();
  for (const size_t at : {sobol_direction(1, 5), kSobolByBit + 192 * 5 + 4}) even[at + 3] ^= 0x04;
  expect_refused(even);

  // In leapfrog mode the other coordinates are not kept.
  Stream alone(QLX_BRNG_SOBOL, {3});
  EXPECT_EQ(__qlxLeapfrogStream(alone, 1, QLX_QUASI_ONE_COORDINATE), QLX_OK);
  alone.integers(5);
  Bytes image = alone.image();
  image[kPoint + 3] ^= 0x40;
  EXPECT_EQ(load(image).integers(9), alone.integers(9));
}

// Dimensions, positions and tables of every kind, caller tables that make direction numbers zero
// or reach the end of the sequence included. A caller polynomial of degree 29 or 31 for a single
// coordinate sets the top 29 or 31 bits of its first direction number, and the first points crowd
// against 0 and 1 (1 - 2^-30, 2^-31, 1 - 2^-29, ...): poor points, but a stream's own.
TEST_F(Images, EveryQuasiRandomStateThatAStreamSavesLoads) {
  Words zero_directions = {2, QLX_QUASI_USER_PARAMETERS, QLX_QUASI_DIRECTION_NUMBERS};
  zero_directions.resize(3 + 64, 0);
  Words numbers = {40, QLX_QUASI_USER_PARAMETERS, QLX_QUASI_INITIAL_NUMBERS, 8};
  for (u32 i = 1; i <= 39 * 8; ++i) numbers.push_back(i * i * 0x9E3779B9);
  const std::pair<i32, Words> sources[] = {
      {QLX_BRNG_SOBOL, {1}},
      {QLX_BRNG_SOBOL, {2}},
      {QLX_BRNG_SOBOL, {17}},
      {QLX_BRNG_SOBOL, {40}},
      {QLX_BRNG_SOBOL, {3, 1, QLX_QUASI_POLYNOMIALS, 0x1FF, 0x100}},
      {QLX_BRNG_SOBOL, {9, 1, QLX_QUASI_POLYNOMIALS, 2, 6, 0x81, 4, 0xAA, 0x55, 0x1C, 0xF0}},
      {QLX_BRNG_SOBOL, numbers},
      {QLX_BRNG_SOBOL, {3, 1, QLX_QUASI_INITIAL_NUMBERS, 2, 0, 0, 6, ~0u}},
      {QLX_BRNG_SOBOL,
       {3, 1, QLX_QUASI_POLYNOMIALS | QLX_QUASI_INITIAL_NUMBERS, 7, 11, 3, 1, 3, 0, 1, 0, 5}},
      {QLX_BRNG_SOBOL, {2, 1, 11, 3, 7, 2, 1, 0, 1, 3}},
      {QLX_BRNG_SOBOL, direction_seeds(1)},
      {QLX_BRNG_SOBOL, direction_seeds(50)},
      {QLX_BRNG_SOBOL, zero_directions},
      {QLX_LEGACY_SOBOL, {5}},
      {QLX_BRNG_NIEDERR, {1}},
      {QLX_BRNG_NIEDERR, {9}},
      {QLX_BRNG_NIEDERR, {318}},
      {QLX_BRNG_NIEDERR, {4, 1, QLX_QUASI_POLYNOMIALS, 2, 0x80000003, 3, 2}},
      {QLX_BRNG_NIEDERR, {1, 1, QLX_QUASI_POLYNOMIALS, 0x23004124}},
      {QLX_LEGACY_NIEDERR, {1, 1, QLX_QUASI_POLYNOMIALS, 0xFFFFFFF8}},
      {QLX_BRNG_NIEDERR, direction_seeds(2)},
      {QLX_BRNG_NIEDERR, direction_seeds(320)},
      {QLX_BRNG_NIEDERR, zero_directions},
  };
  for (const auto& [brng, seeds] : sources) {
    SCOPED_TRACE(testing::Message() << std::hex << brng << std::dec << ", dimension " << seeds[0]);
    using Position = void (*)(Stream&, u64 dimension);
    const Position positions[] = {
        [](Stream&, u64) {},
        [](Stream& s, u64) { s.integers(1); },
        [](Stream& s, u64 d) { s.integers(3 * d + 2); },
        [](Stream& s, u64 d) { EXPECT_EQ(__qlxSkipAheadStream(s, 1000 * d + 1), QLX_OK); },
        [](Stream& s, u64 d) {
          EXPECT_EQ(__qlxSkipAheadStream(s, (0xFFFFFFFEull - 2) * d + d / 2), QLX_OK);
        },
        [](Stream& s, u64 d) {
          s.integers(d / 2 + 3);
          EXPECT_EQ(__qlxLeapfrogStream(s, u32(d - 1), QLX_QUASI_ONE_COORDINATE), QLX_OK);
          s.integers(2);
        },
    };
    for (const auto& go_to : positions) {
      Stream stream(brng, seeds);
      go_to(stream, seeds[0]);
      Stream loaded = load(stream.image());
      EXPECT_EQ(loaded.integers(1), stream.integers(1));
    }
  }
}

TEST_F(Images, KnownChunksHaveTheirSizesAndCachesAreCleared) {
  const Bytes plain = Stream(QLX_BRNG_SOBOL, {3}).image();
  const u64 key[] = {1, 2};
  const std::pair<u32, u32> sizes[] = {{1, 8},   {2, 16}, {3, 696}, {4, 1328}, {5, 544},  {6, 56},
                                       {6, 600}, {7, 16}, {8, 8},   {9, 7424}, {10, 396}, {13, 12}};
  for (const auto& [id, size] : sizes) {
    SCOPED_TRACE(id);
    const Stream stream = load(with_chunk(plain, id, size, key));
    const auto* data = static_cast<u8*>(__qlxSearchChunk(stream, id));
    EXPECT_EQ(Bytes(data, data + size), Bytes(size, id >= 3 && id <= 6 ? 0 : 0x55));
    EXPECT_EQ(stream.handle->chunks->key[0], id == 9 ? 1u : 0u) << "writable data is never shared";
    expect_refused(with_chunk(plain, id, size + 4));
  }
  expect_refused(with_chunk(plain, 6, 48));
  expect_refused(with_chunk(plain, 6, 48 + (8 << 19)));
  expect_refused(with_chunk(Stream(QLX_BRNG_MCG31M1).image(), 13, 4));
}

TEST_F(Images, AKeySharesOnlyIdenticalData) {
  const Stream source(QLX_BRNG_SOBOL, direction_seeds(3));
  const StreamChunk& shared = *source.handle->chunks->next;
  Bytes image = source.image();
  EXPECT_EQ(__qlxSearchChunk(load(image), 9), shared.data);
  image.back() ^= 1;
  EXPECT_NE(__qlxSearchChunk(load(image), 9), shared.data);
  const Bytes wider = with_chunk(Stream(QLX_BRNG_SOBOL, {16}).image(), 9, 12288, shared.key);
  EXPECT_NE(__qlxSearchChunk(load(wider), 9), shared.data);

  const Bytes orphan = Stream(QLX_BRNG_SOBOL, direction_seeds(3)).image();
  EXPECT_EQ(__qlxSearchChunk(load(orphan), 9), __qlxSearchChunk(load(orphan), 9));
}

TEST_F(Images, FailuresOfFilesAndMemory) {
  const Stream source(QLX_BRNG_SOBOL, direction_seeds(2));
  const Bytes image = source.image();
  Stream stream;
  for (const size_t length :
       {size_t{0}, size_t{23}, size_t{500}, size_t{11730}, image.size() - 1}) {
    EXPECT_EQ(load_file(stream, Bytes(image.begin(), image.begin() + length)), QLX_READ_FAILED);
  }
  Bytes endless = with_chunk(image, 77, 0);
  put(endless, endless.size() - 4, ~0u);
  EXPECT_EQ(load_file(stream, endless), QLX_READ_FAILED);
  EXPECT_EQ(__qlxLoadStreamF(&stream.handle, "", -1), QLX_OPEN_FAILED);
  EXPECT_EQ(__qlxSaveStreamF(source, path.c_str(), 0), QLX_OPEN_FAILED);

  expect_clean_allocation_failures(
      QLX_NO_MEMORY, [&] { return __qlxSaveStreamF(source, path.data(), path.size()); });
  expect_clean_allocation_failures(QLX_NO_MEMORY, [&] {
    Stream loaded;
    const QlxStatus status = __qlxLoadStreamF(&loaded.handle, path.data(), path.size());
    EXPECT_EQ(loaded.handle != nullptr, status == QLX_OK);
    return status;
  });

  if (!std::filesystem::exists("/dev/full")) return;
  EXPECT_EQ(__qlxSaveStreamF(Stream(QLX_BRNG_MCG31M1), "/dev/full", -1), QLX_CLOSE_FAILED);
  const QlxStatus status = __qlxSaveStreamF(source, "/dev/full", -1);
  EXPECT_TRUE(status == QLX_WRITE_FAILED || status == QLX_CLOSE_FAILED);
}

TEST_F(Images, TooManyChunksAreNotSaved) {
  Stream stream(QLX_BRNG_MCG31M1);
  for (int i = 0; i < 65535; ++i) __qlxAddChunk(stream, 77, nullptr, nullptr, 0);
  Bytes image = stream.image();
  EXPECT_EQ(__qlxGetNumChunks(load(image)), 65535u);
  __qlxAddChunk(stream, 77, nullptr, nullptr, 0);
  EXPECT_EQ(__qlxSaveStreamM(stream, image.data()), QLX_WRITE_FAILED);
  EXPECT_EQ(__qlxSaveStreamF(stream, path.c_str(), -1), QLX_WRITE_FAILED);
}

// The chunks' data lie in a range that no access may touch, and are never the stream's to free.
TEST_F(Images, ImagesPastTwoGigabytesAreNotSaved) {
  constexpr u64 kRange = u64{1} << 32;
  constexpr u32 kLargest = 0x7FFFFFFF - 32 - 24;  // the one chunk of an image of 2^31 - 1 bytes
  void* const data = reserve_range(kRange);
  ASSERT_NE(data, nullptr);
  const auto untouched = [&](Stream& stream, u32 size) {
    EXPECT_EQ(__qlxAddChunk(stream, 77, nullptr, data, size), QLX_OK);
    return __qlxGetStreamSize(stream);
  };
  const auto disown = [](Stream& stream) {
    for (StreamChunk* chunk = stream.handle->chunks; chunk; chunk = chunk->next) {
      chunk->data = nullptr;
    }
  };

  Stream largest(QLX_BRNG_MCG31M1), larger(QLX_BRNG_MCG31M1), quarters(QLX_BRNG_MCG31M1);
  EXPECT_EQ(untouched(largest, kLargest), 0x7FFFFFFF);
  EXPECT_EQ(untouched(larger, kLargest + 1), QLX_WRITE_FAILED);
  EXPECT_EQ(untouched(quarters, 1 << 30), 32 + 24 + (1 << 30));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(untouched(quarters, 1 << 30), QLX_WRITE_FAILED);
  for (Stream* refused : {&larger, &quarters}) {
    EXPECT_EQ(__qlxSaveStreamM(*refused, static_cast<u8*>(data)), QLX_WRITE_FAILED);
    EXPECT_EQ(__qlxSaveStreamF(*refused, path.c_str(), -1), QLX_WRITE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  for (Stream* stream : {&largest, &larger, &quarters}) disown(*stream);
  release_range(data, kRange);
}

void exercise(const Stream& stream) {
  const BrngProperties row = stream.row();
  std::vector<double> r(2 * 700);
  for (const i32 n : {3, 700}) {
    row.dBRng(stream, n, r.data(), 0, 1);
    row.iBRng(stream, n, reinterpret_cast<u32*>(r.data()));
    __qlxSkipAheadStream(stream, n);
    __qlxLeapfrogStream(stream, n % 2, QLX_QUASI_ONE_COORDINATE);
  }
  Stream(stream).image();
}

// Damage goes where the indices are: to the header, both ends of the state, and the chunk records.
// The sanitizers see what the statuses do not.
TEST_F(Images, MutantsAreRefusedOrHarmless) {
  std::mt19937 random(1);
  int accepted = 0, refused = 0;
  for (Stream& source : reproducible_streams()) {
    source.integers(5);
    const Bytes sound = with_chunk(source.image(), 2, 16);
    const size_t state_end = source.row().StateSize + kStateShift;
    const size_t places[] = {0, 24, state_end - 24, state_end, sound.size() - 40};
    for (int trial = 0; trial < 150; ++trial) {
      Bytes image = sound;
      for (int i = 0; i <= trial % 2; ++i) {
        const u32 values[] = {u32(random()), u32(random() % 16), u32(random() % 700), ~0u};
        const size_t place = places[random() % 5];
        const size_t offset = place + random() % 6 * 4;
        put(image, offset, values[random() % 4]);
      }
      Stream stream;
      const QlxStatus status = load_file(stream, image);
      ASSERT_EQ(stream.handle != nullptr, status == QLX_OK);
      ++(status == QLX_OK ? accepted : refused);
      // Memory has no end to run into, so it only gets images that are as long as they claim.
      if (status == QLX_OK) exercise(load(image));
      if (status == QLX_BAD_FILE_IMAGE) expect_refused(image);
    }
  }
  EXPECT_GT(std::min(accepted, refused), 500);
}

}  // namespace
}  // namespace zeb::test
