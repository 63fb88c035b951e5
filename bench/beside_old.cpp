#include "beside_old.h"

#include "rounds.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <regex>
#include <sstream>

#include "zeb/vm.h"

namespace zeb::bench {

namespace {

// Each old module has a section of its own, headed by its commit, in the order in which they were
// first written.
constexpr const char* kHeading = "## Beside the module of commit ";

// The section of the comparison of the module with itself built with code ahead of its own.
const std::string kShiftedHeading = "## Beside the same module with code linked ahead of it";

// What the commits of the old modules that the project compares with were.
std::string what_commit_was(const std::string& commit) {
  if (commit == "2d7d5d6") return ", before the kernels took blocks of their own sizes,";
  if (commit == "218bf43") return ", before the frame's walk became a plan and its loops,";
  if (commit == "89551fe")
    return ", before the padding of groups and the unit tail took a name each,";
  return ",";
}

const Shape kShapes[] = {{63, 2}, {4096, 1}, {4096, 2}, {1000000, 1}, {1000000, 2}};
const char* const kShapeNames[] = {"63 strided", "4096", "4096 strided", "10^6", "10^6 strided"};
const char* const kSlotNames[] = {"LA", "HA", "EP"};

struct Recorded {
  std::string name;
  const void* unit_table;
  std::vector<int> slots;
  MakeCalls make;
};

std::vector<Recorded>& recorded() {
  static std::vector<Recorded> all;
  return all;
}

// A form is called slower where it takes more than kLongSlower times the old time in a call of 4096
// or 10^6 elements, or kShortSlower times on strided calls of 63.
constexpr double kLongSlower = 1.05, kShortSlower = 1.2;

// A function form and its ratios in each shape: shape 0 is the short strided call, the others the
// long ones.
struct Form {
  std::string name;
  double ratios[std::size(kShapes)];

  double worst() const { return *std::ranges::max_element(ratios); }
  bool long_slower() const {
    return std::any_of(ratios + 1, std::end(ratios), [](double r) { return r > kLongSlower; });
  }
  bool short_slower() const { return ratios[0] > kShortSlower; }
  // Whether a long call takes more than kLongSlower times the other's time, or less than its
  // inverse.
  bool long_moved() const {
    return std::any_of(ratios + 1, std::end(ratios),
                       [](double r) { return r > kLongSlower || r * kLongSlower < 1; });
  }
};

// The geometric mean of the forms' ratios in one shape.
double geometric_mean(const std::vector<Form>& forms, size_t shape) {
  double sum = 0;
  for (const Form& form : forms) sum += std::log(form.ratios[shape]);
  return std::exp(sum / double(forms.size()));
}

std::string processor() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
  }
  return "unknown processor";
}

// A table of the forms' ratios in each shape, headed by the geometric means over `all`.
std::string table(const std::vector<Form>& all, const std::vector<Form>& rows) {
  std::ostringstream text;
  char cell[64];
  text << "| |";
  for (const char* name : kShapeNames) text << " " << name << " |";
  text << "\n|---|";
  for (size_t s = 0; s < std::size(kShapes); ++s) text << "---|";
  text << "\n| geometric mean |";
  for (size_t s = 0; s < std::size(kShapes); ++s) {
    std::snprintf(cell, sizeof cell, " %.3f |", geometric_mean(all, s));
    text << cell;
  }
  text << "\n";
  for (const Form& form : rows) {
    text << "| " << form.name << " |";
    for (const double ratio : form.ratios) {
      std::snprintf(cell, sizeof cell, " %.2f |", ratio);
      text << cell;
    }
    text << "\n";
  }
  return text.str();
}

