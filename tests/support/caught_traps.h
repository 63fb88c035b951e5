// Floating-point exceptions that a test lets the module deliver, caught and counted.
#pragma once

#include "platform/types.h"

namespace zeb::test {

// The exceptions delivered to one thread, of each unit.
struct Traps {
  int x87 = 0, sse = 0;
};

// While one lives, a floating-point exception delivered to any thread is counted on that thread,
// and the instruction that it interrupted runs again with the x87 exception flags cleared, or with
// every SSE exception masked, so that it goes on as if the exception had been masked.
class CaughtTraps : NonCopyable {
 public:
  CaughtTraps();
  ~CaughtTraps();
};

// Those delivered to the calling thread so far.
Traps traps_on_this_thread();

// The x87 status bits that a caught exception clears: the six flags, the stack fault, the summary
// of unmasked flags and the busy bit.
inline constexpr u16 kX87PendingBits = 0x80FF;

}  // namespace zeb::test
