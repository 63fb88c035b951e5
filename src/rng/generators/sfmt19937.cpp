// SFMT19937: the SIMD-oriented Mersenne twister of Saito and Matsumoto. It is a linear recurrence
// on 156 elements of 128 bits, each of which is delivered as four words without tempering.
#include "rng/generators/twister.h"
#include "rng/generators/twister_jump.h"
#include "rng/generators/twister_polynomials.h"

namespace zeb::rng {
namespace {

// Sizes and lags in words.
constexpr i32 kWords = kWords19937, kElement = 4, kMiddle = 122 * kElement;

// z[t+156] from z[t], z[t+122], z[t+154] and z[t+155]. The newest terms come last, so that the
// rest need not wait for them.
u32x4 next_element(u32x4 first, u32x4 middle, u32x4 before_last, u32x4 last) {
  constexpr u32x4 kMask = {0xDFFFFFEF, 0xDDFECB7F, 0xBFFAFFFF, 0xBFFFFFF6};
  const u32x4 old = first ^ shift_up_one_byte(first) ^ (middle >> 11 & kMask);
  return computed_apart(computed_apart(old) ^ shift_down_one_byte(before_last)) ^ last << 18;
}

struct Recurrence {
  static void regenerate(u32* w) {
    constexpr i32 kFirstRun = kWords - kMiddle;
    recur(w, w, w + kMiddle, w + kWords, kFirstRun);
    recur(w + kFirstRun, w + kFirstRun, w, w + kFirstRun, kMiddle);
  }

  static void extend(u32* w, i32 n) { recur(w + kWords, w, w + kMiddle, w + kWords, n); }

  // The two newest elements end at `newest_end`.
  static void recur(u32* r, const u32* first, const u32* middle, const u32* newest_end, i32 n) {
    u32x4 before_last = load_words(newest_end - 2 * kElement);
    u32x4 last = load_words(newest_end - kElement);
#pragma GCC unroll 2
    for (i64 k = 0; k < n; k += kElement) {
      const u32x4 z =
          next_element(load_words(first + k), load_words(middle + k), before_last, last);
      store_words(r + k, z);
      before_last = std::exchange(last, z);
    }
  }
};

void __qlxSFMT19937InitByArray(u32* w, Seeds key) {
  constexpr u32 kMid = 306, kLag = 11;
  const auto mix = [](u32 x, u32 multiplier) { return (x ^ x >> 27) * multiplier; };
  u32 i = 0;
  const auto at = [&](u32 offset) -> u32& { return w[(i + offset) % kWords]; };

  std::fill_n(w, kWords, 0x8B8B8B8B);
  for (size_t j = 0; j < std::max<size_t>(key.size() + 1, kWords); ++j, i = (i + 1) % kWords) {
    const u32 r = mix(at(0) ^ at(kMid) ^ at(kWords - 1), 1664525);
    const u32 input = j == 0 ? key.size() : j <= key.size() ? key[j - 1] : 0;
    at(kMid) += r;
    at(0) = r + i + input;
    at(kMid + kLag) += at(0);
  }
  for (i32 j = 0; j < kWords; ++j, i = (i + 1) % kWords) {
    const u32 r = mix(at(0) + at(kMid) + at(kWords - 1), 1566083941);
    at(kMid) ^= r;
    at(0) = r - i;
    at(kMid + kLag) ^= at(0);
  }
}

bool has_odd_parity(const u32* element) {
  return std::popcount((element[0] & 1) ^ (element[3] & 0x13C9E684)) % 2 == 1;
}

// An odd parity of the oldest element proves that the period is a multiple of 2^19937 - 1.
void certify_period(u32* w) {
  if (!has_odd_parity(w)) w[0] ^= 1;
}

// The states of shorter periods form a subspace of dimension 31 that the step maps onto itself, and
// all their elements have even parities. The parities of any other state follow a recurrence of
// order 19937 that is not all zeros, so that one of any 19937 elements in a row is odd. Seeding
// certifies the period, and a step is invertible, so no stream enters the subspace.
bool has_certified_period(const u32* words) {
  constexpr i32 kOrder = 19937;
  u32 w[kWords];
  std::copy_n(words, kWords, w);
  for (i32 checked = 0;; Recurrence::regenerate(w)) {
    for (i32 e = 0; e < kWords; e += kElement, ++checked) {
      if (checked == kOrder) return false;
      if (has_odd_parity(w + e)) return true;
    }
  }
}

struct Sfmt19937State : StreamState {
  Window19937 window;  // between calls, pos is at the start of an element
  u32 carry[3];        // the rest of a partly delivered element, which comes before the window
  i32 carry_position, carry_count;

