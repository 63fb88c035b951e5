/*
 * Checks streams whose numbers come from a callback that refills a ring buffer supplied by the
 * caller. The callback writes a running count, so a lost, repeated or reordered number shows in
 * the expected values. The callback and the tests talk through one global, which the fixture
 * resets before it creates its stream; a test then changes that global between draws to shorten
 * refills or make them fail.
 */
#include <cmath>
#include <functional>
#include <numeric>

#include "support/allocations.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

// The callback writes 0, 1, 2, ... and notes {min, max, start} of each call, and the stream that
// made it.
struct Feed {
  // Caps one refill. The default exceeds the rings used here, so a refill then writes as many
  // numbers as it is offered.
  i32 most = 100;
  std::function<i32(i32* size, i32* max)> misbehave = nullptr;
  u32 next = 0;
  std::vector<std::vector<i32>> calls = {};
  std::vector<StreamState*> callers = {};
} feed;

template <class T>
i32 refill(StreamState* stream, i32* size, T* buffer, i32* min, i32* max, i32* start) {
  // Returns before anything is recorded or written, so the count, the call log and the ring stay
  // as they were.
  if (feed.misbehave) return feed.misbehave(size, max);
  feed.calls.push_back({*min, *max, *start});
  feed.callers.push_back(stream);
  const i32 count = std::min(*max, feed.most);
  // Writing starts at the stream's slot and wraps: from slot 6 of 8, eight numbers fill 6, 7, then
  // 0 to 5.
  for (i32 i = 0; i < count; ++i) buffer[(*start + i) % *size] = feed.next++;
  return count;
}

class Abstract : public testing::Test {
 protected:
  Abstract() {
    feed = {};
    EXPECT_EQ(__qlxiNewAbstractStream(&stream.handle, 8, buffer.data(), refill), QLX_OK);
  }

  // Declared before the stream that points into it, so it is destroyed after it.
  Words buffer = Words(8);
  Stream stream;
};

TEST_F(Abstract, CallsBackOnlyWhenTheRingRunsDry) {
  stream.integers(0);
  EXPECT_EQ(stream.integers(3), (Words{0, 1, 2}));
  stream.integers(5);
  feed.most = 3;
  stream.integers(4);
  feed.most = 8;
  stream.integers(12);
  // min is what the request still lacks, capped at the ring's size. The draw of 4 gets 3 numbers,
  // then asks for 1 from slot 3 and leaves 2 over; the draw of 12 uses those, lacks 10 and so asks
  // for 8, then 2.
  const std::vector<std::vector<i32>> calls = {
      {3, 8, 0}, {4, 8, 0}, {1, 8, 3}, {8, 8, 6}, {2, 8, 6}};
  EXPECT_EQ(feed.calls, calls);
}

TEST_F(Abstract, DeliversInTheOrderWritten) {
  Words all, expected(210);
  std::iota(expected.begin(), expected.end(), 0);
  for (i32 n = 1; n <= 20; ++n) {
    // Refill limits run from 1 to 9, out of step with the request sizes; the 210 words are 1 + 2 +
    // ... + 20.
    feed.most = 1 + n * 5 % 9;
    for (const u32 word : stream.integers(n)) all.push_back(word);
  }
  EXPECT_EQ(all, expected);
}

