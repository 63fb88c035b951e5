// What the module needs of the operating system, and what it does when the system calls.
#pragma once

#include "platform/types.h"

namespace zeb::platform {

#ifdef _WIN32
// Each thread's record comes from a private heap and is found through one index of thread-local
// storage. The loader tells the module of its load, of each thread's end and of its unload, one
// event at a time. Elsewhere a thread's record is a variable of the thread's own, which the system
// makes and gives back, and the module hears of none of these events.

// One pointer for each thread, null at first.
using TlsIndex = u32;
inline constexpr TlsIndex kNoTlsIndex = 0xFFFFFFFF;

TlsIndex tls_alloc();  // kNoTlsIndex on failure
void tls_free(TlsIndex index);
void* tls_get(TlsIndex index);
bool tls_set(TlsIndex index, void* value);

// A private, thread-safe heap. Destroying it releases the blocks that are left.
struct Heap;

Heap* heap_create(size_t initial_size);     // null on failure
void* heap_alloc(Heap* heap, size_t size);  // null on failure
void heap_free(Heap* heap, void* block);
void heap_destroy(Heap* heap);

// Called by this layer, and defined by the owner of the per-thread records.
bool on_module_load();
void on_thread_end();
void on_module_unload();  // not called when the process ends
#endif

// The calling thread's errno in the application's runtime library, or null if there is none.
int* runtime_errno();

}  // namespace zeb::platform
