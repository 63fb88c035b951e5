// MCG59: x = 13^13 x modulo 2^59. The seed is the first output.
#include "rng/generators/generator.h"
#include "rng/generators/modular.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

constexpr u64 kMask = (u64{1} << 59) - 1, kMultiplier = 302875106592253;

constexpr auto multiply = [](u64 x, u64 y) { return x * y & kMask; };

struct Mcg59State : StreamState {
  u64 x;  // the next output
  u64 a;  // the multiplier, which a leapfrog changes

  void seed(Seeds seeds) {
    u32 halves[2];
    copy_seeds(seeds, halves, 0);
    x = nonzero(std::bit_cast<u64>(halves) & kMask);
    a = kMultiplier;
  }

  void leapfrog(u32 k, i32 nstreams) { leapfrog_steps(x, a, k, nstreams, multiply); }
  void skip(u64 count) { skip_steps(x, a, count, multiply); }
  // 13^13 is 5 modulo 8, so that its powers are the numbers of 1 modulo 4. Seeding makes x nonzero,
  // and odd multipliers keep it so.
  bool is_sound() const { return x != 0 && x <= kMask && a % 4 == 1 && a <= kMask; }

  void integers(i32 n, u32* r) {
    generate(n, [r](i64 i, u64 value) { std::memcpy(r + 2 * i, &value, sizeof value); });
  }

  template <class T>
  void uniform(i32 n, T* r, T low, T high) {
    const double offset = low, scale = (high - offset) * 0x1p-59;
    generate(n, [=](i64 i, i64 value) { r[i] = static_cast<double>(value) * scale + offset; });
  }

 private:
  // Four lanes step by a^4, so that no multiplication waits for the one before it.
  void generate(i32 n, auto emit) {
    const u64 a2 = a * a, a4 = a2 * a2;
    u64 lanes[] = {x, x * a, x * a2, x * a * a2};
    i64 i = 0;
    for (; i + 4 <= n; i += 4) {
      unrolled<4>([&](int k) { emit(i + k, std::exchange(lanes[k], lanes[k] * a4) & kMask); });
    }
    for (x = lanes[0] & kMask; i < n; ++i) emit(i, std::exchange(x, multiply(a, x)));
  }
};

}  // namespace

ZEB_RNG_GENERATOR(MCG59, Mcg59State)

extern "C" ZEB_API u64 __qlxiPowMod2P59(u64 base, u64 exponent) {
  return power(base, exponent, multiply);
}

}  // namespace zeb::rng
