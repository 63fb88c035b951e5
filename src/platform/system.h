// What the module needs of the operating system, and what it does when the system calls.
#pragma once

#include "platform/types.h"

namespace zeb::platform {

// One pointer for each thread, null at first.
using TlsIndex = u32;
inline constexpr TlsIndex kNoTlsIndex = 0xFFFFFFFF;

TlsIndex tls_alloc();  // kNoTlsIndex on failure
void tls_free(TlsIndex index);
bool tls_set(TlsIndex index, void* value);

#ifdef _WIN32
void* tls_get(TlsIndex index);
#else
// The module makes one index. Its value for each thread is held in a variable of the thread's own
// as well, so that reading it costs a load; the system's key serves to learn of a thread's end.
extern constinit thread_local void* tls_value;
inline void* tls_get(TlsIndex index) { return index == kNoTlsIndex ? nullptr : tls_value; }
#endif

// A private, thread-safe heap. Destroying it releases the blocks that are left.
struct Heap;

Heap* heap_create(size_t initial_size);     // null on failure
void* heap_alloc(Heap* heap, size_t size);  // null on failure
void heap_free(Heap* heap, void* block);
void heap_destroy(Heap* heap);

// The calling thread's errno in the application's runtime library, or null if there is none.
int* runtime_errno();

// Called by this layer, and defined by the owner of the per-thread records.
bool on_module_load();
void on_thread_end();
void on_module_unload();  // not called when the process ends

}  // namespace zeb::platform
