/*
 * Installs a SIGFPE handler for the lifetime of a CaughtTraps, which counts each x87 or SSE fault
 * on the thread that raised it.
 */
#include "support/caught_traps.h"

#include <signal.h>
#include <ucontext.h>

namespace zeb::test {
namespace {

thread_local Traps delivered;
struct sigaction previous;

// The processor's numbers of the two faults.
constexpr greg_t kX87Fault = 16, kSseFault = 19;

void on_exception(int, siginfo_t*, void* context) {
  mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  if (machine.gregs[REG_TRAPNO] == kX87Fault) {
    ++delivered.x87;
    // The edit is made to the saved context, which is loaded back when the handler returns.
    machine.fpregs->swd &= ~kX87PendingBits;
  } else if (machine.gregs[REG_TRAPNO] == kSseFault) {
    ++delivered.sse;
    // The masks stay set on this thread after the handler returns.
    machine.fpregs->mxcsr |= 0x1F80;
  }
}

}  // namespace

CaughtTraps::CaughtTraps() {
  struct sigaction action = {};
  action.sa_sigaction = on_exception;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previous);
}

CaughtTraps::~CaughtTraps() { sigaction(SIGFPE, &previous, nullptr); }

Traps traps_on_this_thread() { return delivered; }

}  // namespace zeb::test
