// Sites or limits dealt out to the caller's threads in passes: large items first, then smaller ones
// of what those leave.
#pragma once

#include <algorithm>
#include <atomic>

#include "platform/threads.h"
#include "zeb/fit.h"

namespace zeb::fit {

class Passes {
 public:
  Passes(Threads threads, i64 count) : threads_(threads), count_(count) {}

  i64 done() const { return done_; }
  i64 left() const { return count_ - done_; }

  // Runs body(first, size, thread), which returns a status, on as many items of `size` as are left,
  // on all even if some fail. Returns the negative status of one that failed, or FIT_OK.
  DFStatus run(i64 size, i64 most_threads, auto body) {
    const i64 items = left() / size, first = done_;
    done_ += items * size;
    std::atomic<DFStatus> failure = FIT_OK;
    threads_.parallel_for(items, std::min(items, most_threads), [&](i64 item, i64 thread) {
      const DFStatus status = body(first + item * size, size, thread);
      if (status < 0) failure.store(status, std::memory_order_relaxed);
    });
    return failure.load(std::memory_order_relaxed);
  }

 private:
  Threads threads_;
  i64 count_;
  i64 done_ = 0;
};

}  // namespace zeb::fit
