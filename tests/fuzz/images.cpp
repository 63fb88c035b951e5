// The image loaders: the image of a real stream, cut short, lengthened or with bytes changed.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz/generators.h"

namespace zeb::fuzz {
namespace {

// A stream of any generator, the caller's own among them, with some draws behind it, and with the
// chunks that distributions keep.
std::vector<uint8_t> saved_image(Input& in) {
  const int32_t brng = pick_generator(in);
  const std::vector<uint32_t> seeds = pick_seeds(in);
  show("image of generator %#x with %zu seeds\n", brng, seeds.size());
  Stream stream;
  if (__qlxNewStreamEx(&stream.state, brng, seeds.size(), seeds.data()) != QLX_OK) return {};
  double r[64];
  float f[64];
  int32_t k[64];
  _qlxdRngUniform(QLX_METHOD_DEFAULT, stream.state, in.pick(64), r, 0, 1);
  const uint32_t chunks = in.take<uint8_t>();
  if (chunks & 1) _qlxdRngGaussian(QLX_GAUSSIAN_BOX_MULLER_PAIRS, stream.state, 3, r, 0, 1);
  if (chunks & 2) _qlxsRngGaussian(QLX_GAUSSIAN_BOX_MULLER_PAIRS, stream.state, 3, f, 0, 1);
  if (chunks & 4) _qlxiRngPoisson(QLX_POISSON_EXACT, stream.state, 3, k, 30);
  if (chunks & 8) _qlxdRngGamma(QLX_METHOD_DEFAULT, stream.state, 3, r, 2.5, 0, 1);
  if (chunks & 16) _qlxsRngGamma(QLX_METHOD_DEFAULT, stream.state, 3, f, 2.5f, 0, 1);
  if (chunks & 32) _qlxiRngBinomial(QLX_METHOD_DEFAULT, stream.state, 3, k, in.pick(1000), 0.4);
  if (chunks & 64) _qlxiRngHypergeometric(QLX_METHOD_DEFAULT, stream.state, 3, k, 500, 200, 300);
  if (chunks & 128) _qlxiRngNegbinomial(QLX_METHOD_DEFAULT, stream.state, 3, k, 40, 0.5);
  std::vector<uint8_t> image(__qlxGetStreamSize(stream.state));
  if (__qlxSaveStreamM(stream.state, image.data()) != QLX_OK) return {};
  return image;
}

void damage(Input& in, std::vector<uint8_t>& image) {
  for (int edits = in.pick(6); edits > 0 && !image.empty(); --edits) {
    const size_t at = in.take<uint16_t>() % (image.size() + 1);
    switch (in.pick(4)) {
      case 0: image.resize(at); break;
      case 1: image.resize(image.size() + in.pick(64), in.take<uint8_t>()); break;
      case 2: {
        const uint32_t word = in.take<uint32_t>();
        for (size_t b = 0; b < 4 && at + b < image.size(); ++b) image[at + b] = word >> (8 * b);
        break;
      }
      default:
        if (at < image.size()) image[at] ^= in.take<uint8_t>();
    }
  }
}

// The loaded stream must behave as a stream: draw from it, save it and load that again.
void use(StreamState* stream, const std::vector<uint8_t>& image) {
  show("loaded %zu bytes\n", image.size());
  QlxStatus status;
  const std::vector<double> u = draw(stream, 50, status);
  show("status %d, uniforms %a %a %a\n", status, u[0], u[1], u[2]);
  // Each of the chunks that an image may carry is read.
  int32_t k[16];
  double r[16];
  float f[16];
  _qlxiRngPoisson(QLX_POISSON_EXACT, stream, 16, k, 30);
  _qlxdRngGaussian(QLX_GAUSSIAN_BOX_MULLER_PAIRS, stream, 3, r, 0, 1);
  _qlxsRngGaussian(QLX_GAUSSIAN_BOX_MULLER_PAIRS, stream, 3, f, 0, 1);
  _qlxdRngGamma(QLX_METHOD_DEFAULT, stream, 3, r, 2.5, 0, 1);
  _qlxsRngGamma(QLX_METHOD_DEFAULT, stream, 3, f, 2.5f, 0, 1);
  _qlxiRngBinomial(QLX_METHOD_DEFAULT, stream, 16, k, 100, 0.4);
  _qlxiRngHypergeometric(QLX_METHOD_DEFAULT, stream, 16, k, 500, 200, 300);
  _qlxiRngNegbinomial(QLX_METHOD_DEFAULT, stream, 16, k, 40, 0.5);
  Stream from_memory;
  expect(__qlxLoadStreamM(&from_memory.state, image.data()) == QLX_OK,
         "an image that loads from a file loads from memory");
  std::vector<uint8_t> again(__qlxGetStreamSize(stream));
  expect(__qlxSaveStreamM(stream, again.data()) == QLX_OK, "a loaded stream is saved");
  Stream reloaded;
  expect(__qlxLoadStreamM(&reloaded.state, again.data()) == QLX_OK, "a saved stream loads");
}

}  // namespace

int images(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::vector<uint8_t> image = saved_image(in);
  damage(in, image);
  // The file loader knows where the image ends; the memory loader may be trusted with the bytes
  // only once that has accepted them.
  static const int file = memfd_create("image", 0);
  expect(file >= 0, "a file for the image");
  expect(ftruncate(file, 0) == 0 &&
             pwrite(file, image.data(), image.size(), 0) == static_cast<ssize_t>(image.size()),
         "the image is written");
  const std::string name = "/proc/self/fd/" + std::to_string(file);
  Stream stream;
  const QlxStatus status = __qlxLoadStreamF(&stream.state, name.c_str(), -1);
  expect((status == QLX_OK) == (stream.state != nullptr), "a failed load leaves no stream");
  if (status == QLX_OK) use(stream.state, image);
  return 0;
}

}  // namespace zeb::fuzz
