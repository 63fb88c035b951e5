/*
 * Both constructors reserve the whole range first, then open parts of it. One lays a repeating
 * block between two guard pages; the other opens just the pages under its elements. A failure
 * releases the range and sets range_ to null, which mapped() reports and the destructors test, so
 * that nothing is released twice.
 */
#include "support/address_space.h"

namespace zeb::test {
namespace {

size_t round_up(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

}  // namespace

// The blocks are laid from the end of the array back, so that the last one ends at the guard.
RepeatedArray::RepeatedArray(size_t bytes) {
  const size_t guard = page_size(), body = round_up(bytes, kBlock);
  range_size_ = guard + body + guard;
  range_ = static_cast<char*>(reserve_range(range_size_));
  if (!range_) return;
  if (!repeat_block(range_ + guard, body, kBlock)) {
    release_range(range_, range_size_);
    range_ = nullptr;
    return;
  }
  begin_ = range_ + guard + body - bytes;
}

RepeatedArray::~RepeatedArray() {
  if (range_) release_range(range_, range_size_);
}

char* RepeatedArray::first_block() const { return range_ + page_size(); }

size_t RepeatedArray::offset_in_block() const { return (begin_ - first_block()) % kBlock; }

FarElements::FarElements(int count, int64_t increment, size_t element_size)
    : increment_(increment), element_size_(element_size) {
  const int64_t step = increment * int64_t(element_size);
  // With count 3, increment -2 and 8-byte elements, step is -16 and span 40; first_ lies 32 bytes
  // in, so at(2) is range_ itself.
  const size_t span = size_t(step < 0 ? -step : step) * (count - 1) + element_size;
  range_size_ = round_up(span, page_size());
  range_ = static_cast<char*>(reserve_range(range_size_));
  if (!range_) return;
  first_ = step < 0 ? range_ + (span - element_size) : range_;
  for (int i = 0; i < count; ++i) {
    if (!make_usable(at(i), element_size)) {
      release_range(range_, range_size_);
      range_ = nullptr;
      return;
    }
  }
}

FarElements::~FarElements() {
  if (range_) release_range(range_, range_size_);
}

}  // namespace zeb::test
