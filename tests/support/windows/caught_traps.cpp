/*
 * While a CaughtTraps lives, a vectored handler counts floating-point exceptions per thread, x87
 * apart from SSE, and resumes the thread. The counts are not reset between lifetimes.
 */
#include "support/caught_traps.h"

#include <windows.h>

namespace zeb::test {
namespace {

thread_local Traps delivered;
void* handler;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
  CONTEXT& context = *exception->ContextRecord;
  switch (exception->ExceptionRecord->ExceptionCode) {
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_STACK_CHECK:
    case STATUS_FLOAT_UNDERFLOW:
      ++delivered.x87;
      // A flag still pending would raise again at the resumed instruction.
      context.FltSave.StatusWord &= ~kX87PendingBits;
      return EXCEPTION_CONTINUE_EXECUTION;
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
      ++delivered.sse;
      // Sets all six SSE exception masks, so the faulting instruction completes when it runs
      // again, and later ones on this thread no longer trap.
      context.MxCsr |= 0x1F80;
      context.FltSave.MxCsr |= 0x1F80;
      return EXCEPTION_CONTINUE_EXECUTION;
    default: return EXCEPTION_CONTINUE_SEARCH;
  }
}

}  // namespace

CaughtTraps::CaughtTraps() { handler = AddVectoredExceptionHandler(1, on_exception); }

CaughtTraps::~CaughtTraps() { RemoveVectoredExceptionHandler(handler); }

Traps traps_on_this_thread() { return delivered; }

}  // namespace zeb::test
