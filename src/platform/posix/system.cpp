// Thread-local storage, the private heap and errno on POSIX.
#include "platform/system.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

namespace zeb::platform {

namespace {

std::atomic<TlsIndex> current_index;

// The system empties a thread's slot before it tells us that the thread is ending.
void end_thread(void* value) {
  tls_set(current_index, value);
  on_thread_end();
}

// Precedes each block of a heap, and keeps it in a ring.
struct alignas(std::max_align_t) Link {
  Link* previous = this;
  Link* next = this;
};

}  // namespace

TlsIndex tls_alloc() {
  pthread_key_t key;
  return current_index = pthread_key_create(&key, end_thread) == 0 ? key : kNoTlsIndex;
}

void tls_free(TlsIndex index) { pthread_key_delete(index); }

constinit thread_local void* tls_value = nullptr;

bool tls_set(TlsIndex index, void* value) {
  if (index == kNoTlsIndex || pthread_setspecific(index, value) != 0) return false;
  tls_value = value;
  return true;
}

struct Heap {
  std::mutex mutex;
  Link blocks;
};

Heap* heap_create(size_t) {
  void* memory = std::malloc(sizeof(Heap));
  return memory ? new (memory) Heap : nullptr;
}

void* heap_alloc(Heap* heap, size_t size) {
  void* memory = std::malloc(sizeof(Link) + size);
  if (!memory) return nullptr;
  const std::lock_guard lock(heap->mutex);
  Link* link = new (memory) Link{&heap->blocks, heap->blocks.next};
  link->previous->next = link->next->previous = link;
  return link + 1;
}

void heap_free(Heap* heap, void* block) {
  Link* link = static_cast<Link*>(block) - 1;
  const std::lock_guard lock(heap->mutex);
  link->previous->next = link->next;
  link->next->previous = link->previous;
  std::free(link);
}

void heap_destroy(Heap* heap) {
  while (heap->blocks.next != &heap->blocks) heap_free(heap, heap->blocks.next + 1);
  std::free(heap);
}

int* runtime_errno() { return &errno; }

}  // namespace zeb::platform
