// The statuses of the vector functions, held by an oracle as their values are held by MPFR.
//
// The rule: an element with a NaN among its arguments is no error. One whose exact result is a NaN
// is a domain error. One of finite arguments whose exact result is infinite, a pole (where MPFR
// divides by zero), is a singularity; and one of finite arguments whose result is infinite though
// its exact result is finite is an overflow. No element underflows. Where vm.h says that a function
// departs from the rule, a row of the one table of departures (vm_statuses.cpp) gives what it does
// instead, in the words of vm.h that say so.
//
// The class of each result (NaN, an infinity, a normal or a subnormal number of either sign, or
// zero) must be one that a number within the row's bound of the exact result takes. At the edges
// that the oracle builds, its value must be within the bound of the tightest row that draws it, as
// the accuracy harness measures errors, or be what a departure gives there instead of the exact
// result.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/vm_accuracy.h"

namespace zeb::test {

// The results of a call and each element's status, as the reports give it: kReportedTwice for an
// element reported more than once.
inline constexpr ArqStatus kReportedTwice = -100;

struct Statuses {
  Numbers results;
  std::vector<ArqStatus> statuses;
};

// Under the thread's flush mode. Elements that share a scalar argument are one call.
Statuses observe_statuses(const Function& f, const Numbers& arguments, Form form);

class StatusOracle {
 public:
  explicit StatusOracle(const AccuracyRow& row);
  ~StatusOracle();

  // Nothing where the element's status and the class of its results are right; else what is wrong.
  std::string judge(Form form, const double* arguments, const double* results, ArqStatus status);

  // The results that a departure gives in place of the exact ones at an element, if one does.
  std::optional<Numbers> stated_value(const double* arguments) const;

  // Whether the rule or a departure could give anything but success: where an argument or a result
  // is no normal number, or a status was reported. Elsewhere the values' check suffices.
  bool needs_judging(const double* arguments, const double* results, ArqStatus status) const;

  const Function& function() const { return row_.function; }

  // The exact results of an element, which status_edges() reads too.
  struct Exact;

 private:
  const AccuracyRow& row_;
  std::unique_ptr<Exact> exact_;
};

// Arguments built for a function: zeros, the extremes, infinities and NaNs, and on either side of
// every argument where MPFR's results change class or the rule's status, with their neighbours,
// and the thresholds that the departures name.
Numbers status_edges(const AccuracyRow& row);

// The first of a function's rows with the largest bound of any of them in each form.
AccuracyRow loosest(const std::vector<AccuracyRow>& rows);

// What is wrong at these elements of the rows' function, in every form, in calls of all of them
// and of each alone, without flushing: each element's status and class as the oracle judges them
// by the loosest row, results other than those that a departure gives, and the worst error of each
// form's other results where it passes the element's bound. That is the tightest bound of the rows
// whose regions hold the element, or the loosest row's where none does. A complex function's
// values are held only where every part of the arguments is finite.
std::vector<std::string> edge_faults(const std::vector<AccuracyRow>& rows,
                                     const Numbers& arguments);

// The elements of status_edges() for the loosest of a function's rows, with a failure for each
// fault.
void expect_statuses(const std::vector<AccuracyRow>& rows);

// The words of each departure, which vm.h must state once; and the functions that each names.
struct StatedDeparture {
  std::string words;
  std::vector<std::string> functions;
};
std::vector<StatedDeparture> status_departures();

}  // namespace zeb::test
