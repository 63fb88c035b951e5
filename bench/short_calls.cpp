#include "short_calls.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "rounds.h"

namespace zeb::bench {

namespace {

constexpr int kLengths[] = {1, 2, 4, kMostElements};
constexpr Calls kKinds[] = {Calls::kIndependent, Calls::kChained};
constexpr const char* kKindNames[] = {"independent", "chained"};
constexpr int kModules = 2;  // ours, and the old one where there is one

// Where a case's timing lies among all of them, by form, length, kind of calls and module.
size_t index_of(size_t form, size_t length, size_t kind, size_t module) {
  return ((form * std::size(kLengths) + length) * std::size(kKinds) + kind) * kModules + module;
}

struct Recorded {
  std::string name;
  const void* unit_table;
  MakeShortCalls make;
};

std::vector<Recorded>& recorded() {
  static std::vector<Recorded> all;
  return all;
}

// A selected form: its row, and its unit table in each module, null where a module has none.
struct Selected {
  const Recorded* row;
  const void* tables[kModules];
};

std::vector<Selected> selected_forms(const std::string& filter, void* old) {
  const std::regex selected(filter);
  std::vector<Selected> forms;
  for (const Recorded& row : recorded()) {
    if (!std::regex_search(row.name, selected)) continue;
    Dl_info info;
    const bool named = dladdr(row.unit_table, &info) && info.dli_sname;
    const void* old_table = old && named ? dlsym(old, info.dli_sname) : nullptr;
    if (old && !old_table) std::printf("%-10s not in the old module\n", row.name.c_str());
    forms.push_back({&row, {row.unit_table, old_table}});
  }
  return forms;
}

// The geometric mean of the ratios of the forms whose name starts with `type`, at one length and
// kind of calls in one module; 0 where there is none.
double geometric_mean(const std::vector<Selected>& forms, const std::vector<Timing>& timings,
                      char type, size_t length, size_t kind, size_t module) {
  double sum = 0;
  int count = 0;
  for (size_t f = 0; f < forms.size(); ++f) {
    if (forms[f].row->name[0] != type || !forms[f].tables[module]) continue;
    sum += std::log(timings[index_of(f, length, kind, module)].ratio);
    ++count;
  }
  return count ? std::exp(sum / count) : 0;
}

void print_form(const std::vector<Selected>& forms, const std::vector<Timing>& timings, size_t f,
                bool with_old) {
  for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
    std::printf("%-10s %-11s", kind ? "" : forms[f].row->name.c_str(), kKindNames[kind]);
    for (size_t length = 0; length < std::size(kLengths); ++length) {
      const Timing& ours = timings[index_of(f, length, kind, 0)];
      std::printf("  %d: %5.2f (%6.2f %6.2f ns)", kLengths[length], ours.ratio,
                  ours.ours * kLengths[length], ours.theirs * kLengths[length]);
      if (with_old && forms[f].tables[1])
        std::printf(" old %5.2f", timings[index_of(f, length, kind, 1)].ratio);
    }
    std::puts("");
  }
}

}  // namespace

void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make) {
  recorded().push_back({name, unit_table, std::move(make)});
}

int repeat_short_call(const std::string& name, bool theirs, int n, int count) {
  for (const Recorded& row : recorded()) {
    if (row.name != name) continue;
    row.make(row.unit_table, n, Calls::kIndependent, count)[theirs ? 1 : 0]();
    return 0;
  }
  std::fprintf(stderr, "no form %s with the C library's function beside it\n", name.c_str());
  return 1;
}

int short_calls(const std::string& filter, const std::string& old_module) {
  void* old = nullptr;
  if (!old_module.empty()) {
    old = dlmopen(LM_ID_NEWLM, old_module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!old) return std::fprintf(stderr, "%s\n", dlerror()), 1;
  }
  const std::vector<Selected> forms = selected_forms(filter, old);
  if (forms.empty()) return 1;
  // Every case of every form goes in one list, so that each round times them all in turn. A form
  // that the old module lacks times ours twice in its place.
  std::vector<Case> cases;
  for (const Selected& form : forms) {
    for (const int n : kLengths) {
      for (const Calls calls : kKinds) {
        for (const void* table : form.tables) {
          const auto pair = form.row->make(table ? table : form.tables[0], n, calls, kPlainCalls);
          std::vector<Work> works;
          for (int place = 0; place < kPlaces; ++place)
            works.insert(works.end(), pair.begin(), pair.end());
          cases.push_back(case_of(std::move(works), n * kPlainCalls));
        }
      }
    }
  }
  const std::vector<Timing> timings = time_cases(std::move(cases));
  std::printf(
      "The high-accuracy form's time over the C library's function called for each element, at "
      "each number of elements, with the times of a whole call, in plain loops of %d calls: "
      "independent, or chained, each call's arguments waiting for the last one's results; "
      "\"old\" is the old module's ratio.\n",
      kPlainCalls);
  for (size_t f = 0; f < forms.size(); ++f) print_form(forms, timings, f, old);
  for (const auto& [type, label] : {std::pair{'s', "float"}, std::pair{'d', "double"}}) {
    for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
      for (size_t module = 0; module < (old ? kModules : 1); ++module) {
        if (geometric_mean(forms, timings, type, 0, kind, module) == 0) continue;
        std::printf("geometric mean, %-6s %-11s%s", label, kKindNames[kind],
                    module ? " old" : "    ");
        for (size_t length = 0; length < std::size(kLengths); ++length) {
          std::printf("  %d: %5.2f", kLengths[length],
                      geometric_mean(forms, timings, type, length, kind, module));
        }
        std::puts("");
      }
    }
  }
  return 0;
}

}  // namespace zeb::bench
