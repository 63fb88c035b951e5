// Memory, locks and the other small services of the stand-in core.
#include <cpuid.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "zeb/core.h"

namespace {

std::atomic<int64_t> live_blocks, live_bytes, peak_bytes;
std::atomic<int64_t> allocations_until_failure, largest_allocation;

void count_bytes(int64_t change) {
  const int64_t live = live_bytes += change;
  int64_t peak = peak_bytes;
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) continue;
}

bool failure_is_due() {
  int64_t left = allocations_until_failure;
  while (left > 0 && !allocations_until_failure.compare_exchange_weak(left, left - 1)) continue;
  return left == 1;
}

// Release is not told the alignment or the size, so each block is preceded by them: its room, the
// size that was asked for, which may be less, and the alignment, which is also the length of the
// header.
struct Header {
  size_t room, size, alignment;
};
constexpr size_t kLeastHeader = 32;
static_assert(sizeof(Header) <= kLeastHeader && kLeastHeader % alignof(std::max_align_t) == 0);
Header& header_of(void* block) { return static_cast<Header*>(block)[-1]; }

void* new_block(size_t room, size_t alignment) {
  void* start = operator new (alignment + room, std::align_val_t{alignment}, std::nothrow);
  if (!start) return nullptr;
  void* block = static_cast<char*>(start) + alignment;
  header_of(block) = {room, room, alignment};
  return block;
}

void delete_block(void* block) {
  const size_t alignment = header_of(block).alignment;
  operator delete (static_cast<char*>(block) - alignment, std::align_val_t{alignment});
}

// Large blocks that were released are kept for later requests that they fit, as a core library
// keeps its buffers: the C library hands a large block back to the system at once, and a fresh one
// costs a page fault for each page that is first touched, which can take longer than the work done
// in it. The sanitizers' build keeps none, so that they see every use after a release.
class BlockCache {
 public:
  static constexpr size_t kLarge = size_t{1} << 17;

  // The room to give a large request: rounded up to an eighth of a power of two, so that requests
  // of nearly the same size share blocks.
  static size_t room_for(size_t size) {
    if (size < kLarge) return size;
    const size_t eighth = std::bit_floor(size) / 8;
    return (size + eighth - 1) / eighth * eighth;
  }

  // The smallest kept block with the room and the alignment, if it is less than twice the size.
  void* take(size_t size, size_t alignment) {
    if (!kEnabled || size < kLarge) return nullptr;
    const std::lock_guard lock(mutex_);
    Slot* best = nullptr;
    for (Slot& slot : slots_) {
      if (!slot.block || slot.room < size || slot.room / 2 > size) continue;
      if (reinterpret_cast<uintptr_t>(slot.block) % alignment) continue;
      if (!best || slot.room < best->room) best = &slot;
    }
    if (!best) return nullptr;
    kept_bytes_ -= best->room;
    return std::exchange(best->block, nullptr);
  }

  // Keeps a large block, releasing the oldest ones to make space; false if it is not kept.
  bool keep(void* block) {
    const size_t room = header_of(block).room;
    if (!kEnabled || room < kLarge || room > kMostBytes) return false;
    const std::lock_guard lock(mutex_);
    while (kept_bytes_ + room > kMostBytes || slots_[next_].block) release_oldest();
    slots_[next_] = {block, room};
    next_ = (next_ + 1) % kSlots;
    kept_bytes_ += room;
    return true;
  }

 private:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr bool kEnabled = false;
#else
  static constexpr bool kEnabled = true;
#endif
  static constexpr int kSlots = 16;
  static constexpr size_t kMostBytes = size_t{1} << 30;

  struct Slot {
    void* block;
    size_t room;
  };

  // The slots are filled in turn, so the next one to fill holds the oldest block, or the first
  // after it that holds one.
  void release_oldest() {
    for (int i = 0; i < kSlots; ++i) {
      Slot& slot = slots_[(next_ + i) % kSlots];
      if (!slot.block) continue;
      delete_block(std::exchange(slot.block, nullptr));
      kept_bytes_ -= slot.room;
      return;
    }
  }

  std::mutex mutex_;
  Slot slots_[kSlots] = {};
  int next_ = 0;
  size_t kept_bytes_ = 0;
};

BlockCache cache;

}  // namespace

void* zeb_serv_allocate(size_t size, int32_t alignment) {
  const size_t header = std::max<size_t>(std::max(alignment, 0), kLeastHeader);
  const int64_t largest = largest_allocation;
  if (failure_is_due() || size > PTRDIFF_MAX - header || (largest && size > size_t(largest)))
    return nullptr;
  void* block = cache.take(size, header);
  if (!block) block = new_block(BlockCache::room_for(size), header);
  if (!block) return nullptr;
  header_of(block).size = size;
  ++live_blocks;
  count_bytes(static_cast<int64_t>(size));
  return block;
}

void zeb_serv_deallocate(void* block) {
  if (!block) return;
  --live_blocks;
  count_bytes(-static_cast<int64_t>(header_of(block).size));
  if (!cache.keep(block)) delete_block(block);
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

int64_t zeb_core_limit_allocation(int64_t bytes) { return largest_allocation.exchange(bytes); }

int64_t zeb_core_live_blocks() { return live_blocks; }

int64_t zeb_core_live_bytes() { return live_bytes; }

int64_t zeb_core_peak_bytes() { return peak_bytes.exchange(live_bytes); }
