#include "rounds.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace zeb::bench {

namespace {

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

}  // namespace

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : std::sqrt(values[half - 1] * values[half]);
}

namespace {

// Seconds for one call, after a first that brings in the code and the arrays, from as many calls
// as the clock needs to tell their time.
double seconds_of_one(const Work& work) {
  work();
  for (int calls = 1;; calls *= 2) {
    const double each = seconds_of(work, calls);
    if (each * calls >= kLeastSeconds / 10) return each;
  }
}

}  // namespace

Case case_of(std::vector<Work> works, int n) {
  const double once = std::max(seconds_of_one(works[0]), seconds_of_one(works[1]));
  const int calls = std::max(1, int(kLeastSeconds / std::max(once, 1e-9)));
  return {std::move(works), n, calls, once > kLongCall ? 1 : kBestOf, once, {}, {}, {}};
}

namespace {

void time_round(Case& c) {
  // The other cases have run since this one last did: unless its calls are long, a call of each
  // first brings its arrays and code back. The two runs then take turns, since calls that stream
  // their arrays from memory go faster the more of them have just run. Each goes first in every
  // other round, with as many rounds of each.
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
  c.theirs.push_back(theirs);
}

// The geometric mean of the ratios of each two rounds, ours first in one and theirs in the other:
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

}  // namespace

std::vector<Timing> time_cases(std::vector<Case> cases) {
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
                       1e9 * median(c.theirs) / c.n, c.ratios.size()});
  }
  return timings;
}

}  // namespace zeb::bench
