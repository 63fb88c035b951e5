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
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <regex>
#include <sstream>

#include "zeb/vm.h"

namespace zeb::bench {

namespace {

const Shape kShapes[] = {{63, 2}, {4096, 1}, {4096, 2}, {1000000, 1}, {1000000, 2}};
const char* const kShapeNames[] = {"63 strided", "4096", "4096 strided", "10^6", "10^6 strided"};
const char* const kSlotNames[] = {"LA", "HA", "EP"};

// A row of the vector functions, with its unit table and slots, or of a statistics routine, with
// its exports and sizes.
struct Recorded {
  std::string name;
  const void* unit_table;
  std::vector<int> slots;
  MakeCalls make;
  std::vector<std::string> exports;
  std::vector<RoutineSize> sizes;
  MakeRoutineCalls make_routine;

  bool routine() const { return bool(make_routine); }
  size_t shape_count() const { return routine() ? sizes.size() : std::size(kShapes); }
  std::string shape_name(size_t s) const { return routine() ? sizes[s].name : kShapeNames[s]; }
};

std::vector<Recorded>& recorded() {
  static std::vector<Recorded> all;
  return all;
}

// A form is called slower where it takes more than kLongSlower times the old time in a call of 4096
// or 10^6 elements, or kShortSlower times on strided calls of 63.
constexpr double kLongSlower = 1.05, kShortSlower = 1.2;

// A form and its ratios in each shape. Of a vector function's, shape 0 is the short strided call,
// the others the long ones; every size of a statistics routine is a long call.
struct Form {
  std::string name;
  std::vector<double> ratios;
  bool routine;

