/*
 * Exercises the exported service functions for memory, bounded copies, environment variables and
 * locking. The allocation tests read the live counts first and compare against them, so blocks
 * that were live before do not matter, and they release what they obtain. An allocation failure
 * that a test arms is used up within that test, so that it does not hit a later one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "zeb/core.h"

namespace {

TEST(Services, BlocksAreAlignedCountedAndCanBeMadeToFail) {
  const int64_t live = zeb_core_live_blocks(), bytes = zeb_core_live_bytes();
  // Requests count from here: the first succeeds and the second gives null. The third fails for
  // its size alone.
  zeb_core_fail_allocation(2);
  void* block = zeb_serv_allocate(100, 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
  EXPECT_EQ(zeb_serv_allocate(100, 128), nullptr);
  EXPECT_EQ(zeb_serv_allocate(SIZE_MAX, 128), nullptr);
  EXPECT_EQ(zeb_core_live_blocks(), live + 1);
  // Neither failed request is counted, and the block counts as the 100 bytes asked for, not as a
  // multiple of its alignment.
  EXPECT_EQ(zeb_core_live_bytes(), bytes + 100);
  zeb_serv_deallocate(block);
  EXPECT_EQ(zeb_core_live_blocks(), live);
  EXPECT_EQ(zeb_core_live_bytes(), bytes);
}

// A large block's room is rounded up, and a kept block may have more room still: what counts is
// what was asked for.
TEST(Services, BytesCountWhatWasAskedForAndTheirPeakWhatWasLiveAtOnce) {
  const int64_t bytes = zeb_core_live_bytes();
  // Reading the peak also restarts it from what is live now. The loop relies on this: its third
  // round peaks 1001 bytes lower than its second, which would otherwise still be reported.
  zeb_core_peak_bytes();
  for (const size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1, (size_t{1} << 20) - 1000}) {
    void* first = zeb_serv_allocate(size, 128);
    void* second = zeb_serv_allocate(24, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
    EXPECT_EQ(zeb_core_live_bytes(), bytes + int64_t(size) + 24);
    zeb_serv_deallocate(first);
    zeb_serv_deallocate(second);
    EXPECT_EQ(zeb_core_live_bytes(), bytes);
    EXPECT_EQ(zeb_core_peak_bytes(), bytes + int64_t(size) + 24);
  }
  EXPECT_EQ(zeb_core_peak_bytes(), bytes);
}

TEST(Services, CopyOnlyWhatFits) {
  char destination[] = "abcd";
  EXPECT_EQ(zeb_serv_memcpy_s(destination, 4, "wxyz", 4), 0);
  // Four bytes do not fit in three, so the call is refused and nothing is written, not even a
  // part.
  EXPECT_NE(zeb_serv_memcpy_s(destination, 3, "123", 4), 0);
  EXPECT_STREQ(destination, "wxyz");

  static char assignment[] = "ZEB_SERVICES_TEST=value";  // putenv keeps the pointer
  putenv(assignment);
  char buffer[8] = "-------";
  // The result is the value's full length, while the buffer gets what fits with a terminator: 5
  // and "val" for a size of 4. A result not below the size thus means a cut value.
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 4), 5);
  EXPECT_STREQ(buffer, "val");
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 8), 5);
  EXPECT_STREQ(buffer, "value");
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 0), 0);
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST_ABSENT", buffer, 8), 0);
}

// A released large block serves the next request that it fits, so that its pages are not faulted
// in again; not one of half its size, nor one it is too small for.
TEST(Services, LargeBlocksAreKeptForTheNextRequest) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' build keeps no block";
#endif
  const size_t size = size_t{3} << 22;
  const int64_t live = zeb_core_live_blocks();
  void* block = zeb_serv_allocate(size, 128);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[size - 1] = 1;
  zeb_serv_deallocate(block);
  EXPECT_EQ(zeb_core_live_blocks(), live);

  // Both requests come while the released block is still free, so a wrong choice would return its
  // address.
  void* larger = zeb_serv_allocate(2 * size, 128);
  void* half = zeb_serv_allocate(size / 2 - 4096, 128);
  EXPECT_NE(larger, block);
  EXPECT_NE(half, block);
  void* again = zeb_serv_allocate(size - 1000, 128);
  EXPECT_EQ(again, block);
  EXPECT_EQ(zeb_core_live_blocks(), live + 3);
  for (void* each : {larger, half, again}) zeb_serv_deallocate(each);

  // An armed failure also holds right after blocks have been released.
  zeb_core_fail_allocation(1);
  EXPECT_EQ(zeb_serv_allocate(size, 128), nullptr);
}

TEST(Services, LockExcludesOtherThreads) {
  int32_t word = 0;
  // A plain int, so that increments lost through a lock that fails to exclude leave the total
  // under 40000.
  int total = 0;
  const auto count = [&] {
    for (int i = 0; i < 20000; ++i) {
      zeb_serv_lock(&word);
      ++total;
      zeb_serv_unlock(&word);
    }
  };
  { const std::jthread first(count), second(count); }
  EXPECT_EQ(total, 40000);
}

}  // namespace
