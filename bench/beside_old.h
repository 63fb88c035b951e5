// The vector functions of the benchmarks timed beside those of an older build of the module, which
// is loaded into the same process apart from ours.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace zeb::bench {

// A function's two dispatch tables in one module: for unit increments and for any.
struct Tables {
  const void* unit;
  const void* strided;
};

// The arrays of one case: n elements, each `increment` apart.
struct Shape {
  int n, increment;
};

// One call of the function's form in `slot`, in our module and then in the older one, on the same
// arrays.
using MakeCalls = std::function<std::array<Work, 2>(std::array<Tables, 2>, int slot, Shape)>;

// Each row of the vector benchmarks gives its name, its unit table, by which the older module's
// tables are found, and the slots that it times.
void time_beside_old(const std::string& name, const void* unit_table, std::vector<int> slots,
                     MakeCalls make);

// Times every recorded form in both modules and prints the ratios. Writes the section of
// docs/performance.md to `page` if it is not empty. Returns the exit status.
int beside_old(const std::string& old_module, const std::string& filter, const std::string& page);

}  // namespace zeb::bench
