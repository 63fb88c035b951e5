#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "zeb/core.h"

namespace {

TEST(Services, BlocksAreAlignedCountedAndCanBeMadeToFail) {
  const int64_t live = zeb_core_live_blocks();
  zeb_core_fail_allocation(2);
  void* block = zeb_serv_allocate(100, 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
  EXPECT_EQ(zeb_serv_allocate(100, 128), nullptr);
  EXPECT_EQ(zeb_serv_allocate(SIZE_MAX, 128), nullptr);
  EXPECT_EQ(zeb_core_live_blocks(), live + 1);
  zeb_serv_deallocate(block);
  EXPECT_EQ(zeb_core_live_blocks(), live);
}

TEST(Services, CopyOnlyWhatFits) {
  char destination[] = "abcd";
  EXPECT_EQ(zeb_serv_memcpy_s(destination, 4, "wxyz", 4), 0);
  EXPECT_NE(zeb_serv_memcpy_s(destination, 3, "123", 4), 0);
  EXPECT_STREQ(destination, "wxyz");

  static char assignment[] = "ZEB_SERVICES_TEST=value";  // putenv keeps the pointer
  putenv(assignment);
  char buffer[8] = "-------";
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 4), 5);
  EXPECT_STREQ(buffer, "val");
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 8), 5);
  EXPECT_STREQ(buffer, "value");
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST", buffer, 0), 0);
  EXPECT_EQ(zeb_serv_getenv("ZEB_SERVICES_TEST_ABSENT", buffer, 8), 0);
}

TEST(Services, LockExcludesOtherThreads) {
  int32_t word = 0;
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
