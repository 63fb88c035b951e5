// MCG31M1: x = 1132489760 x modulo the prime 2^31 - 1. The seed is the first output.
#include "rng/generators/modular.h"
#include "rng/generators/scaling.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

constexpr u32 kModulus = 0x7FFFFFFF, kMultiplier = 1132489760;

// 2^31 is 1 modulo 2^31 - 1. Two folds reduce a product of residues, as none is a nonzero multiple
// of the modulus.
auto fold(auto product) { return (product & kModulus) + (product >> 31); }

constexpr auto multiply = [](u32 x, u32 y) -> u32 { return fold(fold(u64{x} * y)); };

u32x4 multiply_lanes(u32x4 x, u32 y) {
  const u64x2 even = fold(multiply_low_halves(u64x2(x), y));
  const u64x2 odd = fold(multiply_low_halves(u64x2(x) >> 32, y));
  return fold(u32x4(even | odd << 32));
}

struct Mcg31m1State : StreamState {
  u32 x;  // the next output
  u32 a;  // the multiplier, which a leapfrog changes

  void seed(Seeds seeds) {
    x = nonzero(seeds.empty() ? 1 : seeds[0] % kModulus);
    a = kMultiplier;
  }

  void leapfrog(u32 k, i32 nstreams) { leapfrog_steps(x, a, k, nstreams, multiply); }
  void skip(u64 count) { skip_steps(x, a, count, multiply); }
  // Neither is ever 0: the modulus is prime, and seeding makes x nonzero.
  bool is_sound() const { return x != 0 && x < kModulus && a != 0 && a < kModulus; }

  void integers(i32 n, u32* r) {
    if (n < 2 * kBlock) return one_by_one(n, r);
    const i32 head = kBlock + n % kBlock;
    one_by_one(head, r);
    in_lanes(n - head, r + head);
  }

  template <class T>
  void uniform(i32 n, T* r, T low, T high) {
    scale_integers(*this, n, r, from_lower_end<double, i32x4>(low, high, 1.0 / kModulus));
  }

 private:
  static constexpr i32 kRegisters = 4, kBlock = 4 * kRegisters;

  void one_by_one(i32 n, u32* r) {
    u32 next = x;
    for (i32 i = 0; i < n; ++i) r[i] = std::exchange(next, multiply(a, next));
    x = next;
  }

  // Continues the kBlock outputs before r, each lane stepping by a power of the multiplier.
  void in_lanes(i32 n, u32* r) {
    const u32 stride = power(a, kBlock, multiply);
    u32x4 lanes[kRegisters];
    std::memcpy(lanes, r - kBlock, sizeof lanes);
    for (i32 i = 0; i < n; i += kBlock) {
      unrolled<kRegisters>([&](int k) {
        lanes[k] = multiply_lanes(lanes[k], stride);
        store_words(r + i + 4 * k, lanes[k]);
      });
    }
    x = multiply(a, r[n - 1]);
  }
};

}  // namespace

ZEB_RNG_GENERATOR(MCG31M1, Mcg31m1State)

extern "C" ZEB_API u32 __qlxiPowMod2P31M1(u32 base, u64 exponent) {
  return power(base, exponent, multiply);
}

}  // namespace zeb::rng
