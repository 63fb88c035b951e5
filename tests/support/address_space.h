// Address ranges of which only some pages exist, for elements that lie far apart.
#pragma once

#include <cstddef>

namespace zeb::test {

// A range of `size` bytes that no access may touch; null if the system refuses it.
void* reserve_range(size_t size);

// Makes the pages that hold `size` bytes at `start` readable and writable.
bool make_usable(void* start, size_t size);

void release_range(void* range, size_t size);

// Lets the pages that hold `size` bytes at `start` be written, or only read again.
bool set_writable(void* start, size_t size, bool writable);

}  // namespace zeb::test
