// The core starts no thread of its own: not when it is loaded, and not for linear algebra.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/blas.h"

namespace zeb {
namespace {

// Or -1 where the system does not say, as on Windows.
int threads_of_this_process() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// Taken before main, once every library that the program links has been loaded.
const int threads_at_start = threads_of_this_process();

TEST(Threads, NoneIsStartedWhenTheCoreLoads) {
  if (threads_at_start < 0) GTEST_SKIP() << "no count of threads here";
  EXPECT_EQ(threads_at_start, 1);
}

// A product large enough that a threaded BLAS would share it out.
TEST(Threads, LinearAlgebraRunsOnTheCallersThread) {
  const i64 n = 400;
  std::vector<double> a(n * n, 0.5), b(n * n, 2.0), c(n * n);
  const int before = threads_of_this_process();
  blas::gemm<double>('N', 'N', n, n, n, 1, a.data(), n, b.data(), n, 0, c.data(), n);
  EXPECT_EQ(threads_of_this_process(), before);
  EXPECT_EQ(c[n * n - 1], n);
}

}  // namespace
}  // namespace zeb
