// R250: the shift-register generator x[n] = x[n-250] xor x[n-147] on 32-bit words.
#include "rng/generators/modular.h"
#include "rng/generators/scaling.h"

namespace zeb::rng {
namespace {

constexpr i32 kLongLag = 250, kShortLag = 147, kGap = kLongLag - kShortLag;

struct R250State : StreamState {
  u32 w[kLongLag];  // the last values, as a ring
  u32 i, j;         // where x[n-250] and x[n-147] are

  void seed(Seeds seeds) {
    if (std::ssize(seeds) >= kLongLag) return restart(seeds.data());
    u32 words[kLongLag];
    u32 y = nonzero(seeds.empty() ? 1 : seeds[0]);
    for (u32& word : words) word = y *= 69069;
    // A triangle of bits makes the 32 bit columns linearly independent.
    for (int t = 0; t < 32; ++t) words[3 + 7 * t] = (words[3 + 7 * t] & ~0u >> t) | 0x80000000 >> t;
    restart(words);
  }

  bool is_sound() const { return i < kLongLag && j == (i + kGap) % kLongLag; }

  void integers(i32 n, u32* r) {
    if (n < kLongLag) return on_ring(n, r);
    on_ring(kLongLag, r);
    xor_words(r + kLongLag, r, r + kGap, n - kLongLag);
    restart(r + n - kLongLag);
  }

  template <class T>
  void uniform(i32 n, T* r, T a, T b) {
    scale_integers(*this, n, r, from_lower_end<double>(a, b));
  }

 private:
  void restart(const u32* last_values) {
    std::copy_n(last_values, kLongLag, w);
    i = 0;
    j = kGap;
  }

  // In runs that end where either index wraps.
  void on_ring(i32 n, u32* r) {
    while (n > 0) {
      const i32 run = std::min<i32>(n, kLongLag - std::max(i, j));
      xor_words(w + i, w + i, w + j, run);
      r = std::copy_n(w + i, run, r);
      i = (i + run) % kLongLag;
      j = (j + run) % kLongLag;
      n -= run;
    }
  }
};

}  // namespace

ZEB_RNG_GENERATOR(R250, R250State)

}  // namespace zeb::rng
