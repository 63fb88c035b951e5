// Two contenders timed in turn, in rounds, for ratios measured in one process: ours over theirs.
#pragma once

#include <vector>

#include "harness.h"

namespace zeb::bench {

// Each case is timed in turn in both contenders, in at least this many rounds, each the best of a
// few calls (of many, for short arrays) on the thread's own clock. A list whose round takes less
// than kQuickRound seconds, whose long calls go at the speed of memory and so move with whatever
// else the machine does, takes twice as many.
inline constexpr int kRounds = 8, kBestOf = 3;
inline constexpr double kQuickRound = 0.03;
inline constexpr double kLeastSeconds = 2e-4, kLongCall = 0.01;

// A case whose median is not yet known to within kSettled either way, with 95 % confidence, takes
// two rounds more at a time, up to kMostRounds in all and kMoreSeconds for the extra rounds of a
// list. Whether a case goes on depends only on how far its rounds scatter, never on its ratio.
inline constexpr double kSettled = 0.015, kMoreSeconds = 3;
inline constexpr int kMostRounds = 200;

// Each two rounds put the arguments and the results in the next of this many places.
inline constexpr int kPlaces = 4;

// Our time over theirs, the two times in nanoseconds for each element, and the rounds taken.
struct Timing {
  double ratio, ours, theirs;
  size_t rounds;
};

// One case: for each place of the arrays, our call and theirs; how many calls a run takes and how
// many runs a round keeps the best of, and each round's times.
struct Case {
  std::vector<Work> works;
  int n, calls, runs;
  double once;
  std::vector<double> ratios, ours, theirs;

  double seconds_a_round() const { return 2 * once * (calls * runs + (runs > 1 ? 1 : 0)); }
};

// A case of n elements, with our call and theirs for each place of the arrays, in that order.
Case case_of(std::vector<Work> works, int n);

// Every round times each case in turn, so that a spell of other work on the machine falls on one
// round of every case rather than on all the rounds of one. Then the cases that scatter most take
// more rounds, two at a time.
std::vector<Timing> time_cases(std::vector<Case> cases);

// Of an even count, the geometric mean of the middle two: the upper of them alone would lean
// against ours.
double median(std::vector<double> values);

}  // namespace zeb::bench
