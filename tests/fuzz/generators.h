// What the random-number drivers share: the generators, and a stream that deletes itself.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/input.h"
#include "rng/built_in.h"
#include "zeb/rng.h"

namespace zeb::fuzz {

// The built-in generators whose sequences the seeds fix, from the module's own list, in its
// order, and then the older ids of three of them.
inline const std::vector<int32_t>& generators() {
  static const std::vector<int32_t> ids = [] {
    std::vector<int32_t> ids;
    for (const zeb::rng::BuiltInGenerator& generator : zeb::rng::kBuiltInGenerators) {
      if (generator.origin == zeb::rng::Origin::kSequence) ids.push_back(generator.id);
    }
    ids.insert(ids.end(), {QLX_LEGACY_SOBOL, QLX_LEGACY_NIEDERR, QLX_LEGACY_WH});
    return ids;
  }();
  return ids;
}

struct Stream {
  StreamState* state = nullptr;

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (state) expect(__qlxDeleteStream(&state) == QLX_OK && !state, "a stream is deleted");
  }
};

// A fraction of an interval, as a generator gives it: often an end, or next to one, and now and
// then what only a generator that breaks its contract gives, NaN or a number far outside.
inline double pick_fraction(Input& in) {
  static constexpr double kAwkward[] = {0,   1,   1 - 0x1p-53, 0x1p-53, 1 - 0x1p-24, 1e-300,
                                        0.9, NAN, 1e300,       -1e300,  INFINITY,    -0.5};
  return in.flag() ? kAwkward[in.pick(std::size(kAwkward))] : in.take<uint16_t>() / 65536.0;
}

// A generator of the caller's own, registered once. Each of its streams gives the fractions of
// `caller_fractions` in turn, over and over, as a + (b - a) f on the interval [a, b) asked of it,
// and its integers are those fractions of 2^32, saturated. A stream's record holds only where it
// is in that cycle and the step of a leapfrog.
inline thread_local std::vector<double> caller_fractions = {0.5};

struct CallerStream {
  StreamState head;
  uint64_t position;
  uint32_t stride;
};

template <class T>
inline QlxStatus caller_output(StreamState* stream, int32_t n, T* r, T a, T b) {
  auto& state = *reinterpret_cast<CallerStream*>(stream);
  for (int32_t i = 0; i < n; ++i, state.position += state.stride) {
    r[i] = a + (b - a) * T(caller_fractions[state.position % caller_fractions.size()]);
  }
  return QLX_OK;
}

inline QlxStatus caller_words(StreamState* stream, int32_t n, uint32_t* r) {
  double f[64];
  for (int32_t done = 0; done < n; done += 64) {
    const int32_t count = std::min(n - done, 64);
    caller_output<double>(stream, count, f, 0, 0x1p32);
    for (int32_t i = 0; i < count; ++i) {
      r[done + i] = f[i] >= 0 ? f[i] < 0x1p32 ? uint32_t(f[i]) : UINT32_MAX : 0;
    }
  }
  return QLX_OK;
}

inline QlxStatus caller_init(int32_t method, StreamState* stream, int32_t n, const uint32_t* p) {
  auto& state = *reinterpret_cast<CallerStream*>(stream);
  switch (method) {
    case QLX_INIT_SEED: state.position = n > 0 ? p[0] : 0, state.stride = 1; return QLX_OK;
    case QLX_INIT_LEAPFROG:
      if (n < 1 || p[0] >= uint32_t(n)) return QLX_BAD_STREAM_COUNT;
      state.position += uint64_t{p[0]} * state.stride, state.stride *= n;
      return QLX_OK;
    case QLX_INIT_SKIP_AHEAD:
    case QLX_INIT_LONG_SKIP_AHEAD: {
      if (n < 1) return QLX_BAD_ARGUMENT;
      uint64_t skip;
      std::memcpy(&skip, p, sizeof skip);
      state.position += skip * state.stride;
      return QLX_OK;
    }
    default: return QLX_BAD_METHOD;
  }
}

inline int32_t caller_generator() {
  static const int32_t brng = [] {
    const BrngProperties row = {.StateSize = sizeof(CallerStream),
                                .SeedCount = 1,
                                .CanBeZero = 1,
                                .WordBytes = 4,
                                .BitCount = 32,
                                .reserved = 0,
                                .InitStream = caller_init,
                                .sBRng = caller_output<float>,
                                .dBRng = caller_output<double>,
                                .iBRng = caller_words};
    return __qlxRegisterBrng(&row);
  }();
  expect(brng > 0, "the caller's generator is registered");
  return brng;
}

// A generator, a member of a set, and seeds, all from the input. Quasi-random generators also get
// the caller's tables that the seeds may hold. The caller's generator gets its fractions.
inline int32_t pick_generator(Input& in) {
  const uint32_t choice = in.pick(generators().size() + 1);
  if (choice == generators().size()) {
    caller_fractions.resize(in.within(1, 4));
    for (double& f : caller_fractions) f = pick_fraction(in);
    for (const double f : caller_fractions) show("caller's fraction %a\n", f);
    return caller_generator();
  }
  const int32_t brng = generators()[choice];
  for (const zeb::rng::BuiltInGenerator& generator : zeb::rng::kBuiltInGenerators) {
    if (brng == generator.id && generator.members > 1) return brng + in.pick(generator.members + 1);
  }
  return brng;
}

inline std::vector<uint32_t> pick_seeds(Input& in) {
  std::vector<uint32_t> seeds(in.pick(in.flag() ? 40 : 5));
  for (uint32_t& seed : seeds) seed = in.flag() ? in.pick(16) : in.take<uint32_t>();
  return seeds;
}

// Whether the stream's numbers lie where its generator promises: any but the caller's keeps its
// contract, and the caller's does while its fractions lie in [0, 1].
inline bool keeps_contract(const StreamState* stream) {
  if (int32_t(__qlxGetStreamStateBrng(stream)) != caller_generator()) return true;
  return std::ranges::all_of(caller_fractions, [](double f) { return f >= 0 && f <= 1; });
}

// The next uniform numbers of a stream, which must lie in [0, 1] if it keeps its contract.
inline std::vector<double> draw(StreamState* stream, int32_t n, QlxStatus& status) {
  std::vector<double> r(n, -1);
  status = _qlxdRngUniform(QLX_METHOD_DEFAULT, stream, n, r.data(), 0, 1);
  if (status == QLX_OK && keeps_contract(stream)) {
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
