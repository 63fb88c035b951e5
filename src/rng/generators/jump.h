// Jumping ahead with a generator that is linear over GF(2). If P is the characteristic polynomial
// of its step F, then F^n = p(F) for the remainder p = x^n mod P, whose degree is below that of P.
#pragma once

#include <span>

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

struct JumpStateOps {
  QlxJumpZero* zero;
  QlxJumpAdd* add;
  QlxJumpCopy* copy;
  QlxJumpStep* step;
  QlxJumpStore* store;
  QlxJumpPrologue* prologue;
};

struct LinearGenerator {
  JumpStateOps ops;
  i32 state_size;                  // bytes of a record
  i32 nwords;                      // 32-bit words of a remainder
  std::span<const u32> exponents;  // of P, ascending
};

// Both skip `count` outputs, and can fail only for want of memory, after the prologue has run.
QlxStatus jump_by_horner(StreamState* stream, const LinearGenerator& generator, u64 count);
QlxStatus jump_by_window(StreamState* stream, const LinearGenerator& generator, u64 count);

}  // namespace zeb::rng
