// TRNG: the processor's own generator, RDRAND. There is no sequence to repeat or to skip along.
#include <immintrin.h>

#include "rng/generators/scaling.h"

namespace zeb::rng {
namespace {

[[gnu::target("rdrnd")]] bool attempt(u32& value) { return _rdrand32_step(&value); }

[[gnu::target("rdrnd")]] bool attempt(u64& value) {
  unsigned long long drawn;
  const bool succeeded = _rdrand64_step(&drawn);
  value = drawn;
  return succeeded;
}

struct TrngState : StreamState {
  u32 reserved;
  u32 retry_limit;  // attempts for each draw

  void seed(Seeds seeds) {
    constexpr u32 kDefaultLimit = 10;
    reserved = 0;
    retry_limit = seeds.size() >= 2 && seeds[1] != 0 ? seeds[1] : kDefaultLimit;
  }

  // Any limit loads; with one of 0, every draw fails.
  bool is_sound() const { return true; }

  QlxStatus integers(i32 n, u32* r) const {
    return words(n, [r](i32 i, u32 word) { r[i] = word; });
  }

  QlxStatus uniform(i32 n, float* r, float a, float b) const {
    const float scale = (b - a) * kWordUnit;
    return words(n, [=](i32 i, u32 word) { r[i] = static_cast<float>(word) * scale + a; });
  }

  QlxStatus uniform(i32 n, double* r, double a, double b) const {
    if (!__qlxCPUisRDRAND()) return QLX_NO_RDRAND;
    const double scale = (b - a) * 0x1p-64;
    for (i32 i = 0; i < n; ++i) {
      u64 value;
      if (!draw(value)) return QLX_RETRIES_EXHAUSTED;
      r[i] = static_cast<double>(value) * scale + a;
    }
    return QLX_OK;
  }

 private:
  bool draw(auto& value) const {
    for (u32 i = 0; i < retry_limit; ++i) {
      if (attempt(value)) return true;
    }
    return false;
  }

  // emit(i, word) for n words, two from each draw.
  QlxStatus words(i32 n, auto emit) const {
    if (!__qlxCPUisRDRAND()) return QLX_NO_RDRAND;
    for (i32 i = 0; i + 1 < n; i += 2) {
      u64 pair;
      if (!draw(pair)) return QLX_RETRIES_EXHAUSTED;
      emit(i, pair);
      emit(i + 1, pair >> 32);
    }
    if (n % 2 != 1) return QLX_OK;
    u32 last;
    if (!draw(last)) return QLX_RETRIES_EXHAUSTED;
    emit(n - 1, last);
    return QLX_OK;
  }
};

}  // namespace

ZEB_RNG_GENERATOR(TRNG, TrngState)

}  // namespace zeb::rng
