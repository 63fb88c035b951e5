// Memory, locks and the other small services of the stand-in core.
#include <cpuid.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "zeb/core.h"

namespace {

std::atomic<int64_t> live_blocks;
std::atomic<int64_t> allocations_until_failure;

bool failure_is_due() {
  int64_t left = allocations_until_failure;
  while (left > 0 && !allocations_until_failure.compare_exchange_weak(left, left - 1)) continue;
  return left == 1;
}

// Release is not told the alignment, so each block is preceded by a copy of it.
size_t& stored_alignment(void* block) { return static_cast<size_t*>(block)[-1]; }

}  // namespace

void* zeb_serv_allocate(size_t size, int32_t alignment) {
  const size_t header = std::max<int32_t>(alignment, alignof(std::max_align_t));
  if (failure_is_due() || size > PTRDIFF_MAX - header) return nullptr;
  void* start = operator new (header + size, std::align_val_t{header}, std::nothrow);
  if (!start) return nullptr;
  void* block = static_cast<char*>(start) + header;
  stored_alignment(block) = header;
  ++live_blocks;
  return block;
}

void zeb_serv_deallocate(void* block) {
  if (!block) return;
  const size_t header = stored_alignment(block);
  --live_blocks;
  operator delete (static_cast<char*>(block) - header, std::align_val_t{header});
}

int zeb_serv_memcpy_s(void* destination, size_t destination_size, const void* source,
                      size_t count) {
  if (count > destination_size) return 1;
  if (count > 0) std::memmove(destination, source, count);
  return 0;
}

void zeb_serv_lock(int32_t* word) {
  while (std::atomic_ref(*word).exchange(1, std::memory_order_acquire)) std::this_thread::yield();
}

void zeb_serv_unlock(int32_t* word) { std::atomic_ref(*word).store(0, std::memory_order_release); }

int32_t zeb_serv_getenv(const char* name, char* buffer, int32_t size) {
  const char* value = std::getenv(name);
  if (!value || size <= 0) return 0;
  const size_t length = std::strlen(value);
  const size_t copied = std::min<size_t>(length, size - 1);
  std::memcpy(buffer, value, copied);
  buffer[copied] = '\0';
  return static_cast<int32_t>(length);
}

void zeb_serv_exit(int32_t code) { std::exit(code); }

int zeb_serv_cpuisoxq() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ecx & bit_VAES);
}

int64_t zeb_core_fail_allocation(int64_t n) { return allocations_until_failure.exchange(n); }

int64_t zeb_core_live_blocks() { return live_blocks; }
