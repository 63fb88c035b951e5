// What the vector functions remember for each thread.
#pragma once

#include <atomic>

#include "platform/system.h"
#include "zeb/vm.h"

namespace zeb::vm {

struct ArqThreadState {
  ArqMode mode;  // 0 until it is first needed
  ArqStatus status;
  ArqErrorCallback callback;
  const void* input_base;
};

// The calling thread's record, made at its first use. In line, since every call of a kernel reads
// its mode.
inline ArqThreadState& zeb_arq_kernel_GetThreadState();

#ifdef _WIN32
// The index of the records, made when the module is loaded.
extern std::atomic<platform::TlsIndex> thread_state_index;

// Makes the calling thread's record, or ends the process if that is impossible.
[[gnu::cold]] ArqThreadState& new_thread_state();

inline ArqThreadState& zeb_arq_kernel_GetThreadState() {
  platform::TlsIndex index = thread_state_index;
  if (index == platform::kNoTlsIndex) [[unlikely]] {
    platform::on_module_load();
    index = thread_state_index;
  }
  void* record = platform::tls_get(index);
  return record ? *static_cast<ArqThreadState*>(record) : new_thread_state();
}
#else
// The system makes this, zero, for each thread that reaches it, anew at each load of the module,
// and gives it back with the thread's other thread-local storage. No code of the module runs at a
// thread's end, so a thread that ends while another unloads the module finds nothing of the
// module's freed or unmapped.
extern constinit thread_local ArqThreadState thread_state;

inline ArqThreadState& zeb_arq_kernel_GetThreadState() { return thread_state; }
#endif

// Gives a record whose mode is unset the default mode.
[[gnu::cold]] void set_default_mode(ArqThreadState& record);

}  // namespace zeb::vm
