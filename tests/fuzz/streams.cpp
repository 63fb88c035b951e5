// Stream creation: any generator with any seeds, then the operations on a stream that was made.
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

void check_copies(StreamState* stream, int32_t n) {
  Stream copy;
  if (__qlxCopyStream(&copy.state, stream) == QLX_OK) {
    expect_same_future(stream, copy.state, n, "a copy goes on as its source");
  }
  const int32_t size = __qlxGetStreamSize(stream);
  expect(size > 0, "a stream has an image");
  std::vector<uint8_t> image(size);
  expect(__qlxSaveStreamM(stream, image.data()) == QLX_OK, "a stream is saved");
  Stream loaded;
  expect(__qlxLoadStreamM(&loaded.state, image.data()) == QLX_OK, "a saved stream loads");
  expect_same_future(stream, loaded.state, n, "a loaded stream goes on as the saved one");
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
  check_copies(stream.state, in.within(1, 100));
  return 0;
}

}  // namespace zeb::fuzz
