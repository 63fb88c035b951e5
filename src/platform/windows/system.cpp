// Thread-local storage, the private heap and errno on Windows.
#include "platform/system.h"

#include <windows.h>

#include <atomic>

namespace zeb::platform {

namespace {

using ErrnoFunction = int*();

// Each of these libraries has its own errno. The first that is loaded counts as the application's.
constexpr const char* kRuntimeLibraries[] = {
    "MSVCR100.DLL",  "MSVCR90.DLL",  "MSVCR80.DLL",  "MSVCR71.DLL",  "MSVCR70.DLL",  "MSVCRT.DLL",
    "MSVCR100D.DLL", "MSVCR90D.DLL", "MSVCR80D.DLL", "MSVCR71D.DLL", "MSVCR70D.DLL", "MSVCRTD.DLL"};

// Threads that race to search find the same function, so there is no lock.
std::atomic<ErrnoFunction*> errno_function;
std::atomic<bool> errno_looked_up;

ErrnoFunction* find_errno_function() {
  for (const char* name : kRuntimeLibraries) {
    if (const HMODULE library = GetModuleHandleA(name)) {
      void* address = reinterpret_cast<void*>(GetProcAddress(library, "_errno"));
      return reinterpret_cast<ErrnoFunction*>(address);
    }
  }
  return nullptr;
}

}  // namespace

static_assert(kNoTlsIndex == TLS_OUT_OF_INDEXES);

TlsIndex tls_alloc() { return TlsAlloc(); }

void tls_free(TlsIndex index) { TlsFree(index); }

void* tls_get(TlsIndex index) { return TlsGetValue(index); }

bool tls_set(TlsIndex index, void* value) { return TlsSetValue(index, value); }

Heap* heap_create(size_t initial_size) {
  constexpr size_t kGrowable = 0;
  return static_cast<Heap*>(HeapCreate(0, initial_size, kGrowable));
}

void* heap_alloc(Heap* heap, size_t size) { return HeapAlloc(heap, 0, size); }

void heap_free(Heap* heap, void* block) { HeapFree(heap, 0, block); }

void heap_destroy(Heap* heap) { HeapDestroy(heap); }

int* runtime_errno() {
  if (!errno_looked_up) {
    errno_function = find_errno_function();
    errno_looked_up = true;
  }
  ErrnoFunction* const function = errno_function;
  return function ? function() : nullptr;
}

}  // namespace zeb::platform
