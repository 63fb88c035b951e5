#include "short_calls.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "rounds.h"

namespace zeb::bench {

namespace {

constexpr int kLengths[] = {1, 2, 4, 8};
constexpr int kModules = 2;  // ours, and the old one where there is one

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

// The geometric mean of the ratios of the forms whose name starts with `type`, at one length in
// one module; 0 where there is none.
double geometric_mean(const std::vector<Selected>& forms, const std::vector<Timing>& timings,
                      char type, int length, int module) {
  double sum = 0;
  int count = 0;
  for (size_t f = 0; f < forms.size(); ++f) {
    const size_t at = (f * std::size(kLengths) + length) * kModules + module;
    if (forms[f].row->name[0] != type || !forms[f].tables[module]) continue;
    sum += std::log(timings[at].ratio);
    ++count;
  }
  return count ? std::exp(sum / count) : 0;
}

void print_form(const Selected& form, const Timing* timings, bool with_old) {
  std::printf("%-10s", form.row->name.c_str());
  for (size_t length = 0; length < std::size(kLengths); ++length) {
    const Timing& ours = timings[length * kModules];
    std::printf("  %d: %5.2f (%6.2f %6.2f ns)", kLengths[length], ours.ratio,
                ours.ours * kLengths[length], ours.theirs * kLengths[length]);
    const Timing& old = timings[length * kModules + 1];
    if (with_old && form.tables[1]) std::printf(" old %5.2f", old.ratio);
  }
  std::puts("");
}

}  // namespace

void time_short_calls(const std::string& name, const void* unit_table, MakeShortCalls make) {
  recorded().push_back({name, unit_table, std::move(make)});
}

int repeat_short_call(const std::string& name, bool theirs, int n, int count) {
  for (const Recorded& row : recorded()) {
    if (row.name != name) continue;
    const Work work = row.make(row.unit_table, n, 1)[theirs ? 1 : 0];
    for (int call = 0; call < count; ++call) work();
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
      for (const void* table : form.tables) {
        cases.push_back(case_of(form.row->make(table ? table : form.tables[0], n, kPlaces), n));
      }
    }
  }
  const std::vector<Timing> timings = time_cases(std::move(cases));
  std::puts(
      "The high-accuracy form's time over the C library's function called for each element, at "
      "each number of elements, with the times of a whole call; \"old\" is the old module's "
      "ratio.");
  for (size_t f = 0; f < forms.size(); ++f) {
    print_form(forms[f], &timings[f * std::size(kLengths) * kModules], old);
  }
  for (const auto& [type, label] : {std::pair{'s', "float"}, std::pair{'d', "double"}}) {
    for (int module = 0; module < (old ? kModules : 1); ++module) {
      if (geometric_mean(forms, timings, type, 0, module) == 0) continue;
      std::printf("geometric mean, %-6s%s", label, module ? " old" : "    ");
      for (size_t length = 0; length < std::size(kLengths); ++length) {
        std::printf("  %d: %5.2f", kLengths[length],
                    geometric_mean(forms, timings, type, int(length), module));
      }
      std::puts("");
    }
  }
  return 0;
}

}  // namespace zeb::bench
