// What the jumps of MT19937 and SFMT19937 share. During a jump the window is a ring whose oldest
// word is at `pos`, and a step overwrites that.
#pragma once

#include "rng/generators/jump.h"
#include "rng/generators/window.h"

namespace zeb::rng {

inline constexpr i32 kWords19937 = 624;
using Window19937 = Window<kWords19937>;

// Both generators keep the window right behind the head of the record.
inline Window19937& window_of(StreamState* state) {
  return *reinterpret_cast<Window19937*>(state + 1);
}

inline const Window19937& window_of(const StreamState* state) {
  return *reinterpret_cast<const Window19937*>(state + 1);
}

QlxJumpZero __qlxMT19937ZeroState;
QlxJumpAdd __qlxMT19937AddState;
QlxJumpCopy __qlxMT19937CopyState;
QlxJumpStore __qlxMT19937StoreJumped;

}  // namespace zeb::rng
