// The Mersenne twister of Matsumoto and Nishimura on 32-bit words, for any of its parameters:
//   x[t+N] = x[t+M] xor (y >> 1) xor (twist if y is odd),
// where y has the upper bits of x[t] and the lower bits of x[t+1].
#pragma once

#include "rng/generators/scaling.h"
#include "rng/generators/window.h"

namespace zeb::rng {

// What tells the members of one family apart.
struct TwisterMember {
  u32 twist, maskB, maskC;

  friend bool operator==(const TwisterMember&, const TwisterMember&) = default;
};

// Without seeds, the key of a twister is the single word 1.
inline Seeds key_from(Seeds seeds) {
  static constexpr u32 kDefaultKey[] = {1};
  return seeds.empty() ? kDefaultKey : seeds;
}

template <i32 N, i32 M, int kLowerBits, int kFirstShift>
struct Twister : TwisterMember {
  static constexpr u32 kLower = (1u << kLowerBits) - 1;

  // x[t+N], for one t or for four.
  template <class Words>
  Words next(Words first, Words second, Words middle) const {
    const Words y = (first & ~kLower) | (second & kLower);
    return middle ^ (y >> 1) ^ (-(second & 1) & twist);
  }

  u32x4 temper(u32x4 w) const {
    w ^= w >> kFirstShift;
    w ^= (w << 7) & maskB;
    w ^= (w << 15) & maskC;
    return w ^ (w >> 18);
  }

  void regenerate(u32* x) const {
    recur(x, x, x + M, N - M);
    recur(x + N - M, x + N - M, x, M - 1);
    x[N - 1] = next(x[N - 1], x[0], x[M - 1]);
  }

  void extend(u32* x, i32 n) const { recur(x + N, x, x + M, n); }

  void integers(Window<N>& window, i32 n, u32* r) const {
    generate(window, n, r, [](u32x4 words, u32* four) { store_words(four, words); });
  }

  // n tempered words, through convert(four words, their four results).
  template <class T>
  void generate(Window<N>& window, i32 n, T* r, auto convert) const {
    u32* raw = staging_area(r, n);
    window.deliver(n, raw, *this);
    convert_words(raw, n, r, [=, *this](u32x4 words, T* four) { convert(temper(words), four); });
  }

  // Every word of the key enters the state.
  static void seed(Window<N>& window, Seeds key) {
    u32* x = window.words;
    const auto spread = [x](i32 i) { return x[i - 1] ^ (x[i - 1] >> 30); };
    x[0] = 19650218;
    for (i32 i = 1; i < N; ++i) x[i] = 1812433253 * spread(i) + i;

    i32 i = 1;
    const auto stir = [&](u32 multiplier, u32 addend) {
      x[i] = (x[i] ^ spread(i) * multiplier) + addend;
      if (++i == N) x[0] = x[N - 1], i = 1;
    };
    for (size_t k = 0, j = 0; k < std::max<size_t>(N, key.size()); ++k) {
      stir(1664525, key[j] + j);
      if (++j == key.size()) j = 0;
    }
    for (i32 k = 1; k < N; ++k) stir(1566083941, -i);
    x[0] = 0x80000000;  // so the state is not zero
    window.pos = N;
  }

  // The recurrence reads the upper bits of the oldest word and every bit of the others. Those bits
  // are never all zero: seeding sets the top bit of the oldest word, and a step is invertible.
  static bool holds_a_state(const Window<N>& window) {
    return (window.words[0] & ~kLower) != 0 ||
           std::any_of(window.words + 1, window.words + N, [](u32 word) { return word != 0; });
  }

 private:
  void recur(u32* r, const u32* x, const u32* middle, i32 n) const {
    const Twister twister = *this;  // which the stores cannot touch
#pragma GCC unroll 2
    for (i64 k = 0; k + 4 <= n; k += 4) {
      store_words(r + k,
                  twister.next(load_words(x + k), load_words(x + k + 1), load_words(middle + k)));
    }
    for (i64 k = n - n % 4; k < n; ++k) r[k] = twister.next(x[k], x[k + 1], middle[k]);
  }
};

}  // namespace zeb::rng
