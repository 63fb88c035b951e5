// The vector functions and the statistics routines of the benchmarks timed beside those of an
// older build of the module, which is loaded into the same process apart from ours.
#pragma once

#include <dlfcn.h>

#include <array>
#include <filesystem>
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

// Each place of a case's results lies this many bytes past the one before. Whether a store and a
// later load share the low bits of their addresses decides whether the load waits for the store,
// and so a form's time can hang on where the allocator happened to put its arrays.
inline constexpr int kPlaceBytes = 1040;

// And each place of its arguments this many: the results move against the arguments by 1024 bytes
// from one place to the next, and both against the stack.
inline constexpr int kArgumentBytes = 2064;

// Calls of the function's form in `slot`, in our module and then in the older one, for each of
// `places` places of the arrays: all on arguments of the same spread, the arguments kArgumentBytes
// and the results kPlaceBytes further on each time.
using MakeCalls =
    std::function<std::vector<Work>(std::array<Tables, 2>, int slot, Shape, int places)>;

// Each row of the vector benchmarks gives its name, its unit table, by which the older module's
// tables are found, and the slots that it times.
void time_beside_old(const std::string& name, const void* unit_table, std::vector<int> slots,
                     MakeCalls make);

// A statistics routine's case on data of one size: its name in the table, and the values that a
// call reads, by which its times are given.
struct RoutineSize {
  std::string name;
  int64_t values;
};

// Calls of a statistics routine on data of the given size, in our module and then in the older
// one, for each of `places` copies of the data. `modules` are the two modules' handles for dlsym,
// by which each finds its own exports.
using MakeRoutineCalls =
    std::function<std::vector<Work>(std::array<void*, 2> modules, const RoutineSize&, int places)>;

// Each row of the statistics routines gives its name, the exports that its calls need in both
// modules, and its sizes. Every size is a long call, held to the bar of the long vector calls.
void time_routine_beside_old(const std::string& name, std::vector<std::string> exports,
                             std::vector<RoutineSize> sizes, MakeRoutineCalls make);

// The export `name` of the module whose handle is given, as a function of type F, or null.
template <class F>
F* exported(void* module, const char* name) {
  return reinterpret_cast<F*>(dlsym(module, name));
}

// Times every recorded form that `filter` selects in both modules, in `processes` processes at
// once, each with fresh copies of both modules' files, and then the forms that they call slower in
// as many more, a second run; prints each process's ratios, and then the settings of the
// measurement and each form's medians in each run as lines of JSON, which
// tools/reports/old_commits.py records. Returns the exit status.
int beside_old(const std::string& old_module, const std::string& filter, int processes);

// Times every recorded form of the vector functions that `filter` selects in this module and in
// another build of it, as `beside_old` does, and the forms that move by more than a twentieth in a
// long call, or by more than a fifth in the short strided one, again in as many fresh processes, a
// second run. Prints the ratios and the lines of JSON of both runs.
int beside_build(const std::string& other_module, const std::string& filter, int processes);

// Prints the name of every row that `beside_old` may time, one a line, those of the vector
// functions first. Returns the exit status.
int print_beside_old_rows();

// Loads a module in a namespace of its own, so that two modules are loaded alike. Null, with the
// loader's error said, if it cannot.
void* open_module(const std::string& path);

// The file of the module that this program is linked with.
std::string our_module();

// The files of both modules that one process loads, copied for it alone into a folder of their
// own, each beside a copy of the core that it finds there. The speed of a long call can move with
// where a module's file lies in memory, so that two byte-identical copies of one file read apart;
// only copies made afresh for each process, in several processes, show what the code costs.
class FreshPair {
 public:
  FreshPair(const std::string& ours, const std::string& old);
  ~FreshPair();
  FreshPair(const FreshPair&) = delete;
  FreshPair& operator=(const FreshPair&) = delete;

  bool made() const { return !ours_.empty() && !old_.empty(); }
  const std::string& ours() const { return ours_; }
  const std::string& old() const { return old_; }

 private:
  static constexpr const char* kCore = "libzeb_core.so.2";

  // The module's copy in the folder `side`, or nothing if it could not be made.
  std::string copied(const std::string& module, const char* side) const;

  std::filesystem::path folder_;
  std::string ours_, old_;
};

// The work of one of those processes, with its copies of the two modules: times the forms of the
// list at the comma-separated `indices`, from its `part`-th of `parts` of them on, round to the
// start, and prints a line for each form to be read by the first. The list holds the statistics
// routines' forms too where `routines` says so, as `beside_old`'s does and `beside_build`'s not.
int beside_old_part(const std::string& our_module, const std::string& old_module,
                    const std::string& filter, const std::string& indices, int part, int parts,
                    bool routines);

}  // namespace zeb::bench
