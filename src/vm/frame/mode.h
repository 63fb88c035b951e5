// The thread's mode word, as the rest of the module sees it.
#pragma once

#include "platform/types.h"
#include "vm/frame/thread_state.h"
#include "zeb/vm.h"

namespace zeb::vm {

struct Mode {
  ArqMode word = 0;

  bool flushes() const { return (word & ARQ_FLUSH_MASK) == ARQ_FLUSH_ON; }
  bool skips_error_handling() const { return (word & ARQ_ERRMODE_MASK) == ARQ_ERRMODE_NOERR; }
  bool only_stores_status() const { return (word & ARQ_ERRMODE_MASK) == ARQ_ERRMODE_IGNORE; }
};

// The calling thread's mode, made at its first use, and its error callback, read in one look-up.
struct ThreadSettings {
  Mode mode;
  ArqErrorCallback callback = nullptr;

  // Whether a report goes to the callback, which may read the results stored so far.
  bool calls_back() const { return (mode.word & ARQ_ERRMODE_CALLBACK) && callback; }
};

#ifdef ZEB_BUILDING_KERNEL
inline ThreadSettings thread_settings() {
  ArqThreadState& record = zeb_arq_kernel_GetThreadState();
  // Both fields are read before the branch, so that the compiler finds the record once.
  ThreadSettings settings{{record.mode}, record.callback};
  if (settings.mode.word == 0) [[unlikely]] {
    set_default_mode(record);
    settings.mode = {record.mode};
  }
  return settings;
}
#else
// A program that runs a kernel of its own reaches the record through the exported services.
inline ThreadSettings thread_settings() { return {{_arqGetMode()}, _arqGetErrorCallBack()}; }
#endif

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
