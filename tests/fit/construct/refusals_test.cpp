// The statuses of the quadratic and cubic constructions.
#include <gtest/gtest.h>

#include <cmath>

#include "fit/construct/splines.h"
#include "fit/task.h"
#include "support/allocations.h"

namespace zeb::test {
namespace {

std::vector<Construction> cubics() {
  return {kDefaultCubic, kNatural, kHermite, kBessel, kHyman, kAkima};
}

// One problem for each of the two quadratic constructions and the six cubic ones, so a test that
// loops over them covers every kind of check.
std::vector<Problem> one_of_each(i64 nx, i64 ny) {
  std::vector<Problem> problems = {random_problem(kQuadratic, nx, ny, FIT_BC_MIDPOINT_VALUE),
                                   random_problem(kQuadraticOnKnots, nx, ny, kFirstAndSecond)};
  for (const Construction& cubic : cubics()) {
    problems.push_back(random_problem(cubic, nx, ny, kFirstAndSecond));
  }
  return problems;
}

// The problem is taken by value because the precision is changed here. Both precisions must give
// the same status and leave every number of every row unwritten.
void expect_refused(Problem problem, DFStatus status) {
  for (const bool is_float : {false, true}) {
    problem.is_float = is_float;
    const Outcome outcome = build(problem);
    EXPECT_EQ(outcome.status, status) << problem.description();
    for (const Numbers& row : outcome.rows) {
      EXPECT_EQ(row, Numbers(row.size(), kUnwritten)) << problem.description();
    }
  }
}

// Faults are added from the last check to the first, and each must hide those before it.
TEST(Refusals, ComeInOrder) {
  for (Problem problem : one_of_each(6, 2)) {
    const Construction& kind = problem.construction;
    std::vector<std::function<void(DFTask&)>> faults;
    // The edit refers to the list and does not copy it, so each build applies all faults added so
    // far, including builds of the copies that `expect_refused` makes.
    problem.edit = [&](DFTask* task) {
      for (const auto& fault : faults) fault(*task);
    };
    // Since the earlier faults stay in place, the new status proves that its check comes before
    // theirs. The calls below therefore list the checks in reverse order.
    const auto add = [&](DFStatus status, std::function<void(DFTask&)> fault) {
      faults.push_back(fault);
      expect_refused(problem, status);
    };
    add(FIT_BAD_ORDER, [&](DFTask& task) { task.order = kind.order - 1; });
    add(FIT_NO_COEFFICIENTS, [](DFTask& task) { task.coeffrows.row[1] = nullptr; });
    add(FIT_NO_VALUES, [](DFTask& task) { task.yrows.row[1] = nullptr; });
    add(FIT_BAD_FUNCTION_COUNT, [](DFTask& task) { task.ny = 0; });
    // Too few points are found at different stages: here, on knots, only after the end and
    // internal conditions, but for cubics before them.
    if (kind.type == FIT_TYPE_KNOTS) add(FIT_TOO_FEW_POINTS, [](DFTask& task) { task.nx = 2; });
    if (kind.order == 4 && !problem.ic.empty()) {
      add(FIT_BAD_IC_TYPE, [](DFTask& task) { task.ictype = FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS; });
    }
    // Missing internal values are reported ahead of an unfit internal type, which is still in
    // place for the cubics that take such values.
    if (!problem.ic.empty()) add(FIT_BAD_IC_VALUES, [](DFTask& task) { task.icvals = nullptr; });
    add(FIT_NO_BC_VALUES, [](DFTask& task) { task.bcvals = nullptr; });
    add(FIT_BAD_BC_TYPE, [](DFTask& task) { task.bctype = FIT_BC_FIRST_LEFT; });
    if (kind.type == FIT_TYPE_KNOTS) {
      add(FIT_BAD_IC_TYPE, [](DFTask& task) { task.ictype = FIT_IC_EVEN_KNOTS; });
    }
    if (kind.order == 3) add(FIT_BAD_CONSTRUCTION, [](DFTask& task) { task.type = 2; });
    add(FIT_BAD_VALUE_HINT, [](DFTask& task) { task.yhint = 64; });
    if (kind.order == 4) {
      add(FIT_TOO_FEW_POINTS, [&](DFTask& task) { task.nx = kind.fewest_points - 1; });
    }
    // Any pointer other than null will do. Only the natural construction is tested for refusing
    // it, and there it comes before every other check.
    problem.reserved = &problem;
    if (kind.type == FIT_TYPE_NATURAL) expect_refused(problem, FIT_BAD_CONSTRUCTION);
  }
}

// Rows with room only for pieces of a lower order than the construction's, or read at the stride
// of a higher one.
TEST(Refusals, OrdersOtherThanTheConstructions) {
  for (Problem problem : one_of_each(6, 2)) {
    const i64 order = problem.construction.order;
    // For a cubic, of order 4, these are 1, 3, 5 and 6; for a quadratic, of order 3, they are 1,
    // 2, 4 and 6.
    for (const i64 other : {i64{1}, order - 1, order + 1, i64{6}}) {
      problem.construction.order = other;
      expect_refused(problem, FIT_BAD_ORDER);
    }
  }
}

// The values are read as the internal condition in force says, not as the one they were given
// with: an edit to no condition, to evenly spaced knots or to a type without a name leaves fewer
// than one a point.
TEST(Refusals, InternalValuesAsTheConditionInForceHasThem) {
  // These two constructions take one internal value for each inner point: one value for 3 points,
  // four for 6.
  for (const Construction& cubic : {kDefaultCubic, kHermite}) {
    for (const i64 nx : {3, 6}) {
      Problem problem = random_problem(cubic, nx, 2, kFirstAndSecond);
      for (const i64 ictype : std::initializer_list<i64>{
               FIT_IC_NONE, FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS, FIT_IC_EVEN_KNOTS,
               FIT_IC_FIRST_DERIVATIVES | FIT_IC_SECOND_DERIVATIVES, -1}) {
        problem.edit = [&](DFTask* task) { task->ictype = ictype; };
        expect_refused(problem, FIT_BAD_IC_TYPE);
      }
      // Each of these is accepted although the values were given under one type only: what counts
      // is that there is one value for each inner point, not which kind it is.
      for (const i64 ictype :
           std::initializer_list<i64>{FIT_IC_FIRST_DERIVATIVES, FIT_IC_SECOND_DERIVATIVES,
                                      FIT_IC_KNOTS, FIT_IC_KNOTS | FIT_IC_FIRST_DERIVATIVES}) {
        problem.edit = [&](DFTask* task) { task->ictype = ictype; };
        EXPECT_EQ(build(problem).status, FIT_OK) << problem.description() << " " << ictype;
      }
    }
  }
}

TEST(Refusals, MoreFunctionsThanRows) {
  for (Problem problem : one_of_each(6, 2)) {
    // The count is raised after both rows were set up, so the third function has no row of values.
    problem.edit = [](DFTask* task) { zeb_df_kernel_iEditVal(task, FIT_ATTR_NY, 3); };
    expect_refused(problem, FIT_NO_VALUES);
    // Stored by point, the values need no row for each function, so the gap shows only among the
    // coefficients.
    problem.storage = FIT_BY_POINT;
    expect_refused(problem, FIT_NO_COEFFICIENTS);
  }
}

TEST(Refusals, EndsThatAConstructionLacks) {
  for (const Construction& cubic : cubics()) {
    for (const i64 bctype : {3, 20, 60, 65, 128}) {
      expect_refused(random_problem(cubic, 6, 1, bctype), FIT_BAD_BC_TYPE);
    }
    // Akima splines alone among the cubics can do without an end condition.
    if (cubic.type == FIT_TYPE_AKIMA) continue;
    expect_refused(random_problem(cubic, 6, 1, FIT_BC_NONE), FIT_BAD_BC_TYPE);
  }
  for (const i64 bctype : {FIT_BC_NONE, FIT_BC_NOT_A_KNOT, FIT_BC_FREE_ENDS, FIT_BC_PERIODIC}) {
    expect_refused(random_problem(kQuadratic, 6, 1, bctype), FIT_BAD_BC_TYPE);
    expect_refused(random_problem(kQuadraticOnKnots, 6, 1, bctype), FIT_BAD_BC_TYPE);
  }
  expect_refused(random_problem(kNatural, 2, 1, FIT_BC_NOT_A_KNOT), FIT_TOO_FEW_POINTS);
}

TEST(Refusals, PeriodicEndsNeedValuesByConstructionOrByType) {
  for (const Construction& cubic : cubics()) {
    for (const i64 type : {FIT_TYPE_DEFAULT, FIT_TYPE_NATURAL, FIT_TYPE_HERMITE}) {
      Problem problem = random_problem(cubic, 6, 1, FIT_BC_PERIODIC);
      problem.bc.clear();
      // Only the type in the task changes; the function that builds the spline remains that of
      // `cubic`. Without end values periodic ends pass only if the type is natural and the
      // construction takes no internal values, so the default and Hermite constructions are
      // refused under every type.
      problem.construction.type = type;
      const bool accepted = type == FIT_TYPE_NATURAL && problem.ic.empty();
      EXPECT_EQ(build(problem).status, accepted ? FIT_OK : FIT_NO_BC_VALUES)
          << problem.description();
    }
  }
}

TEST(Refusals, PeriodicEndsCompareExactly) {
  // The default cubic is left out because it writes the rows before the faulty one, while these
  // must leave all of them unwritten.
  for (const Construction& cubic : {kNatural, kHermite, kBessel, kHyman, kAkima}) {
    Problem problem = random_problem(cubic, 6, 3, FIT_BC_PERIODIC);
    Numbers& y = problem.y.back();
    y.front() = 0.0, y.back() = -0.0;
    EXPECT_EQ(build(problem).status, FIT_OK);
    // Small enough to vanish under any tolerance, yet still different from zero in a float, so
    // both precisions must refuse it.
    y.back() = 0x1p-120;
    expect_refused(problem, FIT_NOT_PERIODIC);
    // A NaN is not equal even to itself, so such a function never counts as periodic.
    y.front() = y.back() = NAN;
    expect_refused(problem, FIT_NOT_PERIODIC);
  }
}

TEST(Refusals, FailedAllocationsLeakNothing) {
  // 4095 is one of the sizes around the stack buffer of the quadratic splines, so buffers on
  // either side of that limit are covered.
  for (const i64 nx : {5, 4095}) {
    for (Problem problem : one_of_each(nx, 2)) {
      // Names the problem in failures reported from inside the helper, which sees only the
      // callable.
      SCOPED_TRACE(problem.description());
      problem.threads = 2;
      expect_clean_allocation_failures(FIT_NO_MEMORY, [&] { return build(problem).status; });
    }
  }
}

}  // namespace
}  // namespace zeb::test
