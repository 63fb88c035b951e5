#include "beside_old.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace zeb::bench {

namespace {

constexpr const char* kHeading = "## Beside the module of commit 2d7d5d6";
constexpr const char* kNextHeading = "## Beside numpy and scipy";

// Each case is timed in turn in both modules, in at least this many rounds, each the best of a few
// calls (of many, for short arrays) on the thread's own clock. A form whose round takes less than
// kQuickRound seconds, whose long calls go at the speed of memory and so move with whatever else
// the machine does, takes twice as many.
constexpr int kRounds = 8, kBestOf = 3;
constexpr double kQuickRound = 0.03;
constexpr double kLeastSeconds = 2e-4, kLongCall = 0.01;

// A shape whose median is not yet known to within kSettled either way, with 95 % confidence, takes
// two rounds more at a time, up to kMostRounds in all and kMoreSeconds for the form's extra rounds.
// Whether a shape goes on depends only on how far its rounds scatter, never on its ratio.
constexpr double kSettled = 0.015, kMoreSeconds = 3;
constexpr int kMostRounds = 200;

// Each two rounds put the results in the next of this many places, kPlaceBytes apart.
constexpr int kPlaces = 4;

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

double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Seconds for one call, from a run of `calls` calls.
double seconds_of(const Work& work, int calls) {
  const double start = thread_seconds();
  for (int call = 0; call < calls; ++call) work();
  return (thread_seconds() - start) / calls;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Our time over the old one, the two times in nanoseconds for each element, and the rounds taken.
struct Timing {
  double ratio, ours, old;
  size_t rounds;
};

// One shape of a form: its calls in both modules for each place of the results, how many calls a
// run takes and how many runs a round keeps the best of, and each round's times.
struct Case {
  std::vector<Work> works;
  int n, calls, runs;
  double once;
  std::vector<double> ratios, ours, old;

  double seconds_a_round() const { return 2 * once * (calls * runs + (runs > 1 ? 1 : 0)); }
};

Case case_of(std::vector<Work> works, int n) {
  const double once = std::max(seconds_of(works[0], 1), seconds_of(works[1], 1));
  const int calls = std::max(1, int(kLeastSeconds / std::max(once, 1e-9)));
  return {std::move(works), n, calls, once > kLongCall ? 1 : kBestOf, once, {}, {}, {}};
}

void time_round(Case& c) {
  // The other shapes have run since this one last did: unless its calls are long, a call in each
  // module first brings its arrays and code back. The two modules' runs then take turns, since
  // calls that stream their arrays from memory go faster the more of them have just run. Each
  // module goes first in every other round, with as many rounds of each.
  const int round = int(c.ratios.size());
  const Work* const placed = &c.works[2 * (round / 2 % kPlaces)];
  const Work &leading = placed[round % 2], &following = placed[1 - round % 2];
  if (c.runs > 1) leading(), following();
  double first = INFINITY, second = INFINITY;
  for (int run = 0; run < c.runs; ++run) {
    first = std::min(first, seconds_of(leading, c.calls));
    second = std::min(second, seconds_of(following, c.calls));
  }
  const double mine = round % 2 ? second : first, theirs = round % 2 ? first : second;
  c.ratios.push_back(mine / theirs);
  c.ours.push_back(mine);
  c.old.push_back(theirs);
}

// The geometric mean of the ratios of each two rounds, ours first in one and the old in the other:
// whatever the first of the two gains or loses by going first cancels.
std::vector<double> paired(const std::vector<double>& ratios) {
  std::vector<double> pairs;
  for (size_t round = 0; round + 1 < ratios.size(); round += 2) {
    pairs.push_back(std::sqrt(ratios[round] * ratios[round + 1]));
  }
  return pairs;
}

// Whether the median of these values is known to within kSettled either way: the values at the
// ranks that bound it with 95 % confidence, whatever their distribution, lie that close.
bool settled(std::vector<double> values) {
  std::ranges::sort(values);
  const double k = double(values.size());
  const size_t low = size_t(std::max(0.0, std::floor((k - 1.96 * std::sqrt(k)) / 2)));
  return values[values.size() - 1 - low] <= values[low] * (1 + 2 * kSettled);
}

// Every round times each shape in turn, so that a spell of other work on the machine falls on
// one round of every shape rather than on all the rounds of one. Then the shapes that scatter
// most take more rounds, two at a time.
std::vector<Timing> time_shapes(std::vector<Case> cases) {
  double round_seconds = 0;
  for (const Case& c : cases) round_seconds += c.seconds_a_round();
  const int rounds = round_seconds < kQuickRound ? 2 * kRounds : kRounds;
  for (int round = 0; round < rounds; ++round) {
    for (Case& c : cases) time_round(c);
  }
  const double stop = thread_seconds() + kMoreSeconds;
  for (bool more = true; more && thread_seconds() < stop;) {
    more = false;
    for (Case& c : cases) {
      if (c.ratios.size() >= kMostRounds || settled(paired(c.ratios))) continue;
      time_round(c);
      time_round(c);
      more = true;
    }
  }
  std::vector<Timing> timings;
  for (const Case& c : cases) {
    timings.push_back({median(paired(c.ratios)), 1e9 * median(c.ours) / c.n,
                       1e9 * median(c.old) / c.n, c.ratios.size()});
  }
  return timings;
}

// A function form and its ratios in each shape.
struct Form {
  std::string name;
  double ratios[std::size(kShapes)];

  double worst() const { return *std::ranges::max_element(ratios); }
};

std::string processor() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
  }
  return "unknown processor";
}

