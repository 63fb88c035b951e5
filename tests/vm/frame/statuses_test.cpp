// The status oracle itself: its departures are vm.h's, and it finds a status missing at an edge
// that no case names.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/stated_figures.h"
#include "support/vm_statuses.h"

namespace zeb::test {
namespace {

TEST(StatusOracle, EachDepartureIsStatedInTheHeaderAndConcernsFunctions) {
  for (const StatedDeparture& departure : status_departures()) {
    stated_in_header("vm.h", departure.words);  // fails unless vm.h says it once
    EXPECT_FALSE(departure.functions.empty())
        << "no function departs by \"" << departure.words << "\"";
  }
}

// dExp2 as a kernel would be that overflowed from above 1024 instead of at it: the report of an
// element at 1024 goes nowhere.
thread_local ArqErrorCallback outer_callback;

int32_t all_but_those_at_1024(ArqErrorRecord* record) {
  return record->arg1 == 1024 ? 1 : outer_callback(record);
}

Function exp2_without_a_report_at_1024() {
  Function f = VM(dExp2);
  f.invoke = [real = f.invoke](const Invocation& call) {
    outer_callback = _arqSetErrorCallBack(all_but_those_at_1024);
    real(call);
    _arqSetErrorCallBack(outer_callback);
  };
  return f;
}

bool names_overflow_at_1024(const std::string& fault) {
  return fault.starts_with("dExp2 ") && fault.find("(0x1p+10 = 1024)") != std::string::npos &&
         fault.find("with no status, where the rule gives ARQ_OVERFLOW") != std::string::npos;
}

TEST(StatusOracle, FindsAnOverflowUnreportedAtItsThresholdFromMpfrAlone) {
  const AccuracyRow faulty{exp2_without_a_report_at_1024(), mpfr_exp2, {}, all_slots(0.8)};
  const std::vector<std::string> faults = status_faults(faulty, status_edges(faulty));
  ASSERT_FALSE(faults.empty());
  EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), names_overflow_at_1024)) << faults[0];
  // Each form, called on all the edges and on that element alone.
  EXPECT_EQ(faults.size(), 2 * std::size(kAllForms));

  const AccuracyRow sound{VM(dExp2), mpfr_exp2, {}, all_slots(0.8)};
  EXPECT_TRUE(status_faults(sound, status_edges(sound)).empty());
}

}  // namespace
}  // namespace zeb::test
