#include "short_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "beside_old.h"
#include "rounds.h"

namespace zeb::bench {

namespace {

constexpr int kLengths[] = {1, 2, 4, kMostElements};
constexpr Calls kKinds[] = {Calls::kIndependent, Calls::kChained};
constexpr const char* kKindNames[] = {"independent", "chained"};

// A form whose time beside the old module's, at some length and kind of calls, lies further than
// this from 1 is named apart there.
constexpr double kApart = 1.05;

// The pairs that a case times, as indices into a form's works (ours, the old module's where there
// is one, then the C library's): ours beside the C library's function, and beside an old module's
// form too. Two modules are compared only within a case: the C library's time on the same
// arguments moves from one case to another by more than the modules differ, so their ratios to it
// do not compare them.
struct Pair {
  size_t mine, theirs;
};
constexpr Pair kOursAndTheirs = {0, 1};
constexpr Pair kPairsBesideOld[] = {{0, 2}, {0, 1}};
enum PairBesideOld { kOursOverLibm, kOursOverOld };

struct Recorded {
  std::string name;
  const void* unit_table;
  MakeShortCalls make;
};

std::vector<Recorded>& recorded() {
  static std::vector<Recorded> all;
  return all;
}

// A selected form: its row, and its unit table in each module that is timed.
struct Selected {
  const Recorded* row;
  std::vector<const void*> tables;
};

// The forms that `filter` selects, with their tables in each of `modules`, or in the module this
// program is linked with if there are none. A form missing from some module is left out.
std::vector<Selected> selected_forms(const std::string& filter, const std::vector<void*>& modules,
                                     bool say_missing) {
  const std::regex selected(filter);
  std::vector<Selected> forms;
  for (const Recorded& row : recorded()) {
    if (!std::regex_search(row.name, selected)) continue;
    if (modules.empty()) {
      forms.push_back({&row, {row.unit_table}});
      continue;
    }
    Dl_info info;
    if (!dladdr(row.unit_table, &info) || !info.dli_sname) continue;
    std::vector<const void*> tables;
    for (void* module : modules) tables.push_back(dlsym(module, info.dli_sname));
    if (std::ranges::find(tables, nullptr) != tables.end()) {
      if (say_missing) std::printf("%-10s not in both modules\n", row.name.c_str());
      continue;
    }
    forms.push_back({&row, std::move(tables)});
  }
  return forms;
}

// One process's timings of a form at one length and kind of calls, one for each pair.
using Reading = std::vector<Timing>;

// Where a form's readings at a length and a kind of calls lie among all of them. After every
// form's come those of every form in turn, at each length.
size_t index_of(size_t form, size_t length, size_t kind) {
  return (form * std::size(kLengths) + length) * std::size(kKinds) + kind;
}
size_t index_in_turn(size_t forms, size_t length) { return index_of(forms, 0, 0) + length; }
size_t readings_of(size_t forms) { return index_in_turn(forms, std::size(kLengths)); }

std::vector<Pair> pairs_for(size_t modules) {
  if (modules == 1) return {kOursAndTheirs};
  return {std::begin(kPairsBesideOld), std::end(kPairsBesideOld)};
}

// A case for each pair of the contenders' works at each place, on `elements` elements in all.
void add_cases(std::vector<Case>& cases, const std::vector<Work>& each,
               const std::vector<Pair>& pairs, int elements) {
  const size_t contenders = each.size() / kPlaces;
  for (const Pair pair : pairs) {
    std::vector<Work> works;
    for (size_t place = 0; place < kPlaces; ++place) {
      works.push_back(each[place * contenders + pair.mine]);
      works.push_back(each[place * contenders + pair.theirs]);
    }
    cases.push_back(case_of(std::move(works), elements));
  }
}

// For each place and contender, one call of n elements of every form in turn, independent: where
// the code of many forms shares the processor's caches, as in a program that calls many functions
// once. Every contender's work runs the same objects, which lie side by side for each form.
std::vector<Work> every_form_in_turn(const std::vector<Selected>& forms, int n) {
  const auto calls = std::make_shared<std::vector<std::vector<Work>>>();
  for (const Selected& form : forms) {
    calls->push_back(form.row->make(form.tables, n, Calls::kIndependent, 1));
  }
  std::vector<Work> in_turn;
  for (size_t k = 0; k < calls->front().size(); ++k) {
    in_turn.push_back([calls, k] {
      for (const std::vector<Work>& call : *calls) call[k]();
    });
  }
  return in_turn;
}

// Every case goes in one list, so that each round times them all in turn.
std::vector<Reading> time_forms(const std::vector<Selected>& forms) {
  if (forms.empty()) return {};
  const std::vector<Pair> pairs = pairs_for(forms[0].tables.size());
  std::vector<Case> cases;
  for (const Selected& form : forms) {
    for (const int n : kLengths) {
      for (const Calls calls : kKinds) {
        add_cases(cases, form.row->make(form.tables, n, calls, kPlainCalls), pairs,
                  n * kPlainCalls);
      }
    }
  }
  for (const int n : kLengths) {
    add_cases(cases, every_form_in_turn(forms, n), pairs, n * int(forms.size()));
  }
  const std::vector<Timing> timings = time_cases(std::move(cases));
  std::vector<Reading> readings;
  for (size_t at = 0; at < timings.size(); at += pairs.size()) {
    readings.emplace_back(timings.begin() + long(at), timings.begin() + long(at + pairs.size()));
  }
  return readings;
}

// The median over the processes of each pair's ratio and times.
Reading median_of(const std::vector<Reading>& readings) {
  Reading middle(readings[0].size());
  for (size_t p = 0; p < middle.size(); ++p) {
    std::vector<double> ratios, ours, theirs;
    for (const Reading& reading : readings) {
      ratios.push_back(reading[p].ratio);
      ours.push_back(reading[p].ours);
      theirs.push_back(reading[p].theirs);
    }
    middle[p] = {median(ratios), median(ours), median(theirs), readings[0][p].rounds};
  }
  return middle;
}

// The geometric mean over the forms whose name starts with one of `types` of a pair's ratio at
// one length and kind of calls, in the readings that `reading_of` picks, but those that
// `left_out` marks.
double geometric_mean(const std::vector<Selected>& forms, const std::string& types, size_t length,
                      size_t kind, size_t pair, auto reading_of,
                      const std::vector<bool>& left_out = {}) {
  double sum = 0;
  int count = 0;
  for (size_t f = 0; f < forms.size(); ++f) {
    if (types.find(forms[f].row->name[0]) == std::string::npos) continue;
    const size_t at = index_of(f, length, kind);
    if (!left_out.empty() && left_out[at]) continue;
    sum += std::log(reading_of(at)[pair].ratio);
    ++count;
  }
  return count ? std::exp(sum / count) : 0;
}

void print_form(const Selected& form, size_t f, const std::vector<Reading>& medians) {
  const bool with_old = medians[0].size() > 1;
  for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
    std::printf("%-10s %-11s", kind ? "" : form.row->name.c_str(), kKindNames[kind]);
    for (size_t length = 0; length < std::size(kLengths); ++length) {
      const Reading& reading = medians[index_of(f, length, kind)];
      const Timing& ours = reading[0];
      std::printf("  %d: %5.2f (%6.2f %6.2f ns)", kLengths[length], ours.ratio,
                  ours.ours * kLengths[length], ours.theirs * kLengths[length]);
      if (with_old) std::printf(" old's %5.3f", reading[kOursOverOld].ratio);
    }
    std::puts("");
  }
}

void print_means_beside_libm(const std::vector<Selected>& forms,
                             const std::vector<Reading>& medians) {
  const auto median_at = [&](size_t at) -> const Reading& { return medians[at]; };
  for (const auto& [type, label] : {std::pair{"s", "float"}, std::pair{"d", "double"}}) {
    for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
      if (geometric_mean(forms, type, 0, kind, kOursOverLibm, median_at) == 0) continue;
      std::printf("geometric mean, %-6s %-11s", label, kKindNames[kind]);
      for (size_t length = 0; length < std::size(kLengths); ++length) {
        std::printf("  %d: %5.2f", kLengths[length],
                    geometric_mean(forms, type, length, kind, kOursOverLibm, median_at));
      }
      std::puts("");
    }
  }
}

