// A parallel loop whose items can fail.
#pragma once

#include <atomic>

#include "platform/threads.h"
#include "zeb/fit.h"

namespace zeb::fit {

// Runs body(item, thread), which returns a status, for all items even if some fail. Returns the
// negative status of one that failed, or FIT_OK.
template <class Body>
DFStatus run_items(Threads threads, i64 items, i64 thread_count, Body body) {
  std::atomic<DFStatus> failure = FIT_OK;
  threads.parallel_for(items, thread_count, [&](i64 item, i64 thread) {
    const DFStatus status = body(item, thread);
    if (status < 0) failure.store(status, std::memory_order_relaxed);
  });
  return failure.load(std::memory_order_relaxed);
}

}  // namespace zeb::fit
