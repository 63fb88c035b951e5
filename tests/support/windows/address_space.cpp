/*
 * Reserves address space with no access, then commits, protects and releases parts of it through
 * the Windows virtual memory calls.
 */
#include "support/address_space.h"

#include <windows.h>

namespace zeb::test {

void* reserve_range(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

bool make_usable(void* start, size_t size) {
  return VirtualAlloc(start, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// MEM_RELEASE requires size 0 and the base address of the reservation, so the whole range goes at
// once.
void release_range(void* range, size_t) { VirtualFree(range, 0, MEM_RELEASE); }

bool set_writable(void* start, size_t size, bool writable) {
  DWORD old;
  return VirtualProtect(start, size, writable ? PAGE_READWRITE : PAGE_READONLY, &old);
}

bool repeat_block(void*, size_t, size_t) { return false; }

size_t page_size() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}

}  // namespace zeb::test
