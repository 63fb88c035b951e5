// Memory from the core library.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/types.h"
#include "zeb/core.h"

namespace zeb {

inline constexpr i32 kAlignment = 128;

// Room for `count` uninitialised elements. Null if memory is short or the size is absurd.
template <class T>
T* allocate(i64 count = 1) {
  size_t bytes;
  if (__builtin_mul_overflow(count, sizeof(T), &bytes)) return nullptr;
  return static_cast<T*>(zeb_serv_allocate(bytes, kAlignment));
}

// The same with every byte zero.
template <class T>
T* allocate_zeros(i64 count = 1) {
  T* block = allocate<T>(count);
  if (block) std::memset(static_cast<void*>(block), 0, count * sizeof(T));
  return block;
}

inline void deallocate(void* block) {
  if (block) zeb_serv_deallocate(block);
}

inline void copy_bytes(void* destination, const void* source, size_t count) {
  zeb_serv_memcpy_s(destination, count, source, count);
}

// An uninitialised array that is released with its scope. Test it before use: it may be null.
template <class T>
class Scratch {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  Scratch() = default;
  explicit Scratch(i64 count) : data_(allocate<T>(count)) {}
  Scratch(Scratch&& other) : data_(other.release()) {}
  Scratch& operator=(Scratch&& other) {
    std::swap(data_, other.data_);
    return *this;
  }
  ~Scratch() { deallocate(data_); }

  explicit operator bool() const { return data_ != nullptr; }
  T* get() const { return data_; }
  T& operator[](i64 index) const { return data_[index]; }

  // Hands the block to a longer-lived owner.
  T* release() { return std::exchange(data_, nullptr); }

 private:
  T* data_ = nullptr;
};

}  // namespace zeb
