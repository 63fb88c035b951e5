#include "support/address_space.h"

#include <sys/mman.h>

namespace zeb::test {

void* reserve_range(size_t size) {
  void* const range = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

bool make_usable(void* start, size_t size) {
  return mprotect(start, size, PROT_READ | PROT_WRITE) == 0;
}

void release_range(void* range, size_t size) { munmap(range, size); }

}  // namespace zeb::test
