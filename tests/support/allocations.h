// Checks of what a routine does when the core library runs out of memory.
#pragma once

#include <gtest/gtest.h>

#include "zeb/core.h"

namespace zeb::test {

// Runs `call`, which returns a status and releases what it made, failing each of its allocations
// in turn. Every such run must return `status` and leak nothing.
template <class Call>
void expect_clean_allocation_failures(int status, Call call) {
  for (int64_t n = 1;; ++n) {
    const int64_t live_before = zeb_core_live_blocks();
    zeb_core_fail_allocation(n);
    const int returned = call();
    const bool failure_took_place = zeb_core_fail_allocation(0) == 0;
    EXPECT_EQ(zeb_core_live_blocks(), live_before) << "with allocation " << n << " failing";
    if (!failure_took_place) {
      EXPECT_GT(n, 1) << "the call allocates nothing";
      return;
    }
    EXPECT_EQ(returned, status) << "with allocation " << n << " failing";
  }
}

// Refuses the core library's allocations of more than `bytes` for a scope, so that a call on
// arrays of many gigabytes cannot be given scratch memory of that size, which it would touch.
class AllocationLimit {
 public:
  explicit AllocationLimit(int64_t bytes) : replaced_(zeb_core_limit_allocation(bytes)) {}
  ~AllocationLimit() { zeb_core_limit_allocation(replaced_); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  int64_t replaced_;
};

}  // namespace zeb::test
