// What the vector functions remember for each thread.
#pragma once

#include "platform/types.h"
#include "zeb/vm.h"

namespace zeb::vm {

struct ArqThreadState {
  ArqMode mode;  // 0 until it is first needed
  ArqStatus status;
  ArqErrorCallback callback;
  const void* input_base;
};

// The calling thread's record, made at its first use. Ends the process if that is impossible.
ArqThreadState& zeb_arq_kernel_GetThreadState();

}  // namespace zeb::vm
