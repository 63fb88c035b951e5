// The differential test of the frame: each call of n elements, in each layout of its arrays, under
// each error mode, callback and flush setting and from callers of each floating-point environment,
// against calls of one element of the same form.
#pragma once

#include <string>
#include <vector>

#include "support/vm_function.h"

namespace zeb::test {

// How far a run goes.
struct Reach {
  std::vector<int> lengths;  // the n of the calls
  int settings_per_length;   // of all settings, this many for each n, in turn
  int layouts_per_call;      // of all layouts, this many for each n and setting, in turn; 0 for all
  int specials_per_place;    // in calls of 1 to 8 elements, at each place of each; 0 for none
};

// The short form, which `./dev test` runs; the whole, every setting at every n; and the form that
// runs on several threads at once.
Reach short_reach();
Reach whole_reach();
Reach threads_reach();

// Calls `function` in each of its kernels as `reach` says, and adds a failure for each difference
// found. Prints a digest of every call's results, statuses and reports, which the DLL must give as
// the Linux module does, and returns how many calls were compared, one-element calls included.
std::string compare_with_single_elements(const Function& function, const Reach& reach);

// The same on `threads` threads at once, each from its own turn of the settings, without a digest.
std::string compare_on_threads(const Function& function, const Reach& reach, int threads);

}  // namespace zeb::test
