// A threading table on plain threads, with a thread count of the test's choosing.
#pragma once

#include "zeb/core.h"

namespace zeb::test {

// There is one such table: each call sets the count that it reports from then on.
const ThreadingTable* threads(int count);

// The same table, but a loop that deals its items as threads fall idle, as any thread may take any
// item, runs them one by one, the last first, each on another thread index than threads() gives it.
const ThreadingTable* dealt_backwards(int count);

}  // namespace zeb::test
