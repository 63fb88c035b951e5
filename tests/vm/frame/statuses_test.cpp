// The status oracle itself: its departures are vm.h's, and it finds a status missing, or a value
// beyond the bound of the row that draws it, at an edge that no case names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>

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
  const std::vector<std::string> faults = edge_faults({faulty}, status_edges(faulty));
  ASSERT_FALSE(faults.empty());
  EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), names_overflow_at_1024)) << faults[0];
  // Each form, called on all the edges and on that element alone.
  EXPECT_EQ(faults.size(), 2 * std::size(kAllForms));

  const AccuracyRow sound{VM(dExp2), mpfr_exp2, {}, all_slots(0.8)};
  EXPECT_TRUE(edge_faults({sound}, status_edges(sound)).empty());
}

// dLog1p as a kernel would be that gave what `instead` gives at the arguments where it gives a
// number.
Function log1p_giving(std::function<std::optional<double>(double)> instead) {
  Function f = VM(dLog1p);
  f.invoke = [real = f.invoke, instead](const Invocation& call) {
    real(call);
    const auto* a = static_cast<const double*>(call.arguments[0].data);
    auto* r = static_cast<double*>(call.results[0].data);
    for (int i = 0; i < call.n; ++i) {
      if (const auto result = instead(a[i * call.arguments[0].increment]))
        r[i * call.results[0].increment] = *result;
    }
  };
  return f;
}

// 0 at the least subnormals, a class that dLog1p's bound allows there, though the exact results are
// 1 ulp away.
Function log1p_vanishing_at_the_least_subnormals() {
  return log1p_giving([](double x) -> std::optional<double> {
    if (std::abs(x) == DBL_TRUE_MIN) return 0.0;
    return std::nullopt;
  });
}

TEST(StatusOracle, HoldsTheValuesAtTheEdgesToTheRowsBounds) {
  const Bounds bounds = {3, 0.8, 0x1p22};  // those of dLog1p's row
  const AccuracyRow faulty{log1p_vanishing_at_the_least_subnormals(), mpfr_log1p, {}, bounds};
  const std::vector<std::string> faults = edge_faults({faulty}, status_edges(faulty));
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
  EXPECT_TRUE(edge_faults({sound}, status_edges(sound)).empty());
}

// Two ulps above the correctly rounded result at 1.5 and 10.
Function log1p_two_ulps_off_at_two_arguments() {
  return log1p_giving([](double x) -> std::optional<double> {
    if (x != 1.5 && x != 10) return std::nullopt;
    mpfr_t exact;
    mpfr_init2(exact, DBL_MANT_DIG);
    mpfr_set_d(exact, x, MPFR_RNDN);
    mpfr_log1p(exact, exact, MPFR_RNDN);
    const double rounded = mpfr_get_d(exact, MPFR_RNDN);
    mpfr_clear(exact);
    return std::nextafter(std::nextafter(rounded, kInf), kInf);
  });
}

// Each edge is held to the tightest row that draws it: 1.5 to the row of moderate arguments, whose
// high accuracy's bound its error of about 2 ulps passes, and 10 to the row of every argument, as
// is each edge where the rows' bounds are taken as one; a row of a lambda draws nothing that the
// edges know of.
TEST(StatusOracle, HoldsEachEdgeToTheTightestRowThatDrawsIt) {
  const Function faulty = log1p_two_ulps_off_at_two_arguments();
  const std::vector<AccuracyRow> rows = {
      {faulty, mpfr_log1p, {logarithmic(0x1p-3, 0x1p3)}, {3, 0.8, 0x1p22}},
      {faulty, mpfr_log1p, {Range([](Random&) { return 10.0; })}, all_slots(0.5)},
      {faulty, mpfr_log1p, {any_finite_double()}, {4, 4, 0x1p23}}};
  const Numbers edges = status_edges(rows.front());
  const std::vector<std::string> faults = edge_faults(rows, edges);
  ASSERT_EQ(faults.size(), 2u);
  for (size_t i = 0; i < faults.size(); ++i) {
    const std::string form = i ? " HA strided" : " HA";
    EXPECT_TRUE(faults[i].starts_with("dLog1p" + form + ": 2.")) << faults[i];
    EXPECT_NE(faults[i].find("above the row's bound of 0.8 ulp, at (0x1.8p+0 = 1.5)"),
              std::string::npos)
        << faults[i];
  }
  EXPECT_TRUE(edge_faults({loosest(rows)}, edges).empty());
}

// The intervals that a range knows hold every number that it draws; a lambda knows none.
TEST(StatusOracle, KnowsTheIntervalsThatRangesDrawFrom) {
  // Multiples of 2^-51 and zero, but never 2.
  const Range around_zero = linear(-2, 2);
  ASSERT_TRUE(around_zero.within());
  const Intervals expected = {{-2, -0x1p-51}, {0, 0}, {0x1p-51, 2 - 0x1p-51}};
  ASSERT_EQ(around_zero.within()->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*around_zero.within())[i].low, expected[i].low) << i;
    EXPECT_EQ((*around_zero.within())[i].high, expected[i].high) << i;
  }
  EXPECT_FALSE(around_zero.holds(0x1p-60, false));
  EXPECT_TRUE(around_zero.holds(-0x1p-51, false) && around_zero.holds(0, false));

  // The end of an interval's larger magnitude is left to the range beyond.
  EXPECT_FALSE(around_zero.holds(-2, false));
  const Range subnormals = either_sign(logarithmic(DBL_TRUE_MIN, DBL_MIN));
  EXPECT_TRUE(subnormals.holds(DBL_TRUE_MIN, false) && subnormals.holds(-DBL_TRUE_MIN, false));
  EXPECT_FALSE(subnormals.holds(DBL_MIN, false) || subnormals.holds(-DBL_MIN, false));
  EXPECT_TRUE(linear(1, 8).holds(1, false));
  EXPECT_FALSE(linear(1, 8).holds(8, false));
  EXPECT_FALSE(Range([](Random&) { return 1.0; }).holds(1, false));

  const Range ranges[] = {linear(1, 8),
                          linear(0, 1),
                          linear(4, -4),
                          logarithmic(-DBL_TRUE_MIN, -0x1p-1000),
                          either_sign(logarithmic(0x1p-30, 0x1p30)),
                          beside_powers_of_two(DBL_TRUE_MIN, 0x1p-1000),
                          beside_powers_of_two(-0.5, -0x1p1023),
                          any_finite_double()};
  Random random;
  for (size_t r = 0; r < std::size(ranges); ++r) {
    const Intervals& intervals = ranges[r].within().value();
    for (int i = 0; i < 20000; ++i) {
      const double x = ranges[r](random);
      EXPECT_TRUE(std::ranges::any_of(
          intervals,
          [&](const Interval& interval) { return interval.low <= x && x <= interval.high; }))
          << "range " << r << " draws " << x;
    }
  }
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
  const std::vector<std::string> faults = edge_faults({faulty}, status_edges(faulty));
  // The four zeros of each sign, in each form, in the whole call and alone.
  EXPECT_EQ(faults.size(), 16 * 2 * std::size(kAllForms));
  EXPECT_TRUE(std::all_of(faults.begin(), faults.end(), [](const std::string& fault) {
    return fault.starts_with("cPow ") &&
           fault.find("gives (0x1p+0 = 1, 0x0p+0 = 0), where vm.h gives (NaN") != std::string::npos;
  })) << faults.at(0);
}

}  // namespace
}  // namespace zeb::test