std::string section(const std::vector<Form>& forms, int processes, const std::string& commit) {
  std::ostringstream text;
  text << kHeading << commit << "\n\nWritten by `./dev bench old` on an " << processor()
       << ". Each form of the vector benchmarks above is timed in this module and in the one of "
          "commit "
       << commit << what_commit_was(commit)
       << " which is built apart and loaded into the same process. The list runs in " << processes
       << " processes at once, each from a different point of it, so that they time a form at "
          "different moments, and each loads copies of both modules' files made for it alone: "
          "the speed of a long call can move with where a module's file lies in memory, so that "
          "two byte-identical copies of one file read apart. A form that those processes call "
          "slower is timed again in as "
          "many more, with new copies. A figure is the median of all the processes' figures for "
          "it, each a ratio measured within one process. Timed four times straight after itself, "
          "in one "
          "process on the same arrays, a form read up to 15 % apart (float TGamma HA at 4096 on an "
          "Intel Xeon: "
          "1.18, 1.06, 1.05, 1.02), while a module beside a copy of itself read 0.98 to 1.04. "
          "Held to each processor of that machine in turn, double Atan2 HA on 4096 elements "
          "strided took 11.4 to 12.0 ns an element and 19.0 to 19.3 in the old module on some of "
          "them (0.60 to 0.62), 17.7 to 25.0 and 24.3 to 29.0 on others (0.74 to 0.94), and which "
          "were the slow ones changed within minutes. On an AMD EPYC, float LGamma HA on 4096 "
          "elements took 26 to 27 ns in the old module on 9 of the 15 processors and 34 to 36 on "
          "the others, where ours, before its element loop changed, took 33 to 35 on all of them. "
          "On a virtual machine a processor may share its core with "
          "work that cannot be seen from within, and that work slows the two modules' code "
          "unequally. The log shows each process's figures, and the lowest and highest of them. "
          "In each process, a round times every shape of a form once: after a call in each "
          "module, the two modules' runs take turns, and the round keeps the best of three runs "
          "of each on the thread's clock (one run, and no call before, for calls over "
       << int(1000 * kLongCall)
       << " ms). The runs take turns because calls that stream their arrays from memory went "
          "30 to 50 % slower in the module timed first when each module's runs came together. "
          "Each two rounds put the arguments and the results in the next of "
       << kPlaces << " places, " << kArgumentBytes << " and " << kPlaceBytes
       << " bytes apart: a load waits for an earlier store whose address has the same low bits, so "
          "one placement of the arrays could favour either module. Each module goes first in "
          "every other round, and a process's figure is the median, over each two rounds in which "
          "the modules went first in turn, of the geometric mean of their ratios of our time to "
          "the old one, lower being faster. A form takes "
       << kRounds << " rounds, or " << 2 * kRounds << " if its shapes together take under "
       << int(1000 * kQuickRound)
       << " ms a round (the cheapest kernels, whose long calls go at the speed of memory); then "
          "a shape whose median is not yet known to within "
       << 100 * kSettled
       << " % either way, with 95 % confidence, takes two rounds more at a "
          "time, up to "
       << kMostRounds << " rounds and " << kMoreSeconds
       << " seconds more for the form. Strided calls take every second element of each "
          "array.\n\n";
  text << "Of the " << forms.size() << " forms, "
       << std::ranges::count_if(forms, &Form::long_slower) << " take more than " << kLongSlower
       << " times the old time in some call of 4096 or 10^6 elements, and "
       << std::ranges::count_if(forms, &Form::short_slower) << " more than " << kShortSlower
       << " times on strided calls of 63 elements.\n\n";
  text << table(forms, forms);
  return text.str();
}

// Puts the section in place of the page's own of the same heading, or after the last section.
void write_section(const std::string& path, const std::string& text, const std::string& heading) {
  std::ifstream in(path);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string page = whole.str();
  const size_t start = page.find(heading + "\n");
  if (start == std::string::npos) {
    page += "\n" + text;
  } else {
    const size_t next = page.find("\n## ", start);
    page = page.substr(0, start) + text + (next == std::string::npos ? "" : page.substr(next));
  }
  std::ofstream(path) << page;
}

// A form of a row in one slot, with both modules' tables of the row.
struct Selected {
  std::string name;
  const Recorded* row;
  int slot;
  std::array<Tables, 2> tables;
};

// One process's figures for a form in each shape.
using Reading = std::array<Timing, std::size(kShapes)>;

}  // namespace

void* open_module(const std::string& path) {
  void* const module = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) std::fprintf(stderr, "%s\n", dlerror());
  return module;
}

// The tables' addresses may be those of the program's own copies of them, so the module is found
// by one of its functions.
std::string our_module() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&zeb_arq_kernel_GetTTableIndex), &info)) return {};
  return info.dli_fname;
}