// A figure of each process at each length, `of(process, length)`, and the median, lowest and
// highest of them.
void print_by_process(const std::string& label, size_t processes, auto of) {
  std::vector<std::vector<double>> figures(std::size(kLengths));
  for (size_t process = 0; process < processes; ++process) {
    std::printf("%s [%zu]", label.c_str(), process + 1);
    for (size_t length = 0; length < std::size(kLengths); ++length) {
      figures[length].push_back(of(process, length));
      std::printf("  %d: %.4f", kLengths[length], figures[length].back());
    }
    std::puts("");
  }
  std::printf("%s median", label.c_str());
  for (size_t length = 0; length < std::size(kLengths); ++length) {
    std::printf("  %d: %.4f (%.4f-%.4f)", kLengths[length], median(figures[length]),
                *std::ranges::min_element(figures[length]),
                *std::ranges::max_element(figures[length]));
  }
  std::puts("");
}

// Our time over the old one's in each process at one length and kind of calls.
std::vector<double> beside_old_by_process(const std::vector<std::vector<Reading>>& readings,
                                          size_t at) {
  std::vector<double> ratios;
  for (const Reading& reading : readings[at]) ratios.push_back(reading[kOursOverOld].ratio);
  return ratios;
}

// Names each form whose time over the old one's, the median of the processes', lies further than
// kApart from 1 at a length and kind of calls, with the lowest and highest of the processes'
// figures, and returns where, by the index of the readings. A geometric mean over many forms
// cannot tell one form far from 1 from many a little from it.
std::vector<bool> print_forms_apart(const std::vector<Selected>& forms,
                                    const std::vector<std::vector<Reading>>& readings) {
  std::vector<bool> apart(readings.size());
  for (size_t f = 0; f < forms.size(); ++f) {
    for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
      for (size_t length = 0; length < std::size(kLengths); ++length) {
        const size_t at = index_of(f, length, kind);
        const std::vector<double> ratios = beside_old_by_process(readings, at);
        const double middle = median(ratios);
        if (middle <= kApart && middle * kApart >= 1) continue;
        std::printf("apart from the old module's: %-10s %-11s %d: %.4f (%.4f-%.4f)\n",
                    forms[f].row->name.c_str(), kKindNames[kind], kLengths[length], middle,
                    *std::ranges::min_element(ratios), *std::ranges::max_element(ratios));
        apart[at] = true;
      }
    }
  }
  return apart;
}

