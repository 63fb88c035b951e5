// The life of the per-thread records. They come from a private heap, so that an unload can release
// those of threads that are still running.
#include "vm/frame/thread_state.h"

#include <atomic>
#include <new>

#include "platform/lock.h"
#include "platform/system.h"

namespace zeb {

namespace {

using namespace platform;
using vm::ArqThreadState;

constexpr size_t kInitialHeapSize = 32;
constexpr i32 kExitCodeNoState = 3;

std::atomic<TlsIndex> tls_index = kNoTlsIndex;
std::atomic<Heap*> heap;
i32 index_lock, heap_lock;

void complain() { zeb_serv_print(ZEB_CHANNEL_ERROR, ZEB_MESSAGE_NO_THREAD_STATE, 0); }

bool ensure_heap() {
  if (heap) return true;
  const CoreLock lock(heap_lock);
  if (!heap) heap = heap_create(kInitialHeapSize);
  return heap;
}

// Null on failure.
ArqThreadState* make_record() {
  void* block = ensure_heap() ? heap_alloc(heap, sizeof(ArqThreadState)) : nullptr;
  if (!block) return nullptr;
  if (tls_set(tls_index, block)) return new (block) ArqThreadState{};
  heap_free(heap, block);
  return nullptr;
}

[[gnu::cold, gnu::noinline]] ArqThreadState& make_record_or_exit() {
  if (ArqThreadState* record = make_record()) return *record;
  complain();
  zeb_serv_exit(kExitCodeNoState);
  __builtin_trap();
}

}  // namespace

bool platform::on_module_load() {
  {
    const CoreLock lock(index_lock);
    if (tls_index != kNoTlsIndex) return true;
    tls_index = tls_alloc();
  }
  if (tls_index != kNoTlsIndex && make_record()) return true;
  complain();
  return false;
}

void platform::on_thread_end() {
  if (tls_index == kNoTlsIndex) return;
  if (void* record = tls_get(tls_index)) heap_free(heap, record);
  tls_set(tls_index, nullptr);
}

void platform::on_module_unload() {
  on_thread_end();
  if (const TlsIndex index = tls_index.exchange(kNoTlsIndex); index != kNoTlsIndex) tls_free(index);
  if (Heap* old_heap = heap.exchange(nullptr)) heap_destroy(old_heap);
}

ArqThreadState& vm::zeb_arq_kernel_GetThreadState() {
  if (tls_index == kNoTlsIndex) [[unlikely]] {
    on_module_load();
  }
  void* record = tls_get(tls_index);
  return record ? *static_cast<ArqThreadState*>(record) : make_record_or_exit();
}

}  // namespace zeb
