// What the random-number drivers share: the generators, and a stream that deletes itself.
#pragma once

#include <cstring>
#include <vector>

#include "fuzz/input.h"
#include "zeb/rng.h"

namespace zeb::fuzz {

inline constexpr int32_t kGenerators[] = {
    QLX_BRNG_MCG31M1, QLX_BRNG_R250,      QLX_BRNG_MRG32K3A, QLX_BRNG_MCG59,
    QLX_BRNG_WH,      QLX_BRNG_SOBOL,     QLX_BRNG_NIEDERR,  QLX_BRNG_MT19937,
    QLX_BRNG_MT2203,  QLX_BRNG_SFMT19937, QLX_BRNG_ARS5,     QLX_BRNG_PHILOX4X32X10,
    QLX_LEGACY_SOBOL, QLX_LEGACY_NIEDERR, QLX_LEGACY_WH};

struct Stream {
  StreamState* state = nullptr;

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (state) expect(__qlxDeleteStream(&state) == QLX_OK && !state, "a stream is deleted");
  }
};

// A generator, a member of a set, and seeds, all from the input. Quasi-random generators also get
// the caller's tables that the seeds may hold.
inline int32_t pick_generator(Input& in) {
  int32_t brng = kGenerators[in.pick(std::size(kGenerators))];
  if (brng == QLX_BRNG_WH) brng += in.pick(QLX_WH_MEMBERS + 1);
  if (brng == QLX_BRNG_MT2203) brng += in.pick(QLX_MT2203_MEMBERS + 1);
  return brng;
}

inline std::vector<uint32_t> pick_seeds(Input& in) {
  std::vector<uint32_t> seeds(in.pick(in.flag() ? 40 : 5));
  for (uint32_t& seed : seeds) seed = in.flag() ? in.pick(16) : in.take<uint32_t>();
  return seeds;
}

// The next uniform numbers of a stream, which must lie in [0, 1].
inline std::vector<double> draw(StreamState* stream, int32_t n, QlxStatus& status) {
  std::vector<double> r(n, -1);
  status = _qlxdRngUniform(QLX_METHOD_DEFAULT, stream, n, r.data(), 0, 1);
  if (status == QLX_OK) {
    for (const double u : r) expect(u >= 0 && u <= 1, "a uniform number lies in [0, 1]");
  }
  return r;
}

// Two streams that must go on alike.
inline void expect_same_future(StreamState* a, StreamState* b, int32_t n, const char* what) {
  QlxStatus status_a, status_b;
  const std::vector<double> ra = draw(a, n, status_a), rb = draw(b, n, status_b);
  expect(status_a == status_b, what);
  if (status_a == QLX_OK) expect(std::memcmp(ra.data(), rb.data(), n * sizeof(double)) == 0, what);
}

}  // namespace zeb::fuzz