// Our time over the old one in each process: the geometric mean over all the forms at each
// length and kind of calls, then over those not apart from the old module's there, and every form
// in turn.
void print_beside_old(const std::vector<Selected>& forms,
                      const std::vector<std::vector<Reading>>& readings) {
  const size_t processes = readings[0].size();
  const std::vector<bool> apart = print_forms_apart(forms, readings);
  const bool any_apart = std::ranges::find(apart, true) != apart.end();
  for (const bool without_apart : {false, true}) {
    if (without_apart && !any_apart) break;
    for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
      print_by_process("ours over old, " + std::string(kKindNames[kind]) +
                           (without_apart ? ", the forms not apart" : ""),
                       processes, [&](size_t process, size_t length) {
                         const auto in_process = [&](size_t at) -> const Reading& {
                           return readings[at][process];
                         };
                         return geometric_mean(forms, "sd", length, kind, kOursOverOld, in_process,
                                               without_apart ? apart : std::vector<bool>{});
                       });
    }
  }
  print_by_process(
      "ours over old, every form in turn", processes, [&](size_t process, size_t length) {
        return readings[index_in_turn(forms.size(), length)][process][kOursOverOld].ratio;
      });
}

// Every form in turn, one call of each: the ratio, and the times of one form's call on average.
void print_in_turn(const std::vector<Selected>& forms, const std::vector<Reading>& medians) {
  std::printf("%-22s", "every form in turn");
  for (size_t length = 0; length < std::size(kLengths); ++length) {
    const Reading& reading = medians[index_in_turn(forms.size(), length)];
    const Timing& ours = reading[0];
    std::printf("  %d: %5.2f (%6.2f %6.2f ns)", kLengths[length], ours.ratio,
                ours.ours * kLengths[length], ours.theirs * kLengths[length]);
    if (reading.size() > 1) std::printf(" old's %5.3f", reading[kOursOverOld].ratio);
  }
  std::puts("");
}

