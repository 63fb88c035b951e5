// Short calls of the vector functions' high-accuracy forms, beside the C library's function called
// once for each element: the cost of a call, where the frame's own work outweighs the arithmetic.
// Both sides run in plain loops (plain_calls.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "plain_calls.h"

namespace zeb::bench {

// Beside an old module, the list runs in this many processes, one after another, each on copies
// of both modules made for it, loading ours first in every other one: where each module's code
// lies, in the address space and in memory, moves a call of a few nanoseconds, and stays for the
// life of a process.
inline constexpr int kShortProcesses = 6;

// For each place of the arrays in turn (kPlaces), of the high-accuracy form in each of
// `unit_tables` and then of the C library's function, `count` calls of n elements, each in one
// work: the contenders at a place call on the same arrays, from call sites of that place's own.
using MakeShortCalls = std::function<std::vector<Work>(const std::vector<const void*>& unit_tables,
                                                       int n, Calls calls, int count)>;

// Each row of the vector benchmarks with a real element and the C library's function as a
// baseline records its unit table, by which an older module's is found.
void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make);

// Times every recorded form that `filter` selects at each short length, in independent and in
// chained calls, beside the C library's function, and prints the ratios of each form and their
// geometric means for float and double. With an `old_module`, in kShortProcesses processes one
// after another, each on fresh copies of both modules: each form beside the old module's too, and
// our time over the old one's, each process's geometric mean of them and their spread, each form
// whose own figure lies apart, and the means without those forms. Returns the exit status.
int short_calls(const std::string& filter, const std::string& old_module);

// The work of one of those processes, on its copies of both modules, the old one loaded first if
// `old_first`: prints a line for each form, length and kind of calls, to be read by the first.
int short_calls_part(const std::string& our_module, const std::string& old_module,
                     const std::string& filter, bool old_first);

// Calls the high-accuracy form of `name`, or the C library's function beside it, on n elements
// `count` times, for a count of the instructions of a call. Returns the exit status.
int repeat_short_call(const std::string& name, bool theirs, int n, int count);

}  // namespace zeb::bench
