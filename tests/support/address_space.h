// Address ranges of which only some pages exist, for elements that lie far apart and for arrays
// too long to hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeb::test {

// A range of `size` bytes that no access may touch and that costs no memory; null if the system
// refuses it.
void* reserve_range(size_t size);

// Makes the pages that hold `size` bytes at `start` readable and writable.
bool make_usable(void* start, size_t size);

void release_range(void* range, size_t size);

// Lets the pages that hold `size` bytes at `start` be written, or only read again.
bool set_writable(void* start, size_t size, bool writable);

// Shows one block of `block` bytes of memory, a multiple of the page size, at every multiple of
// `block` in the reserved range [start, start + size); both are multiples of it too. False if the
// system cannot, as Windows cannot map one view over a reservation. The block stays until the range
// is released.
bool repeat_block(void* start, size_t size, size_t block);

// Bytes in a page.
size_t page_size();

// An array of `bytes` bytes whose pages all show one block of memory: element k and element k plus
// a block's worth are one, so an array of 2^32 doubles costs a block and the tables of its pages.
// A page that no access may touch lies on either side, and the array ends where the page after it
// begins, so that a store past its end faults.
class RepeatedArray {
 public:
  static constexpr size_t kBlock = size_t{1} << 22;

  explicit RepeatedArray(size_t bytes);
  ~RepeatedArray();
  RepeatedArray(const RepeatedArray&) = delete;
  RepeatedArray& operator=(const RepeatedArray&) = delete;

  // False if the system refused the mapping; the test is then skipped.
  bool mapped() const { return range_ != nullptr; }

  template <class T>
  T* get() const {
    return reinterpret_cast<T*>(begin_);
  }

  // Sets every element k of type T to value(k mod period), where period divides the elements of a
  // block and the element size divides the offset of the array's first byte in its block.
  template <class T>
  void fill(size_t period, auto value) const {
    T* const block = reinterpret_cast<T*>(first_block());
    const size_t first = offset_in_block() / sizeof(T), count = kBlock / sizeof(T);
    for (size_t i = 0; i < count; ++i) block[i] = T(value((i + count - first) % count % period));
  }

  // Whether every element is still value(k mod period), as fill() left them.
  template <class T>
  bool holds(size_t period, auto value) const {
    const T* const block = reinterpret_cast<const T*>(first_block());
    const size_t first = offset_in_block() / sizeof(T), count = kBlock / sizeof(T);
    for (size_t i = 0; i < count; ++i) {
      const T expected = T(value((i + count - first) % count % period));
      if (!(block[i] == expected || (block[i] != block[i] && expected != expected))) return false;
    }
    return true;
  }

 private:
  char* first_block() const;
  size_t offset_in_block() const;

  char* range_ = nullptr;  // the guard pages included
  size_t range_size_ = 0;
  char* begin_ = nullptr;
};

// `count` elements of `element_size` bytes, `increment` elements apart in either direction, in a
// range of which only their pages exist. The increment is that of the call: the element passed
// first is at() 0, and with a negative increment the others lie below it.
class FarElements {
 public:
  FarElements(int count, int64_t increment, size_t element_size);
  ~FarElements();
  FarElements(const FarElements&) = delete;
  FarElements& operator=(const FarElements&) = delete;

  bool mapped() const { return range_ != nullptr; }
  void* at(int i) const { return first_ + i * increment_ * int64_t(element_size_); }

 private:
  int64_t increment_;
  size_t element_size_, range_size_ = 0;
  char *range_ = nullptr, *first_ = nullptr;
};

}  // namespace zeb::test