namespace {

// The forms of the rows that match, in the order of the list. Says which rows lack a table in
// either module if `say_missing`.
std::vector<Selected> selected_forms(void* ours, void* old, const std::string& filter,
                                     bool say_missing) {
  const std::regex selected(filter);
  std::vector<Selected> forms;
  for (const Recorded& row : recorded()) {
    Dl_info info;
    if (!dladdr(row.unit_table, &info) || !info.dli_sname) continue;
    if (!std::regex_search(row.name, selected)) continue;
    // zeb_arq_kernel_dExp_ttab and zeb_arq_kernel_dExpI_ttab
    const std::string unit_name = info.dli_sname;
    const std::string strided_name = unit_name.substr(0, unit_name.size() - 5) + "I_ttab";
    const std::array<Tables, 2> tables{
        Tables{dlsym(ours, unit_name.c_str()), dlsym(ours, strided_name.c_str())},
        Tables{dlsym(old, unit_name.c_str()), dlsym(old, strided_name.c_str())}};
    if (!tables[0].unit || !tables[0].strided || !tables[1].unit || !tables[1].strided) {
      if (say_missing) std::printf("%-16s not in both modules\n", row.name.c_str());
      continue;
    }
    for (const int slot : row.slots) {
      forms.push_back({row.name + " " + kSlotNames[slot], &row, slot, tables});
    }
  }
  return forms;
}

Reading time_form(const Selected& form) {
  std::vector<Case> cases;
  for (const Shape& shape : kShapes) {
    cases.push_back(case_of(form.row->make(form.tables, form.slot, shape, kPlaces), shape.n));
  }
  const std::vector<Timing> timings = time_cases(std::move(cases));
  Reading reading;
  std::ranges::copy(timings, reading.begin());
  return reading;
}

void print_reading(const std::string& label, const Reading& reading) {
  std::printf("%-20s", label.c_str());
  for (size_t s = 0; s < std::size(kShapes); ++s) {
    std::printf("  %s %.3f (%.2f %.2f, %zu)", kShapeNames[s], reading[s].ratio, reading[s].ours,
                reading[s].theirs, reading[s].rounds);
  }
  std::puts("");
  std::fflush(stdout);
}

// A process that times part of the list, and the line of its output not yet ended.
struct Part {
  pid_t pid;
  int output;
  std::string pending;
};

}  // namespace

FreshPair::FreshPair(const std::string& ours, const std::string& old) {
  std::string name = (std::filesystem::temp_directory_path() / "zeb-beside-old-XXXXXX").string();
  if (!mkdtemp(name.data())) return;
  folder_ = name;
  ours_ = copied(ours, "ours");
  old_ = copied(old, "old");
}

FreshPair::~FreshPair() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string FreshPair::copied(const std::string& module, const char* side) const {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path from = fs::canonical(module, error), to = folder_ / side;
  if (error || !fs::create_directory(to, error) ||
      !fs::copy_file(from, to / from.filename(), error) ||
      !fs::copy_file(from.parent_path() / kCore, to / kCore, error)) {
    std::fprintf(stderr, "copying %s: %s\n", module.c_str(), error.message().c_str());
    return {};
  }
  return (to / from.filename()).string();
}

