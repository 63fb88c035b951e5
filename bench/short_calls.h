// Short calls of the vector functions' high-accuracy forms, beside the C library's function called
// once for each element: the cost of a call, where the frame's own work outweighs the arithmetic.
// Both sides run in plain loops (plain_calls.h).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "harness.h"
#include "plain_calls.h"

namespace zeb::bench {

// Of the high-accuracy form in `unit_table`, and of the C library's function, `count` calls of n
// elements, each in one work.
using MakeShortCalls =
    std::function<std::array<Work, 2>(const void* unit_table, int n, Calls calls, int count)>;

// Each row of the vector benchmarks with a real element and the C library's function as a
// baseline records its unit table, by which an older module's is found.
void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make);

// Times every recorded form that `filter` selects, and that of `old_module` too unless it is
// empty, at each short length, in independent and in chained calls, and prints the ratios of each
// form and their geometric means for float and double. Returns the exit status.
int short_calls(const std::string& filter, const std::string& old_module);

// Calls the high-accuracy form of `name`, or the C library's function beside it, on n elements
// `count` times, for a count of the instructions of a call. Returns the exit status.
int repeat_short_call(const std::string& name, bool theirs, int n, int count);

}  // namespace zeb::bench