// The copy and its source share the ring: each keeps its own place in it, and a refill by one
// writes over what the other has yet to give. The integer and the real streams copy alike.
TEST_F(Abstract, ACopySharesTheBufferAndTheCallback) {
  EXPECT_EQ(stream.integers(3), (Words{0, 1, 2}));
  Stream copy = stream;
  EXPECT_EQ(copy.integers(5), (Words{3, 4, 5, 6, 7})) << "what the source would give next";
  // This refill puts 8 to 15 in slots 0 to 7, so the source, still at slot 3, reads 11 next.
  EXPECT_EQ(copy.integers(2), (Words{8, 9}));
  EXPECT_EQ(stream.integers(5), (Words{11, 12, 13, 14, 15})) << "in place of 3 to 7";
  EXPECT_EQ(stream.integers(1), (Words{16}));
  EXPECT_EQ(feed.callers, (std::vector<StreamState*>{stream, copy, stream}));

  feed = {};
  double doubles[4];
  Stream reals;
  ASSERT_EQ(__qlxdNewAbstractStream(&reals.handle, 4, doubles, 0, 8, refill), QLX_OK);
  EXPECT_EQ(reals.uniform<double>(1, 0, 8), (std::vector<double>{0}));
  Stream real_copy = reals;
  EXPECT_EQ(real_copy.uniform<double>(4, 0, 8), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(reals.uniform<double>(3, 0, 8), (std::vector<double>{5, 6, 7})) << "in place of 1 to 3";
}

TEST_F(Abstract, ABadRefillLeavesThePosition) {
  stream.integers(6);
  const Bytes before = stream.image();
  const struct {
    i32 size, max, written;
    QlxStatus status;
  } cases[] = {{8, 8, 0, QLX_EMPTY_REFILL}, {8, 8, -1, QLX_BAD_REFILL}, {8, 8, 9, QLX_BAD_REFILL},
               {0, 8, 1, QLX_BAD_REFILL},   {9, 8, 1, QLX_BAD_REFILL},  {8, 9, 9, QLX_BAD_REFILL}};
  u32 r[20];
  for (const auto& bad : cases) {
    feed.misbehave = [&](i32* size, i32* max) {
      return *size = bad.size, *max = bad.max, bad.written;
    };
    EXPECT_EQ(__qlxiBRngiAbstract(stream, 20, r), bad.status);
    // The two numbers left in the ring are not consumed by the failed draw either: 6 and 7 still
    // come first below.
    EXPECT_EQ(stream.image(), before);
  }
  feed.misbehave = [](i32* size, i32*) { return *size = 2; };  // a smaller ring is allowed
  // The callback claims two numbers without writing them, so slots 0 and 1 repeat their old 0 and
  // 1.
  EXPECT_EQ(stream.integers(7), (Words{6, 7, 0, 1, 0, 1, 0}));
}

TEST_F(Abstract, RealsAreMappedAndOtherTypesRefused) {
  double doubles[4];
  float floats[4];
  Stream d, s;
  ASSERT_EQ(__qlxdNewAbstractStream(&d.handle, 4, doubles, -2, 6, refill), QLX_OK);
  ASSERT_EQ(__qlxsNewAbstractStream(&s.handle, 4, floats, 4, 8, refill), QLX_OK);
  // The count 0, 1, 2 is mapped from [-2, 6) to [2, 4): 0 gives 2 + 2 * 2 / 8 = 2.5.
  EXPECT_EQ(d.uniform<double>(3, 2, 4), (std::vector{2.5, 2.75, 3.0}));
  // The first draw took 0 to 3 into its ring, so this one starts at 4, the lower end of its
  // interval; drawing in the other order would change both results.
  EXPECT_EQ(s.uniform<float>(2, 1, 2), (std::vector{1.f, 1.25f}));
  EXPECT_EQ(stream.row().dBRng(stream, 1, doubles, 0, 1), QLX_WRONG_NUMBER_TYPE);
  EXPECT_EQ(d.row().sBRng(d, 1, floats, 0, 1), QLX_WRONG_NUMBER_TYPE);
  EXPECT_EQ(s.row().iBRng(s, 1, buffer.data()), QLX_WRONG_NUMBER_TYPE);
  EXPECT_EQ(__qlxSkipAheadStream(d, 1), QLX_NO_SKIP_AHEAD);
}

TEST_F(Abstract, BadArguments) {
  StreamState* none = nullptr;
  double doubles[1];
  float floats[1];
  EXPECT_EQ(__qlxiNewAbstractStream(&none, 0, buffer.data(), refill), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxiNewAbstractStream(&none, -1, buffer.data(), refill), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxiNewAbstractStream(&none, 1, nullptr, refill), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxiNewAbstractStream(&none, 1, buffer.data(), nullptr), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxdNewAbstractStream(&none, 1, doubles, 1, 1, refill), QLX_BAD_ARGUMENT);
  EXPECT_EQ(__qlxsNewAbstractStream(&none, 1, floats, 0, NAN, refill), QLX_BAD_ARGUMENT);
  EXPECT_EQ(none, nullptr);
  expect_clean_allocation_failures(QLX_NO_MEMORY, [&] {
    Stream made;
    return __qlxdNewAbstractStream(&made.handle, 1, doubles, 0, 1, refill);
  });
  // The state is altered after a valid creation, so the error must come from the draw itself.
  stream.word(32) = stream.word(36) = 0;
  EXPECT_EQ(__qlxiBRngiAbstract(stream, 1, buffer.data()), QLX_NULL_POINTER);
}

}  // namespace
}  // namespace zeb::test