  size_t first_long() const { return routine ? 0 : 1; }
  bool long_slower() const {
    return std::any_of(ratios.begin() + first_long(), ratios.end(),
                       [](double r) { return r > kLongSlower; });
  }
  bool short_slower() const { return !routine && ratios[0] > kShortSlower; }
  // Whether a long call takes more than kLongSlower times the other's time, or less than its
  // inverse, or the short strided call so beyond kShortSlower.
  bool moved() const {
    const auto beyond = [](double bar) {
      return [bar](double r) { return r > bar || r * bar < 1; };
    };
    return std::any_of(ratios.begin() + first_long(), ratios.end(), beyond(kLongSlower)) ||
           (!routine && beyond(kShortSlower)(ratios[0]));
  }
};

// A form of a row in one slot, with both modules' tables of the row, or a statistics routine's
// row, with both modules' handles.
struct Selected {
  std::string name;
  const Recorded* row;
  int slot;
  std::array<Tables, 2> tables;
  std::array<void*, 2> modules;
};

// One process's figures for a form in each shape.
using Reading = std::vector<Timing>;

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

// Whether both modules have every export that the statistics routine's row calls.
bool in_both(const Recorded& row, std::array<void*, 2> modules) {
  return std::ranges::all_of(row.exports, [&](const std::string& name) {
    return dlsym(modules[0], name.c_str()) && dlsym(modules[1], name.c_str());
  });
}

// The forms of the rows that match, in the order of the list, the statistics routines' among them
// if `routines`. Says which rows lack a table or an export in either module if `say_missing`.
std::vector<Selected> selected_forms(void* ours, void* old, const std::string& filter,
                                     bool say_missing, bool routines) {
  const std::regex selected(filter);
  std::vector<Selected> forms;
  for (const Recorded& row : recorded()) {
    if (row.routine()) {
      if (!routines || !std::regex_search(row.name, selected)) continue;
      if (in_both(row, {ours, old})) {
        forms.push_back({row.name, &row, 0, {}, {ours, old}});
      } else if (say_missing) {
        std::printf("%-16s not in both modules\n", row.name.c_str());
      }
      continue;
    }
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
      forms.push_back({row.name + " " + kSlotNames[slot], &row, slot, tables, {ours, old}});
    }
  }
  return forms;
}

Reading time_form(const Selected& form) {
  std::vector<Case> cases;
  if (form.row->routine()) {
    for (const RoutineSize& size : form.row->sizes) {
      cases.push_back(case_of(form.row->make_routine(form.modules, size, kPlaces), size.values));
    }
  } else {
    for (const Shape& shape : kShapes) {
      cases.push_back(case_of(form.row->make(form.tables, form.slot, shape, kPlaces), shape.n));
    }
  }
  return time_cases(std::move(cases));
}

void print_reading(const std::string& label, const Selected& form, const Reading& reading) {
  std::printf("%-20s", label.c_str());
  for (size_t s = 0; s < reading.size(); ++s) {
    std::printf("  %s %.3f (%.2f %.2f, %zu)", form.row->shape_name(s).c_str(), reading[s].ratio,
                reading[s].ours, reading[s].theirs, reading[s].rounds);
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
                int part, int parts, bool routines) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {-1, -1, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  const std::string first = std::to_string(part), count = std::to_string(parts);
  const char* const arguments[] = {"zeb_bench",          "--beside-old-part",
                                   pair.ours().c_str(),  pair.old().c_str(),
                                   filter.c_str(),       indices.c_str(),
                                   first.c_str(),        count.c_str(),
                                   routines ? "1" : "0", nullptr};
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
bool parse_line(const std::string& line, const std::vector<Selected>& forms, size_t& index,
                Reading& reading) {
  std::istringstream in(line);
  if (!(in >> index) || index >= forms.size()) return false;
  reading.resize(forms[index].row->shape_count());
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
        const bool read_well = parse_line(parts[k].pending.substr(0, end), forms, index, reading);
        parts[k].pending.erase(0, end + 1);
        if (!read_well) {
          whole = false;
          continue;
        }
        readings[index].push_back(reading);
        print_reading(forms[index].name + " [" + std::to_string(first_label + int(k)) + "]",
                      forms[index], reading);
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
Form summed_up(const Selected& selected, const std::vector<Reading>& readings) {
  Form form{selected.name, {}, selected.row->routine()};
  for (size_t s = 0; s < selected.row->shape_count(); ++s) {
    form.ratios.push_back(median(ratios_in(s, readings)));
  }
  return form;
}

// The numbers as a list of JSON, each to `digits` digits.
std::string listed(const double* values, size_t count, int digits) {
  std::string text = "[";
  char number[32];
  for (size_t k = 0; k < count; ++k) {
    std::snprintf(number, sizeof number, "%s%.*g", k ? ", " : "", digits, values[k]);
    text += number;
  }
  return text + "]";
}

// The sizes of a statistics routine's row as a list of JSON, after its key; nothing for a vector
// function's, whose shapes the method gives.
std::string sizes_of(const Recorded& row) {
  if (!row.routine()) return "";
  std::string text = ", \"sizes\": [";
  for (size_t s = 0; s < row.sizes.size(); ++s) {
    text += (s ? ", [\"" : "[\"") + row.sizes[s].name + "\", " +
            std::to_string(row.sizes[s].values) + "]";
  }
  return text + "]";
}

// A line of JSON for tools/reports/old_commits.py, which records the run: the form's medians in
// the run of that number, with the lowest and highest of the parts' ratios, and a statistics
// routine's sizes.
void print_summed_up(const Selected& selected, const std::vector<Reading>& readings, int run) {
  const Form form = summed_up(selected, readings);
  std::vector<double> lowest, highest;
  for (size_t s = 0; s < form.ratios.size(); ++s) {
    const std::vector<double> ratios = ratios_in(s, readings);
    lowest.push_back(*std::ranges::min_element(ratios));
    highest.push_back(*std::ranges::max_element(ratios));
  }
  const size_t count = form.ratios.size();
  std::printf(
      "{\"form\": \"%s\", \"run\": %d, \"processes\": %zu, \"ratios\": %s, \"lowest\": %s, "
      "\"highest\": %s%s}\n",
      form.name.c_str(), run, readings.size(), listed(form.ratios.data(), count, 5).c_str(),
      listed(lowest.data(), count, 5).c_str(), listed(highest.data(), count, 5).c_str(),
      sizes_of(*selected.row).c_str());
}

// A line of JSON with the shapes and the settings of the measurement, which the page's account of
// the method gives; a comparison of two builds judges the short strided call too, and a comparison
// with an old module keeps the second run of the forms that it times again apart from the first,
// and each says so.
void print_method(int processes, bool short_moves, bool second_run) {
  std::string shapes;
  for (size_t s = 0; s < std::size(kShapes); ++s) {
    shapes += std::string(s ? ", " : "") + "[\"" + kShapeNames[s] + "\", " +
              std::to_string(kShapes[s].n) + ", " + std::to_string(kShapes[s].increment) + "]";
  }
  std::printf(
      "{\"method\": {\"processes\": %d, \"shapes\": [%s], \"rounds\": %d, \"best of\": %d, "
      "\"quick round ms\": %g, \"long call ms\": %g, \"places\": %d, \"argument bytes\": %d, "
      "\"place bytes\": %d, \"call sites\": %d, \"settled %%\": %g, \"most rounds\": %d, "
      "\"more seconds\": %g, \"long slower\": %g, \"short slower\": %g%s%s}}\n",
      processes, shapes.c_str(), kRounds, kBestOf, 1000 * kQuickRound, 1000 * kLongCall, kPlaces,
      kArgumentBytes, kPlaceBytes, kPlaces, 100 * kSettled, kMostRounds, kMoreSeconds, kLongSlower,
      kShortSlower, short_moves ? ", \"short moves\": true" : "",
      second_run ? ", \"second run\": true" : "");
  std::fflush(stdout);
}

// Times the given forms of the list in `processes` processes at once, each with a fresh pair of
// the modules, labelled from `first_label` on, and adds their readings to the forms'. Returns
// whether every process ran to its end.
bool time_in_fresh_pairs(const std::string& old_module, const std::string& filter,
                         const std::vector<Selected>& forms, const std::vector<size_t>& indices,
                         int processes, int first_label, bool routines,
                         std::vector<std::vector<Reading>>& readings) {
  std::vector<std::unique_ptr<FreshPair>> pairs;
  std::vector<Part> parts;
  for (int k = 0; k < processes; ++k) {
    pairs.push_back(std::make_unique<FreshPair>(our_module(), old_module));
    if (!pairs.back()->made()) return false;
    parts.push_back(start_part(*pairs.back(), filter, joined(indices), k, processes, routines));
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
    if (!readings[i].empty() && called(summed_up(forms[i], readings[i]))) {
      indices.push_back(i);
    }
  }
  return indices;
}

// Times the forms that the first pairs call slower, whose indices go to `slower`, again in as many
// fresh pairs, a second run whose readings go to `again`: a shape is slower only where both runs
// say so, and not on the placement of one pair's files.
bool time_again_if_slower(const std::string& old_module, const std::string& filter,
                          const std::vector<Selected>& forms, int processes,
                          const std::vector<std::vector<Reading>>& readings,
                          std::vector<size_t>& slower, std::vector<std::vector<Reading>>& again) {
  slower = called_out(forms, readings,
                      [](const Form& form) { return form.long_slower() || form.short_slower(); });
  return slower.empty() || time_in_fresh_pairs(old_module, filter, forms, slower, processes,
                                               processes + 1, true, again);
}

// The selected forms of the list in both modules, or none if the other module can't be loaded.
std::vector<Selected> forms_beside(const std::string& other_module, const std::string& filter,
                                   bool routines) {
  void* const other = open_module(other_module);
  return other ? selected_forms(RTLD_DEFAULT, other, filter, true, routines)
               : std::vector<Selected>{};
}

// Prints the medians of each form's readings in the run of that number.
void print_medians(const std::vector<Selected>& selected,
                   const std::vector<std::vector<Reading>>& readings,
                   const std::vector<size_t>& indices, int run) {
  for (const size_t i : indices) {
    print_summed_up(selected[i], readings[i], run);
  }
}

}  // namespace

void time_beside_old(const std::string& name, const void* unit_table, std::vector<int> slots,
                     MakeCalls make) {
  recorded().push_back({name, unit_table, std::move(slots), std::move(make), {}, {}, {}});
}

void time_routine_beside_old(const std::string& name, std::vector<std::string> exports,
                             std::vector<RoutineSize> sizes, MakeRoutineCalls make) {
  recorded().push_back(
      {name, nullptr, {}, {}, std::move(exports), std::move(sizes), std::move(make)});
}

int beside_old_part(const std::string& our_module, const std::string& old_module,
                    const std::string& filter, const std::string& indices, int part, int parts,
                    bool routines) {
  void* const ours = open_module(our_module);
  void* const old = open_module(old_module);
  if (!ours || !old) return 1;
  const std::vector<Selected> forms = selected_forms(ours, old, filter, false, routines);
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

int print_beside_old_rows() {
  for (const bool routines : {false, true}) {
    for (const Recorded& row : recorded()) {
      if (row.routine() == routines) std::puts(row.name.c_str());
    }
  }
  return 0;
}

int beside_old(const std::string& old_module, const std::string& filter, int processes) {
  const std::vector<Selected> selected = forms_beside(old_module, filter, true);
  if (selected.empty()) return 1;
  std::printf(
      "Our time over the old one; then ours and the old in nanoseconds for each element or value, "
      "and the rounds taken, in each of %d processes [1] to [%d], each with copies of both modules "
      "of its own; the forms that they call slower again in as many more, a second run; at the end "
      "the median of the processes' ratios for each form, and the lowest and highest of them, in "
      "the first run and then in the second.\n",
      processes, processes);
  print_method(processes, false, true);
  std::vector<size_t> every(selected.size()), slower;
  std::iota(every.begin(), every.end(), size_t(0));
  std::vector<std::vector<Reading>> first(selected.size()), second(selected.size());
  if (!time_in_fresh_pairs(old_module, filter, selected, every, processes, 1, true, first) ||
      !time_again_if_slower(old_module, filter, selected, processes, first, slower, second)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  print_medians(selected, first, every, 1);
  print_medians(selected, second, slower, 2);
  return 0;
}

int beside_build(const std::string& other_module, const std::string& filter, int processes) {
  const std::vector<Selected> selected = forms_beside(other_module, filter, false);
  if (selected.empty()) return 1;
  std::printf(
      "The time of this build over that of the other; then both in nanoseconds for each "
      "element, and the rounds taken, in each of %d processes [1] to [%d], each with copies of "
      "both builds of its own. The forms that move by more than %.0f %% in a call of 4096 or 10^6 "
      "elements, or by more than %.0f %% in a strided call of 63, are timed again, a second run, "
      "in as many more. At the end each form's median of the processes' ratios, and the lowest "
      "and highest of them, in the first run and then in the second.\n",
      processes, processes, 100 * (kLongSlower - 1), 100 * (kShortSlower - 1));
  print_method(processes, true, false);
  std::vector<size_t> every(selected.size());
  std::iota(every.begin(), every.end(), size_t(0));
  std::vector<std::vector<Reading>> first(selected.size()), second(selected.size());
  if (!time_in_fresh_pairs(other_module, filter, selected, every, processes, 1, false, first)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  const std::vector<size_t> moved =
      called_out(selected, first, [](const Form& form) { return form.moved(); });
  if (!moved.empty() && !time_in_fresh_pairs(other_module, filter, selected, moved, processes,
                                             processes + 1, false, second)) {
    std::fputs("A process of the comparison failed.\n", stderr);
    return 1;
  }
  print_medians(selected, first, every, 1);
  print_medians(selected, second, moved, 2);
  return 0;
}

}  // namespace zeb::bench
