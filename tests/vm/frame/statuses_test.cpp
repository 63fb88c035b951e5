// The status oracle itself: its departures are vm.h's, and it finds a status missing, or a value
// beyond its bound, at an edge that no case names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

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
  const std::vector<std::string> faults = edge_faults(faulty, status_edges(faulty));
  ASSERT_FALSE(faults.empty());
  EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), names_overflow_at_1024)) << faults[0];
  // Each form, called on all the edges and on that element alone.
  EXPECT_EQ(faults.size(), 2 * std::size(kAllForms));

  const AccuracyRow sound{VM(dExp2), mpfr_exp2, {}, all_slots(0.8)};
  EXPECT_TRUE(edge_faults(sound, status_edges(sound)).empty());
}

// dLog1p as a kernel would be that gave 0 at the least subnormals, a class that its bound allows
// there, though the exact results are 1 ulp away.
Function log1p_vanishing_at_the_least_subnormals() {
  Function f = VM(dLog1p);
  f.invoke = [real = f.invoke](const Invocation& call) {
    real(call);
    const auto* a = static_cast<const double*>(call.arguments[0].data);
    auto* r = static_cast<double*>(call.results[0].data);
    for (int i = 0; i < call.n; ++i) {
      if (std::abs(a[i * call.arguments[0].increment]) == DBL_TRUE_MIN)
        r[i * call.results[0].increment] = 0;
    }
  };
  return f;
}

TEST(StatusOracle, HoldsTheValuesAtTheEdgesToTheRowsBounds) {
  const Bounds bounds = {3, 0.8, 0x1p22};  // those of dLog1p's row
  const AccuracyRow faulty{log1p_vanishing_at_the_least_subnormals(), mpfr_log1p, {}, bounds};
  const std::vector<std::string> faults = edge_faults(faulty, status_edges(faulty));
  // The worst of each form whose bound 1 ulp passes, high accuracy's, in the call of all the
  // edges: the element alone gives the same.
  ASSERT_EQ(faults.size(), 2u);
  for (size_t i = 0; i < faults.size(); ++i) {
    const std::string form = i ? " HA strided" : " HA";
    EXPECT_TRUE(faults[i].starts_with("dLog1p" + form +
                                      ": 1 ulp, above the row's bound of 0.8 ulp, "
                                      "at (0x0.0000000000001p-1022 = 4.9406564584124654e-324), "
                                      "which gives (0x0p+0 = 0)"))
        << faults[i];
  }

  const AccuracyRow sound{VM(dLog1p), mpfr_log1p, {}, bounds};
  EXPECT_TRUE(edge_faults(sound, status_edges(sound)).empty());
}

// cPow as a kernel would be that gave MPC's 1 for 0^0, where vm.h says that it gives NaNs.
Function pow_with_mpc_zero_to_the_zero() {
  Function f = VM(cPow);
  f.invoke = [real = f.invoke](const Invocation& call) {
    real(call);
    const auto part = [&](const Operand& operand, int i, int p) {
      return &static_cast<float*>(operand.data)[2 * i * operand.increment + p];
    };
    for (int i = 0; i < call.n; ++i) {
      bool zeros = true;
      for (const Operand& operand : call.arguments)
        zeros = zeros && *part(operand, i, 0) == 0 && *part(operand, i, 1) == 0;
      if (!zeros) continue;
      *part(call.results[0], i, 0) = 1;
      *part(call.results[0], i, 1) = 0;
    }
  };
  return f;
}

TEST(StatusOracle, HoldsTheValuesThatADepartureGives) {
  const AccuracyRow faulty{pow_with_mpc_zero_to_the_zero(), mpc_pow, {}, all_slots(0.71)};
  const std::vector<std::string> faults = edge_faults(faulty, status_edges(faulty));
  // The four zeros of each sign, in each form, in the whole call and alone.
  EXPECT_EQ(faults.size(), 16 * 2 * std::size(kAllForms));
  EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), [](const std::string& fault) {
    return fault.starts_with("cPow ") &&
           fault.find("gives (0x1p+0 = 1, 0x0p+0 = 0), where vm.h gives (NaN") != std::string::npos;
  })) << faults.at(0);
}

}  // namespace
}  // namespace zeb::test
