// Short calls of the vector functions' high-accuracy forms, beside the C library's function called
// once for each element: the cost of a call, where the frame's own work outweighs the arithmetic.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace zeb::bench {

// For each of `places` places of the arrays, a call of n elements of the high-accuracy form in
// `unit_table`, then the C library's function on the same elements.
using MakeShortCalls = std::function<std::vector<Work>(const void* unit_table, int n, int places)>;

// Each row of the vector benchmarks with a real element and the C library's function as a
// baseline records its unit table, by which an older module's is found.
void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make);

// Times every recorded form that `filter` selects, and that of `old_module` too unless it is
// empty, at each short length, and prints the ratios of each form and their geometric means for
// float and double. Returns the exit status.
int short_calls(const std::string& filter, const std::string& old_module);

// Calls the high-accuracy form of `name`, or the C library's function beside it, on n elements
// `count` times, for a count of the instructions of a call. Returns the exit status.
int repeat_short_call(const std::string& name, bool theirs, int n, int count);

}  // namespace zeb::bench