  void seed(Seeds seeds) {
    __qlxSFMT19937InitByArray(window.words, key_from(seeds));
    certify_period(window.words);
    window.pos = kWords;
    carry_position = carry_count = 0;
  }

  QlxStatus skip(u64 count);

  bool is_sound() const {
    return window.is_sound() && window.pos % kElement == 0 && carry_is_sound() &&
           has_certified_period(window.words);
  }

  // What is left in the carry copies the words before w[pos], which end an element.
  bool carry_is_sound() const {
    if (carry_position < 0 || carry_position > carry_count || carry_count >= kElement) return false;
    return carry_position == carry_count ||
           (window.pos >= kElement &&
            std::equal(carry, carry + carry_count, window.words + window.pos - carry_count));
  }

  void integers(i32 n, u32* r) {
    for (; n > 0 && carry_position < carry_count; --n) *r++ = carry[carry_position++];
    if (n > kWords) {
      const i32 whole = n - n % kElement;
      window.deliver_many(whole, r, Recurrence());
      r += whole;
      n -= whole;
      if (n > 0) slide_window();
    }
    window.deliver(n, r, Recurrence());
    set_aside_partial_element();
  }

  template <class T>
  void uniform(i32 n, T* r, T a, T b) {
    const auto [scale, middle] = about_midpoint<double>(a, b);
    scale_integers(*this, n, r, Scaling<T, i32x4>{T(scale), T(middle)});
  }

  void set_aside_partial_element() {
    const i32 rest = -window.pos & (kElement - 1);
    if (rest == 0) return;
    std::copy_n(window.words + window.pos, rest, carry);
    carry_position = 0;
    carry_count = rest;
    window.pos += rest;
  }

  // Moves a used-up window on by one element, which is then ready for delivery.
  void slide_window() {
    u32* w = window.words;
    Recurrence::recur(w, w, w + kMiddle, w + kWords, kElement);
    std::rotate(w, w + kElement, w + kWords);
    window.pos = kWords - kElement;
  }
};

void __qlxSFMT19937StepState(StreamState* state) {
  auto& [w, pos] = window_of(state);
  const u32 i = u32(pos) % kWords;
  const auto at = [&, w = w](u32 offset) { return load_words(w + (i + offset) % kWords); };
  store_words(w + i,
              next_element(at(0), at(kMiddle), at(kWords - 2 * kElement), at(kWords - kElement)));
  pos = i + kElement;
}

// A jump goes by whole elements; *k tells how many words of its last one are skipped, if not all.
i32 __qlxSFMT19937SkipPrologue(StreamState* stream, u64* n, i32* k) {
  auto& state = *static_cast<Sfmt19937State*>(stream);
  u64 left = *n;
  const auto absorb = [&](i32& position, i32 end) {
    const u64 words = std::min<u64>(left, end - position);
    position += words;
    left -= words;
  };
  absorb(state.carry_position, state.carry_count);
  absorb(state.window.pos, kWords);
  state.set_aside_partial_element();
  *k = left % kElement;
  *n = left / kElement + (*k > 0);
  return left > 0;
}

void __qlxSFMT19937StoreJumped(StreamState* stream, const StreamState* reached, i32 k) {
  auto& state = *static_cast<Sfmt19937State*>(stream);
  __qlxMT19937StoreJumped(stream, reached, 0);
  if (k > 0) state.window.pos -= kElement - k;
  state.set_aside_partial_element();
}

// Below the polynomial's degree Horner's rule is a plain run of steps, and needs no table.
QlxStatus Sfmt19937State::skip(u64 count) {
  static constexpr LinearGenerator kJump = {
      {__qlxMT19937ZeroState, __qlxMT19937AddState, __qlxMT19937CopyState, __qlxSFMT19937StepState,
       __qlxSFMT19937StoreJumped, __qlxSFMT19937SkipPrologue},
      sizeof(Sfmt19937State),
      kWords,
      kSfmt19937Exponents};
  return (count < kJump.exponents.back() ? jump_by_horner : jump_by_window)(this, kJump, count);
}

}  // namespace

ZEB_RNG_GENERATOR(SFMT19937, Sfmt19937State)

}  // namespace zeb::rng
