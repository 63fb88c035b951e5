// The differential test of the frame: each call of n elements, in each layout of its arrays and
// under each error mode and flush setting, against calls of one element of the same form.
#pragma once

#include <string>
#include <vector>

#include "support/vm_function.h"

namespace zeb::test {

// How far a run goes.
struct Reach {
  std::vector<int> lengths;  // the n of the calls
  int layouts_per_length;    // of all layouts, this many for each n, in turn; 0 for all
};

// The short form, which `./dev test` runs, and the whole.
Reach short_reach();
Reach whole_reach();

// Calls `function` in each of its kernels as `reach` says, and adds a failure for each difference
// found. Prints a digest of every call's results, statuses and reports, which the DLL must give as
// the Linux module does, and returns how many calls were compared, one-element calls included.
std::string compare_with_single_elements(const Function& function, const Reach& reach);

}  // namespace zeb::test
