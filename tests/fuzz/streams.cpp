// Stream creation: any generator with any seeds, the caller's own among them, then the operations
// on a stream that was made, and the arithmetic of skip-ahead.
#include "fuzz/generators.h"

namespace zeb::fuzz {
namespace {

void move_on(Input& in, StreamState* stream) {
  switch (in.pick(4)) {
    case 0: __qlxLeapfrogStream(stream, in.pick(8), in.within(-1, 8)); break;
    case 1: __qlxSkipAheadStream(stream, in.flag() ? in.pick(1000) : in.take<uint64_t>()); break;
    case 2: {
      const uint64_t skip[3] = {in.take<uint64_t>(), in.take<uint64_t>(), in.take<uint64_t>()};
      __qlxSkipAheadStreamEx(stream, in.within(1, 3), skip);
      break;
    }
    default: break;
  }
}

// Numbers of the other kinds, which continue the same sequence.
void draw_other_kinds(Input& in, StreamState* stream) {
  const int32_t n = in.within(0, 100);
  std::vector<float> f(n);
  _qlxsRngUniform(in.flag() ? QLX_METHOD_ACCURATE : QLX_METHOD_DEFAULT, stream, n, f.data(), 0, 1);
  std::vector<uint32_t> words(4 * n);
  _qlxiRngUniformBits(QLX_METHOD_DEFAULT, stream, n, words.data());
}

void check_image(StreamState* stream, int32_t n) {
  const int32_t size = __qlxGetStreamSize(stream);
  expect(size > 0, "a stream has an image");
  std::vector<uint8_t> image(size);
  expect(__qlxSaveStreamM(stream, image.data()) == QLX_OK, "a stream is saved");
  Stream loaded;
  expect(__qlxLoadStreamM(&loaded.state, image.data()) == QLX_OK, "a saved stream loads");
  expect_same_future(stream, loaded.state, n, "a loaded stream goes on as the saved one");
}

// A stream of the same generator may be given the state, and one of the next member of a set too,
// unless the set reads its parameters from the member.
void check_copies(StreamState* stream, int32_t n) {
  Stream copy;
  if (__qlxCopyStream(&copy.state, stream) == QLX_OK) {
    expect_same_future(stream, copy.state, n, "a copy goes on as its source");
    const uint32_t brng = __qlxGetStreamStateBrng(stream);
    for (const uint32_t member_step : {0, 1}) {
      Stream other;
      if (__qlxNewStreamEx(&other.state, brng + member_step, 0, nullptr) == QLX_OK &&
          __qlxCopyStreamState(other.state, stream) == QLX_OK) {
        expect_same_future(stream, other.state, n, "a stream given another's state goes on as it");
        check_image(other.state, n);
      }
    }
  }
  check_image(stream, n);
}

// The arithmetic of skip-ahead, with any modulus and exponents, and as often with a modulus of 0
// (which stands for 2^32) and exponents from 1 to 64, which are also those of an input that has run
// out: a power splits over a sum of exponents, and so does a matrix power over a sum of counts.
void check_arithmetic(Input& in) {
  const uint32_t modulus = in.flag() ? 0 : in.take<uint32_t>();
  const auto reduced = [=](uint64_t value) {
    return modulus ? uint32_t(value % modulus) : uint32_t(value);
  };
  const uint32_t base = in.take<uint32_t>();
  const auto exponent = [&]() -> uint64_t {
    return in.flag() ? in.take<uint32_t>() : in.within(1, 64);
  };
  const uint64_t first = exponent(), second = exponent();
  show("modulus %u, base %u, exponents %llu and %llu\n", modulus, base, (unsigned long long)first,
       (unsigned long long)second);
  const uint64_t product =
      uint64_t{__qlxiPowMod(base, first, modulus)} * __qlxiPowMod(base, second, modulus);
  expect(reduced(__qlxiPowMod(base, first + second, modulus)) == reduced(product),
         "a modular power splits over a sum of exponents");

  const uint32_t row[] = {in.take<uint32_t>(), in.take<uint32_t>(), in.take<uint32_t>()};
  uint32_t apart[] = {in.take<uint32_t>(), in.take<uint32_t>(), in.take<uint32_t>()};
  uint32_t together[] = {apart[0], apart[1], apart[2]};
  __qlxiVect3PowMod(apart, row, modulus, first);
  __qlxiVect3PowMod(apart, row, modulus, second);
  const uint64_t sum[] = {first + second, 0};
  __qlxiVect3PowArrayMod(together, row, modulus, 2, sum);
  for (int i = 0; i < 3; ++i) {
    expect(reduced(apart[i]) == reduced(together[i]), "a matrix power splits over a sum of counts");
  }
}

}  // namespace

int streams(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int32_t brng = pick_generator(in);
  const std::vector<uint32_t> seeds = pick_seeds(in);
  Stream stream;
  const QlxStatus made = __qlxNewStreamEx(&stream.state, brng, seeds.size(), seeds.data());
  if (made != QLX_OK || !stream.state) return 0;
  QlxStatus status;
  draw(stream.state, in.within(1, 300), status);
  move_on(in, stream.state);
  draw_other_kinds(in, stream.state);
  check_copies(stream.state, in.within(1, 100));
  check_arithmetic(in);
  return 0;
}

}  // namespace zeb::fuzz
