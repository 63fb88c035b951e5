/*
 * Implements the ranges with mmap and mprotect. A reservation is mapped without access, and later
 * calls change the protection of its pages or map shared memory over them.
 */
#include "support/address_space.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zeb::test {

void* reserve_range(size_t size) {
  void* const range =
      mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

namespace {

bool protect_pages(void* start, size_t size, int protection) {
  // mprotect needs a start on a page boundary. With pages of 4096 bytes, 8 bytes at 0x5010 become
  // 0x18 bytes from 0x5000, and the system extends that to the whole page.
  const uintptr_t page = sysconf(_SC_PAGESIZE), first = uintptr_t(start) & -page;
  const uintptr_t end = uintptr_t(start) + size;
  return mprotect(reinterpret_cast<void*>(first), end - first, protection) == 0;
}

}  // namespace

bool make_usable(void* start, size_t size) {
  return protect_pages(start, size, PROT_READ | PROT_WRITE);
}

void release_range(void* range, size_t size) { munmap(range, size); }

bool set_writable(void* start, size_t size, bool writable) {
  return protect_pages(start, size, writable ? PROT_READ | PROT_WRITE : PROT_READ);
}

bool repeat_block(void* start, size_t size, size_t block) {
  const int memory = memfd_create("repeated block", MFD_CLOEXEC);
  if (memory < 0) return false;
  bool mapped = ftruncate(memory, block) == 0;
  for (size_t offset = 0; mapped && offset < size; offset += block) {
    // MAP_FIXED replaces the reservation's pages in place, and MAP_SHARED makes each view show the
    // same memory.
    mapped = mmap(static_cast<char*>(start) + offset, block, PROT_READ | PROT_WRITE,
                  MAP_SHARED | MAP_FIXED, memory, 0) != MAP_FAILED;
  }
  // The views keep the memory alive once the descriptor is closed.
  close(memory);
  return mapped;
}

size_t page_size() { return sysconf(_SC_PAGESIZE); }

}  // namespace zeb::test
