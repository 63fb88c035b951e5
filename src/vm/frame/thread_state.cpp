// The life of the per-thread records. On Windows they come from a private heap, so that an unload
// can release those of threads that are still running.
#include "vm/frame/thread_state.h"

#ifdef _WIN32
#include <new>

#include "platform/lock.h"
#include "platform/system.h"

namespace zeb {

namespace {

using namespace platform;
using vm::ArqThreadState;
using vm::thread_state_index;

constexpr size_t kInitialHeapSize = 32;
constexpr i32 kExitCodeNoState = 3;

std::atomic<Heap*> heap;
i32 index_lock, heap_lock;

void complain() { zeb_serv_print(ZEB_CHANNEL_ERROR, ZEB_MESSAGE_NO_THREAD_STATE, 0); }

bool ensure_heap() {
  if (heap) return true;
  const CoreLock lock(heap_lock);
  // Tested again under the lock, since a thread that waited while another made the heap must not
  // make a second one.
  if (!heap) heap = heap_create(kInitialHeapSize);
  return heap;
}

// Null on failure.
ArqThreadState* make_record() {
  void* block = ensure_heap() ? heap_alloc(heap, sizeof(ArqThreadState)) : nullptr;
  if (!block) return nullptr;
  // The braces zero the record, so its mode starts at 0, unset. If the slot cannot be set, nothing
  // would lead back to the block, so it is freed below.
  if (tls_set(thread_state_index, block)) return new (block) ArqThreadState{};
  heap_free(heap, block);
  return nullptr;
}

}  // namespace

std::atomic<TlsIndex> vm::thread_state_index = kNoTlsIndex;

ArqThreadState& vm::new_thread_state() {
  if (ArqThreadState* record = make_record()) return *record;
  complain();
  zeb_serv_exit(kExitCodeNoState);
  __builtin_trap();
}

bool platform::on_module_load() {
  {
    const CoreLock lock(index_lock);
    // The index exists already, so this thread's record is left to new_thread_state(), at its
    // first use.
    if (thread_state_index != kNoTlsIndex) return true;
    thread_state_index = tls_alloc();
  }
  if (thread_state_index != kNoTlsIndex && make_record()) return true;
  complain();
  return false;
}

void platform::on_thread_end() {
  if (thread_state_index == kNoTlsIndex) return;
  if (void* record = tls_get(thread_state_index)) heap_free(heap, record);
  // Cleared so that a second call on this thread finds null and does not free the record again.
  tls_set(thread_state_index, nullptr);
}

void platform::on_module_unload() {
  on_thread_end();
  // exchange() hands the index to one caller alone; a later on_thread_end() then returns before it
  // reaches the heap.
  if (const TlsIndex index = thread_state_index.exchange(kNoTlsIndex); index != kNoTlsIndex)
    tls_free(index);
  if (Heap* old_heap = heap.exchange(nullptr)) heap_destroy(old_heap);
}

}  // namespace zeb

#else
constinit thread_local zeb::vm::ArqThreadState zeb::vm::thread_state{};
#endif
