// The thread's mode word, as the rest of the module sees it.
#pragma once

#include "platform/types.h"
#include "zeb/vm.h"

namespace zeb::vm {

struct Mode {
  ArqMode word = 0;

  bool flushes() const { return (word & ARQ_FLUSH_MASK) == ARQ_FLUSH_ON; }
  bool skips_error_handling() const { return (word & ARQ_ERRMODE_MASK) == ARQ_ERRMODE_NOERR; }
  bool only_stores_status() const { return (word & ARQ_ERRMODE_MASK) == ARQ_ERRMODE_IGNORE; }
};

// Replaces groups of the thread's mode for a scope, around the module's own calls of kernels.
class ScopedMode : NonCopyable {
 public:
  explicit ScopedMode(ArqMode groups) : previous_(_arqSetMode(groups)) {}
  ~ScopedMode() { _arqSetMode(previous_); }

 private:
  ArqMode previous_;
};

// The keywords listed in the variable ARQ_MODE, or-ed together; -1 if it is absent or malformed.
i64 zeb_arq_kernel_ReadModeFromEnv();

}  // namespace zeb::vm
