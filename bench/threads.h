// The routines that take threads, on T threads beside one. Given --threads T, zeb_bench times
// these alone, each pair in one process, under names that start with threads/; pinned by taskset
// to T processors, each thread has one of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "harness.h"
#include "zeb/core.h"

namespace zeb::bench {

// T, or 0 for a run of the other benchmarks, which define no thread benchmarks.
int64_t& thread_count();

using OnThreads = void(const std::string& name, int64_t items,
                       const std::function<Prepare(const ThreadingTable*)>& prepare,
                       int repetitions);

// Times the work that `prepare` makes for a threading table on T threads, and on one beside it,
// on the wall clock, in `repetitions` runs or the usual count.
void on_threads(const std::string& name, int64_t items,
                const std::function<Prepare(const ThreadingTable*)>& prepare, int repetitions = 0);

// The same, and again on a line of its own, on T threads while a thread of the benchmark's own
// spins on one of their processors, as other work on the machine would take it, beside T threads
// and one: a team that waits for its slowest member may then wait for that processor.
void on_threads_and_one_taken(const std::string& name, int64_t items,
                              const std::function<Prepare(const ThreadingTable*)>& prepare,
                              int repetitions = 0);

// For each statistics routine timed on threads, the most scratch that one call takes from the core
// at once, over the size of its data in doubles, on T threads and on one, a line each.
void print_memory();

}  // namespace zeb::bench