std::string section(const std::vector<Form>& forms) {
  std::ostringstream text;
  char cell[64];
  text << kHeading << "\n\nWritten by `./dev bench old` on an " << processor()
       << ". Each form of the vector benchmarks above is timed in this module and in the one of "
          "commit 2d7d5d6, before the kernels took blocks of their own sizes, which is built "
          "apart and loaded into the same process. A round times every shape of a form once: "
          "after a call in each module, the two modules' runs take turns, and the round keeps the "
          "best of three runs of each on the thread's clock (one run, and no call before, for "
          "calls over "
       << int(1000 * kLongCall)
       << " ms). The runs take turns because calls that stream their arrays from memory went "
          "30 to 50 % slower in the module timed first when each module's runs came together. "
          "Each two rounds put the results in the next of "
       << kPlaces << " places, " << kPlaceBytes
       << " bytes apart, beside the same arguments: a load waits for an earlier store whose "
          "address has the same low bits, so one placement of the arrays could favour either "
          "module. Each module goes first in every other round, and a figure is the median, over "
          "each "
          "two rounds in which the modules went first in turn, of the geometric mean of their "
          "ratios of our time to the old one, lower being faster. A form takes "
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
  // Shapes 1 to 4 are the long calls, shape 0 the short strided ones.
  const auto count = [&](auto slower) { return std::ranges::count_if(forms, slower); };
  const auto long_slower = count([](const Form& f) {
    return std::any_of(f.ratios + 1, std::end(f.ratios), [](double r) { return r > 1.05; });
  });
  const auto short_slower = count([](const Form& f) { return f.ratios[0] > 1.2; });
  text << "Of the " << forms.size() << " forms, " << long_slower
       << " take more than 1.05 times the old time in some call of 4096 or 10^6 elements, and "
       << short_slower << " more than 1.2 times on strided calls of 63 elements.\n\n";
  text << "| |";
  for (const char* name : kShapeNames) text << " " << name << " |";
  text << "\n|---|";
  for (size_t s = 0; s < std::size(kShapes); ++s) text << "---|";
  text << "\n| geometric mean |";
  for (size_t s = 0; s < std::size(kShapes); ++s) {
    double sum = 0;
    for (const Form& form : forms) sum += std::log(form.ratios[s]);
    std::snprintf(cell, sizeof cell, " %.3f |", std::exp(sum / double(forms.size())));
    text << cell;
  }
  text << "\n";
  for (const Form& form : forms) {
    text << "| " << form.name << " |";
    for (const double ratio : form.ratios) {
      std::snprintf(cell, sizeof cell, " %.2f |", ratio);
      text << cell;
    }
    text << "\n";
  }
  return text.str();
}

// Puts the section in place of the page's own, or before the comparison with numpy.
void write_section(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string page = whole.str();
  const size_t next = page.find(kNextHeading);
  size_t start = page.find(kHeading);
  const size_t end = next == std::string::npos ? page.size() : next;
  if (start == std::string::npos) start = end;
  page = page.substr(0, start) + text + (end < page.size() ? "\n" : "") + page.substr(end);
  std::ofstream(path) << page;
}

}  // namespace

void time_beside_old(const std::string& name, const void* unit_table, std::vector<int> slots,
                     MakeCalls make) {
  recorded().push_back({name, unit_table, std::move(slots), std::move(make)});
}

int beside_old(const std::string& old_module, const std::string& filter, const std::string& page) {
  void* const old = dlmopen(LM_ID_NEWLM, old_module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!old) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  const std::regex selected(filter);
  std::vector<Form> forms;
  std::puts(
      "Our time over the old one; then ours and the old in nanoseconds for each element, and the "
      "rounds taken.");
  for (const Recorded& row : recorded()) {
    Dl_info info;
    if (!dladdr(row.unit_table, &info) || !info.dli_sname) continue;
    if (!std::regex_search(row.name, selected)) continue;
    // zeb_arq_kernel_dExp_ttab and zeb_arq_kernel_dExpI_ttab
    const std::string unit_name = info.dli_sname;
    const std::string strided_name = unit_name.substr(0, unit_name.size() - 5) + "I_ttab";
    const std::array<Tables, 2> tables{
        Tables{row.unit_table, dlsym(RTLD_DEFAULT, strided_name.c_str())},
        Tables{dlsym(old, unit_name.c_str()), dlsym(old, strided_name.c_str())}};
    if (!tables[0].strided || !tables[1].unit || !tables[1].strided) {
      std::printf("%-16s not in both modules\n", row.name.c_str());
      continue;
    }
    for (const int slot : row.slots) {
      Form form{row.name + " " + kSlotNames[slot], {}};
      std::printf("%-16s", form.name.c_str());
      std::vector<Case> cases;
      for (const Shape& shape : kShapes) {
        cases.push_back(case_of(row.make(tables, slot, shape, kPlaces), shape.n));
      }
      const std::vector<Timing> timings = time_shapes(std::move(cases));
      for (size_t s = 0; s < std::size(kShapes); ++s) {
        const Timing& timing = timings[s];
        form.ratios[s] = timing.ratio;
        std::printf("  %s %.3f (%.2f %.2f, %zu)", kShapeNames[s], timing.ratio, timing.ours,
                    timing.old, timing.rounds);
        std::fflush(stdout);
      }
      std::puts("");
      forms.push_back(form);
    }
  }
  if (forms.empty()) return 1;
  std::ranges::stable_sort(forms,
                           [](const Form& x, const Form& y) { return x.worst() > y.worst(); });
  const std::string text = section(forms);
  std::fputs(text.c_str(), stdout);
  if (!page.empty()) write_section(page, text);
  return 0;
}

}  // namespace zeb::bench
