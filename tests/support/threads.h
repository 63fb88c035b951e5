// A threading table on plain threads, with a thread count of the test's choosing.
#pragma once

#include "zeb/core.h"

namespace zeb::test {

// There is one such table: each call sets the count that it reports from then on.
const ThreadingTable* threads(int count);

}  // namespace zeb::test