void print_all(const std::vector<Selected>& forms,
               const std::vector<std::vector<Reading>>& readings) {
  std::vector<Reading> medians;
  for (const std::vector<Reading>& of_case : readings) medians.push_back(median_of(of_case));
  const bool with_old = medians[0].size() > 1;
  std::printf(
      "The high-accuracy form's time over the C library's function called for each element, at "
      "each number of elements, with the times of a whole call, in plain loops of %d calls: "
      "independent, or chained, each call's arguments waiting for the last one's results; then "
      "one independent call of every form in turn, over the C library's functions in turn%s.\n",
      kPlainCalls,
      with_old ? "; \"old's\" is our time over the old module's, timed in turn in one case; each "
                 "figure the median of the processes' figures"
               : "");
  for (size_t f = 0; f < forms.size(); ++f) print_form(forms[f], f, medians);
  print_in_turn(forms, medians);
  print_means_beside_libm(forms, medians);
  if (with_old) print_beside_old(forms, readings);
}

// The output of this program run with `arguments`, or nothing if it did not end well.
std::string output_of(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.data()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const bool started =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  char chunk[4096];
  for (ssize_t got; started && (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
    output.append(chunk, size_t(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  return output;
}

// Adds a process's lines, each the index of a form's case and each pair's ratio and times, to
// the readings. Returns whether every case had its line.
bool read_part(const std::string& output, std::vector<std::vector<Reading>>& readings) {
  std::istringstream lines(output);
  size_t read = 0;
  for (std::string line; std::getline(lines, line); ++read) {
    std::istringstream in(line);
    size_t at;
    Reading reading(std::size(kPairsBesideOld));
    in >> at;
    for (Timing& t : reading) in >> t.ratio >> t.ours >> t.theirs >> t.rounds;
    if (!in || at >= readings.size()) return false;
    readings[at].push_back(reading);
  }
  return read == readings.size();
}

int beside_old_in_processes(const std::string& filter, const std::string& old_module) {
  void* const old = open_module(old_module);
  if (!old) return 1;
  const std::vector<Selected> forms = selected_forms(filter, {RTLD_DEFAULT, old}, true);
  if (forms.empty()) return 1;
  std::vector<std::vector<Reading>> readings(readings_of(forms.size()));
  for (int process = 0; process < kShortProcesses; ++process) {
    const FreshPair pair(our_module(), old_module);
    const char* const first = process % 2 ? "old" : "ours";
    if (!pair.made() ||
        !read_part(output_of({"zeb_bench", "--short-part", pair.ours(), pair.old(), filter, first}),
                   readings)) {
      std::fputs("A process of the comparison failed.\n", stderr);
      return 1;
    }
  }
  print_all(forms, readings);
  return 0;
}

}  // namespace

void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make) {
  recorded().push_back({name, unit_table, std::move(make)});
}

int repeat_short_call(const std::string& name, bool theirs, int n, int count) {
  for (const Recorded& row : recorded()) {
    if (row.name != name) continue;
    row.make({row.unit_table}, n, Calls::kIndependent, count)[theirs ? 1 : 0]();
    return 0;
  }
  std::fprintf(stderr, "no form %s with the C library's function beside it\n", name.c_str());
  return 1;
}

int short_calls_part(const std::string& our_module, const std::string& old_module,
                     const std::string& filter, bool old_first) {
  void* const first = open_module(old_first ? old_module : our_module);
  void* const second = open_module(old_first ? our_module : old_module);
  if (!first || !second) return 1;
  void* const ours = old_first ? second : first;
  void* const old = old_first ? first : second;
  const std::vector<Reading> readings = time_forms(selected_forms(filter, {ours, old}, false));
  for (size_t at = 0; at < readings.size(); ++at) {
    std::printf("%zu", at);
    for (const Timing& t : readings[at]) {
      std::printf(" %.9g %.9g %.9g %zu", t.ratio, t.ours, t.theirs, t.rounds);
    }
    std::puts("");
  }
  return 0;
}

int short_calls(const std::string& filter, const std::string& old_module) {
  if (!old_module.empty()) return beside_old_in_processes(filter, old_module);
  const std::vector<Selected> forms = selected_forms(filter, {}, false);
  if (forms.empty()) return 1;
  std::vector<std::vector<Reading>> readings;
  for (Reading& reading : time_forms(forms)) readings.push_back({std::move(reading)});
  print_all(forms, readings);
  return 0;
}

}  // namespace zeb::bench
