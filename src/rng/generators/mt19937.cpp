// MT19937: the Mersenne twister of period 2^19937 - 1, always seeded from an array.
#include "rng/generators/twister.h"
#include "rng/generators/twister_jump.h"
#include "rng/generators/twister_polynomials.h"

namespace zeb::rng {
namespace {

constexpr i32 kWords = kWords19937, kMiddle = 397;
constexpr Twister<kWords, kMiddle, 31, 11> kTwister = {{0x9908B0DF, 0x9D2C5680, 0xEFC60000}};

void __qlxMT19937StepState(StreamState* state) {
  auto& [x, pos] = window_of(state);
  // The position may be kWords, when all words are drawn, and then the oldest word is at 0. The
  // new word replaces the oldest, so a step moves no others.
  const u32 i = u32(pos) % kWords, following = (i + 1) % kWords;
  x[i] = kTwister.next(x[i], x[following], x[(i + kMiddle) % kWords]);
  pos = following;
}

// Outputs still waiting in the window need no jump. From position 600, a count of 1000000 uses up
// 24 and leaves 999976 for the polynomial, which then starts from a fully drawn window.
i32 __qlxMT19937SkipPrologue(StreamState* stream, u64* n, i32* k) {
  i32& pos = window_of(stream).pos;
  const u64 absorbed = std::min<u64>(*n, kWords - pos);
  pos += absorbed;
  *n -= absorbed;
  *k = 0;
  return *n > 0;
}

struct Mt19937State : StreamState {
  Window19937 window;
  u32 reserved;

  void seed(Seeds seeds) { kTwister.seed(window, key_from(seeds)); }

  QlxStatus skip(u64 count) {
    constexpr u64 kShortestJump = 1 << 20, kBatch = 2048;
    // A remainder has at most 19937 coefficients, which fit in the 19968 bits of kWords words.
    static constexpr LinearGenerator kJump = {
        {__qlxMT19937ZeroState, __qlxMT19937AddState, __qlxMT19937CopyState, __qlxMT19937StepState,
         __qlxMT19937StoreJumped, __qlxMT19937SkipPrologue},
        sizeof(Mt19937State),
        kWords,
        kMt19937Exponents};
    if (count >= kShortestJump) return jump_by_window(this, kJump, count);

    u32 discarded[kBatch];
    // Shorter skips draw and discard: 5000 goes as 2048, 2048 and 904.
    for (u64 done = 0; done < count; done += kBatch) {
      window.deliver(std::min(kBatch, count - done), discarded, kTwister);
    }
    return QLX_OK;
  }

  bool is_sound() const { return window.is_sound() && kTwister.holds_a_state(window); }

  void integers(i32 n, u32* r) { kTwister.integers(window, n, r); }

  template <class T>
  void uniform(i32 n, T* r, T a, T b) {
    kTwister.generate(window, n, r, from_lower_end(a, b));
  }
};

}  // namespace

void __qlxMT19937ZeroState(StreamState* state) { window_of(state) = {}; }

void __qlxMT19937CopyState(StreamState* copy, const StreamState* source, i32) {
  window_of(copy) = window_of(source);
}

// The rings are turned against each other, so the sum takes two runs.
void __qlxMT19937AddState(StreamState* sum, const StreamState* term, i32) {
  auto& [x, x_pos] = window_of(sum);
  const auto& [y, y_pos] = window_of(term);
  // Equal ages must meet. With x_pos 10 and y_pos 13 the turn is 3: x[0] to x[620] take y[3] to
  // y[623], and the last three take y[0] to y[2]. Adding kWords keeps the difference from going
  // negative.
  const i32 turn = (y_pos - x_pos + kWords) % kWords, first_run = kWords - turn;
  xor_words(x, x, y + turn, first_run);
  xor_words(x + first_run, x + first_run, y, turn);
}

// The ring is laid out from its oldest word. Its words are outputs already skipped, so the
// position goes to the end and the next draw has to make new ones.
void __qlxMT19937StoreJumped(StreamState* stream, const StreamState* reached, i32) {
  const auto& [ring, oldest] = window_of(reached);
  std::rotate_copy(ring, ring + oldest, ring + kWords, window_of(stream).words);
  window_of(stream).pos = kWords;
}

ZEB_RNG_GENERATOR(MT19937, Mt19937State)

}  // namespace zeb::rng
