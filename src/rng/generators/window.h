// The state of a twister: kSize consecutive words of its sequence, and how to deliver from them.
#pragma once

#include <algorithm>

#include "platform/types.h"

namespace zeb::rng {

// A recurrence has regenerate(words), which turns a window into the next one in place, and
// extend(words, n), which writes the n words that follow the window at `words`.
template <i32 kSize>
struct Window {
  u32 words[kSize];
  i32 pos;  // how many of them have been delivered

  bool is_sound() const { return pos >= 0 && pos <= kSize; }

  void deliver(i32 n, u32* r, const auto& recurrence) {
    if (n > kSize) return deliver_many(n, r, recurrence);
    if (n > kSize - pos) {
      n -= kSize - pos;
      r = finish_and_regenerate(r, recurrence);
    }
    if (n <= 0) return;
    std::copy_n(words + pos, n, r);
    pos += n;
  }

  // For n >= kSize the recurrence runs on in the caller's array, whose end becomes the window.
  void deliver_many(i32 n, u32* r, const auto& recurrence) {
    const i32 fresh = n - (kSize - pos);
    u32* first_fresh = finish_and_regenerate(r, recurrence);
    std::copy_n(words, std::min(fresh, kSize), first_fresh);
    if (fresh > kSize) recurrence.extend(first_fresh, fresh - kSize);
    std::copy_n(r + n - kSize, kSize, words);
    pos = kSize;
  }

 private:
  u32* finish_and_regenerate(u32* r, const auto& recurrence) {
    r = std::copy(words + pos, words + kSize, r);
    recurrence.regenerate(words);
    pos = 0;
    return r;
  }
};

}  // namespace zeb::rng