namespace {

// The forms of the list to time, as the comma-separated indices that a process is given.
std::string joined(const std::vector<size_t>& indices) {
  std::string text;
  for (const size_t index : indices) text += (text.empty() ? "" : ",") + std::to_string(index);
  return text;
}

std::vector<size_t> split(const std::string& text) {
  std::vector<size_t> indices;
  std::istringstream in(text);
  for (std::string index; std::getline(in, index, ',');) indices.push_back(std::stoul(index));
  return indices;
}

// Starts this program again on the given forms of the list, from its `part`-th of `parts` on,
// with the pair's modules, its output to a pipe.
Part start_part(const FreshPair& pair, const std::string& filter, const std::string& indices,
                int part, int parts) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {-1, -1, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  const std::string first = std::to_string(part), count = std::to_string(parts);
  const char* const arguments[] = {"zeb_bench",        "--beside-old-part", pair.ours().c_str(),
                                   pair.old().c_str(), filter.c_str(),      indices.c_str(),
                                   first.c_str(),      count.c_str(),       nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char* const*>(arguments),
                  environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  return {pid, pipe_ends[0], {}};
}

// A line of a part: the form's index in the list, then each shape's ratio, times and rounds.
bool parse_line(const std::string& line, size_t& index, Reading& reading) {
  std::istringstream in(line);
  in >> index;
  for (Timing& timing : reading)
    in >> timing.ratio >> timing.ours >> timing.theirs >> timing.rounds;
  return bool(in);
}

// Reads the parts' lines as they come, and prints each one's figures for a form, labelled from
// `first_label` on. Returns whether every part ran to its end.
bool collect(std::vector<Part>& parts, const std::vector<Selected>& forms, int first_label,
             std::vector<std::vector<Reading>>& readings) {
  bool whole = true;
  for (size_t open = parts.size(); open > 0;) {
    std::vector<pollfd> waiting;
    for (const Part& part : parts) waiting.push_back({part.output, POLLIN, 0});
    if (poll(waiting.data(), waiting.size(), -1) < 0) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
      if (parts[k].output < 0 || !waiting[k].revents) continue;
      char chunk[4096];
      const ssize_t got = read(parts[k].output, chunk, sizeof chunk);
      if (got <= 0) {
        close(parts[k].output);
        parts[k].output = -1;
        --open;
        continue;
      }
      parts[k].pending.append(chunk, size_t(got));
      for (size_t end; (end = parts[k].pending.find('\n')) != std::string::npos;) {
        size_t index;
        Reading reading;
        const bool read_well = parse_line(parts[k].pending.substr(0, end), index, reading);
        parts[k].pending.erase(0, end + 1);
        if (!read_well || index >= forms.size()) {
          whole = false;
          continue;
        }
        readings[index].push_back(reading);
        print_reading(forms[index].name + " [" + std::to_string(first_label + int(k)) + "]",
                      reading);
      }
    }
  }
  for (const Part& part : parts) {
    int status = 0;
    if (waitpid(part.pid, &status, 0) != part.pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      whole = false;
    }
  }
  return whole;
}

// The ratios of the parts in one shape.
std::vector<double> ratios_in(size_t shape, const std::vector<Reading>& readings) {
  std::vector<double> ratios;
  for (const Reading& reading : readings) ratios.push_back(reading[shape].ratio);
  return ratios;
}

// The median of the parts' ratios in each shape.
Form summed_up(const std::string& name, const std::vector<Reading>& readings) {
  Form form{name, {}};
  for (size_t s = 0; s < std::size(kShapes); ++s) form.ratios[s] = median(ratios_in(s, readings));
  return form;
}

// Prints a form's medians with the lowest and highest of the parts' ratios.
void print_summed_up(const Form& form, const std::vector<Reading>& readings) {
  std::printf("%-20s", form.name.c_str());
  for (size_t s = 0; s < std::size(kShapes); ++s) {
    const std::vector<double> ratios = ratios_in(s, readings);
    std::printf("  %s %.3f (%.3f-%.3f)", kShapeNames[s], form.ratios[s],
                *std::ranges::min_element(ratios), *std::ranges::max_element(ratios));
  }
  std::puts("");
}

// Times the given forms of the list in `processes` processes at once, each with a fresh pair of
// the modules, labelled from `first_label` on, and adds their readings to the forms'. Returns
// whether every process ran to its end.
bool time_in_fresh_pairs(const std::string& old_module, const std::string& filter,
                         const std::vector<Selected>& forms, const std::vector<size_t>& indices,
                         int processes, int first_label,
                         std::vector<std::vector<Reading>>& readings) {
  std::vector<std::unique_ptr<FreshPair>> pairs;
  std::vector<Part> parts;
  for (int k = 0; k < processes; ++k) {
    pairs.push_back(std::make_unique<FreshPair>(our_module(), old_module));
    if (!pairs.back()->made()) return false;
    parts.push_back(start_part(*pairs.back(), filter, joined(indices), k, processes));
    if (parts.back().pid < 0) {
      std::perror("starting a process");
      return false;
    }
  }
  return collect(parts, forms, first_label, readings);
}

// The indices of the forms whose medians over their readings `called` calls out.
std::vector<size_t> called_out(const std::vector<Selected>& forms,
                               const std::vector<std::vector<Reading>>& readings,
                               bool (*called)(const Form&)) {
  std::vector<size_t> indices;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!readings[i].empty() && called(summed_up(forms[i].name, readings[i]))) {
      indices.push_back(i);
    }
  }
  return indices;
}

