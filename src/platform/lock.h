// A lock of the core library, held for a scope.
#pragma once

#include "platform/types.h"
#include "zeb/core.h"

namespace zeb {

class CoreLock : NonCopyable {
 public:
  explicit CoreLock(i32& word) : word_(word) { zeb_serv_lock(&word_); }
  ~CoreLock() { zeb_serv_unlock(&word_); }

 private:
  i32& word_;
};

}  // namespace zeb
