// Where no callback can look at r, a call may store its blocks in another order; it must end as a
// call that a callback watches ends, with the same reports, apart and in place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "new_thread.h"
#include "zeb/vm.h"

namespace zeb::test {
namespace {

constexpr double kNan = __builtin_nan("");

struct Outcome {
  std::vector<double> results;
  std::vector<int> reported;  // by the callback
  ArqStatus status;
};

thread_local std::vector<int>* reported;

int32_t record(ArqErrorRecord* record) {
  reported->push_back(record->index);
  return 0;  // the mode's other actions follow
}

// The sines and cosines of dSinCos HA, whose blocks are two slices, and take a second pass for
// huge arguments: the sines where f puts its results, the cosines after them.
void sines_and_cosines(int32_t n, const double* a, double* r) { _arqdSinCos_HA(n, a, r, r + n); }

// Strided over every second element, in blocks of two slices: dSin LA, and dSinCos HA with the
// cosines between the sines. A slice whose second pass leaves no lane special is stored alone;
// the NaN's leaves its lane special, and its block is made again through the buffer.
void strided_sines(int32_t n, const double* a, double* r) { _arqdSinI_50(n / 2, a, 2, r, 2); }
void strided_sines_and_cosines(int32_t n, const double* a, double* r) {
  _arqdSinCosI_HA(n / 2, a, 2, r, 2, r + 1, 2);
}

// f on 64 arguments with special ones among them, under the default mode with or without a
// callback, into other memory or in place. The arrays have room for a second result.
Outcome outcome(void (*f)(int32_t, const double*, double*), double special, bool watched,
                bool in_place) {
  Outcome outcome;
  on_new_thread([&] {
    std::vector<double> a(128, 0.75);
    for (const int i : {3, 17, 18, 40, 63}) a[i] = special;
    a[50] = kNan;
    std::vector<double> r(128, -1.0);
    reported = &outcome.reported;
    _arqSetMode(ARQ_ERRMODE_DEFAULT);
    _arqSetErrorCallBack(watched ? record : nullptr);
    if (in_place) {
      f(64, a.data(), a.data());
      r = a;
    } else {
      f(64, a.data(), r.data());
    }
    outcome.results = r;
    outcome.status = _arqGetErrStatus();
  });
  return outcome;
}

TEST(UnseenStores, EndAsWatchedCallsEnd) {
  const struct {
    const char* name;
    void (*f)(int32_t, const double*, double*);
    double special;
  } cases[] = {
      {"dExp HA, a long block that reports overflow", _arqdExp_HA, 1000},
      {"dExp LA", _arqdExp_50, 1000},
      {"dCos HA, short blocks a slice at a time, a second pass for huge ones", _arqdCos_HA, 1e300},
      {"dTanh LA, which never reports", _arqdTanh_50, 30},
      {"dLGamma, without a vector path", _arqdLGamma_HA, -2},
      {"dLn EP, short blocks that report", _arqdLn_26, -1},
      {"dSinCos HA, long blocks with a second pass for huge ones", sines_and_cosines, 1e300},
      {"dSin LA strided", strided_sines, 1e300},
      {"dSinCos HA strided", strided_sines_and_cosines, 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(in_place ? "in place" : "apart");
      const Outcome watched = outcome(c.f, c.special, true, in_place);
      const Outcome unwatched = outcome(c.f, c.special, false, in_place);
      EXPECT_EQ(std::memcmp(watched.results.data(), unwatched.results.data(), 128 * sizeof(double)),
                0);
      EXPECT_EQ(watched.status, unwatched.status);
    }
  }
}

}  // namespace
}  // namespace zeb::test