// Times the forms that the first pairs call slower again in as many fresh pairs, so that no form
// is called slower on the placement of one pair's files.
bool time_again_if_slower(const std::string& old_module, const std::string& filter,
                          const std::vector<Selected>& forms, int processes,
                          std::vector<std::vector<Reading>>& readings) {
  const std::vector<size_t> slower = called_out(
      forms, readings, [](const Form& form) { return form.long_slower() || form.short_slower(); });
  return slower.empty() ||
         time_in_fresh_pairs(old_module, filter, forms, slower, processes, processes + 1, readings);
}

// The selected forms of the list in both modules, or none if the other module can't be loaded.
std::vector<Selected> forms_beside(const std::string& other_module, const std::string& filter) {
  void* const other = open_module(other_module);
  return other ? selected_forms(RTLD_DEFAULT, other, filter, true) : std::vector<Selected>{};
}

// The medians of each form's readings, each printed with the lowest and highest of them, the
// form's name followed by `label`.
std::vector<Form> summed_up_and_printed(const std::vector<Selected>& selected,
                                        const std::vector<std::vector<Reading>>& readings,
                                        const std::vector<size_t>& indices,
                                        const std::string& label) {
  std::vector<Form> forms;
  for (const size_t i : indices) {
    forms.push_back(summed_up(selected[i].name + label, readings[i]));
    print_summed_up(forms.back(), readings[i]);
    forms.back().name = selected[i].name;
  }
  return forms;
}

// Whether some call of 4096 or 10^6 elements takes more than 1.02 times the other's time, or less
// than its inverse: the rows that the section of the shifted build shows.
bool beyond_a_fiftieth(const Form& form) {
  return std::any_of(form.ratios + 1, std::end(form.ratios),
                     [](double r) { return r > 1.02 || r * 1.02 < 1; });
}

// How far the form's farthest ratio in a call of 4096 or 10^6 elements lies from 1, either way.
double farthest(const Form& form) {
  double far = 1;
  for (size_t s = 1; s < std::size(kShapes); ++s) {
    far = std::max({far, form.ratios[s], 1 / form.ratios[s]});
  }
  return far;
}

// The least and the greatest of the forms' ratios in calls of 4096 and 10^6 elements, each with
// its form and shape.
std::string extremes(const std::vector<Form>& forms) {
  const Form *least = &forms[0], *greatest = &forms[0];
  size_t least_shape = 1, greatest_shape = 1;
  for (const Form& form : forms) {
    for (size_t s = 1; s < std::size(kShapes); ++s) {
      if (form.ratios[s] < least->ratios[least_shape]) least = &form, least_shape = s;
      if (form.ratios[s] > greatest->ratios[greatest_shape]) greatest = &form, greatest_shape = s;
    }
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "The least ratio in those calls is %.3f, of %s at %s; the greatest %.3f, of %s at "
                "%s.",
                least->ratios[least_shape], least->name.c_str(), kShapeNames[least_shape],
                greatest->ratios[greatest_shape], greatest->name.c_str(),
                kShapeNames[greatest_shape]);
  return text;
}

// The section of the comparison with the shifted build: the forms of the first run, those that
// moved in it and those that moved in the second too.
std::string shifted_section(std::vector<Form> forms, size_t moved, const std::string& in_both,
                            int processes) {
  std::ostringstream text;
  text << kShiftedHeading << "\n\nWritten by `./dev bench shifted` on an " << processor()
       << ". Each form of the vector benchmarks above is timed in this module and in the same "
          "module built again with code linked ahead of all of its own, as `./dev bench old` times "
          "the modules of old commits, in "
       << processes << " processes at once. The forms that move by more than "
       << 100 * (kLongSlower - 1)
       << " % in a call of 4096 or 10^6 elements are timed again, a second run, in as many more, "
          "and the check fails on a form that moves in both. A figure is the median of the first "
          "run's processes' figures for it, this build's time over the shifted one's; the table "
          "shows the forms of which some call of 4096 or 10^6 elements moves by more than 2 %.\n\n"
       << "Of the " << forms.size() << " forms, " << moved << " move by more than "
       << 100 * (kLongSlower - 1) << " % in the first run, and of those "
       << (in_both.empty() ? "none" : "these") << " in the second as well" << in_both << ". "
       << extremes(forms) << "\n\n";
  std::vector<Form> rows;
  std::ranges::copy_if(forms, std::back_inserter(rows), beyond_a_fiftieth);
  std::ranges::stable_sort(rows,
                           [](const Form& x, const Form& y) { return farthest(x) > farthest(y); });
  text << table(forms, rows);
  return text.str();
}

}  // namespace

