#include "support/address_space.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zeb::test {

void* reserve_range(size_t size) {
  void* const range = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

bool make_usable(void* start, size_t size) {
  return mprotect(start, size, PROT_READ | PROT_WRITE) == 0;
}

void release_range(void* range, size_t size) { munmap(range, size); }

bool set_writable(void* start, size_t size, bool writable) {
  const uintptr_t page = sysconf(_SC_PAGESIZE), first = uintptr_t(start) & -page;
  const uintptr_t end = uintptr_t(start) + size;
  return mprotect(reinterpret_cast<void*>(first), end - first,
                  writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

}  // namespace zeb::test
