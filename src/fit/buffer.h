// Working storage that is usually small.
#pragma once

#include "platform/memory.h"

namespace zeb::fit {

// An uninitialised array: part of this object up to kLocal elements, allocated beyond that. Test it
// before use.
template <class T, i64 kLocal>
class Buffer : NonCopyable {
 public:
  explicit Buffer(i64 count)
      : allocated_(count > kLocal ? Scratch<T>(count) : Scratch<T>()),
        data_(count > kLocal ? allocated_.get() : local_) {}

  explicit operator bool() const { return data_ != nullptr; }
  T* get() const { return data_; }

 private:
  T local_[kLocal];
  Scratch<T> allocated_;
  T* data_;
};

}  // namespace zeb::fit