void time_beside_old(const std::string& name, const void* unit_table, std::vector<int> slots,
                     MakeCalls make) {
  recorded().push_back({name, unit_table, std::move(slots), std::move(make)});
}

int beside_old_part(const std::string& our_module, const std::string& old_module,
                    const std::string& filter, const std::string& indices, int part, int parts) {
  void* const ours = open_module(our_module);
  void* const old = open_module(old_module);
  if (!ours || !old) return 1;
  const std::vector<Selected> forms = selected_forms(ours, old, filter, false);
  const std::vector<size_t> chosen = split(indices);
  const size_t first = chosen.size() * size_t(part) / size_t(parts);
  for (size_t j = 0; j < chosen.size(); ++j) {
    const size_t index = chosen[(first + j) % chosen.size()];
    if (index >= forms.size()) return 1;
    const Reading reading = time_form(forms[index]);
    std::printf("%zu", index);
    for (const Timing& t : reading) {
      std::printf(" %.9g %.9g %.9g %zu", t.ratio, t.ours, t.theirs, t.rounds);
    }
    std::puts("");
    std::fflush(stdout);
  }
  return 0;
}

int beside_old(const std::string& old_module, const std::string& filter, const std::string& page,
               int processes, const std::string& commit) {
  const std::vector<Selected> selected = forms_beside(old_module, filter);
  if (selected.empty()) return 1;
  std::printf(
      "Our time over the old one; then ours and the old in nanoseconds for each element, and the "
      "rounds taken, in each of %d processes [1] to [%d], each with copies of both modules of "
      "its own; the forms that they call slower again in as many more; at the end the median of "
      "the processes' ratios, and the lowest and highest of them.\n",
      processes, processes);
  std::fflush(stdout);
  std::vector<size_t> every(selected.size());
  std::iota(every.begin(), every.end(), size_t(0));
  std::vector<std::vector<Reading>> readings(selected.size());
  if (!time_in_fresh_pairs(old_module, filter, selected, every, processes, 1, readings) ||
      !time_again_if_slower(old_module, filter, selected, processes, readings)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  std::vector<Form> forms = summed_up_and_printed(selected, readings, every, "");
  std::ranges::stable_sort(forms,
                           [](const Form& x, const Form& y) { return x.worst() > y.worst(); });
  const std::string text = section(forms, processes, commit);
  std::fputs(text.c_str(), stdout);
  if (!page.empty()) write_section(page, text, kHeading + commit);
  return 0;
}

int beside_shifted(const std::string& shifted_module, const std::string& filter,
                   const std::string& page, int processes) {
  const std::vector<Selected> selected = forms_beside(shifted_module, filter);
  if (selected.empty()) return 1;
  std::printf(
      "The time of this build over that of the shifted one; then both in nanoseconds for each "
      "element, and the rounds taken, in each of %d processes [1] to [%d], each with copies of "
      "both builds of its own. The forms that move by more than %.0f %% in a call of 4096 or 10^6 "
      "elements are timed again, a second run, in as many more. At the end each form's median "
      "of the processes' ratios, and the lowest and highest of them, in the first run and then "
      "in the second.\n",
      processes, processes, 100 * (kLongSlower - 1));
  std::fflush(stdout);
  std::vector<size_t> every(selected.size());
  std::iota(every.begin(), every.end(), size_t(0));
  std::vector<std::vector<Reading>> first(selected.size()), second(selected.size());
  if (!time_in_fresh_pairs(shifted_module, filter, selected, every, processes, 1, first)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  const std::vector<size_t> moved =
      called_out(selected, first, [](const Form& form) { return form.long_moved(); });
  if (!moved.empty() && !time_in_fresh_pairs(shifted_module, filter, selected, moved, processes,
                                             processes + 1, second)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  const std::vector<Form> forms = summed_up_and_printed(selected, first, every, "");
  const std::vector<Form> again = summed_up_and_printed(selected, second, moved, " again");
  std::string in_both;
  for (const Form& form : again) {
    if (form.long_moved()) in_both += (in_both.empty() ? ": " : ", ") + form.name;
  }
  const std::string text = shifted_section(forms, moved.size(), in_both, processes);
  std::fputs(text.c_str(), stdout);
  if (!page.empty()) write_section(page, text, kShiftedHeading);
  return in_both.empty() ? 0 : 1;
}

}  // namespace zeb::bench
