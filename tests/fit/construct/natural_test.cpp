/*
 * Checks the natural cubic spline, whose derivatives come from a system of equations that makes
 * the second derivative continuous. General properties are tested on many problems, then
 * coefficients worked out by hand. The remaining tests tell the threaded path from the other by
 * what each leaves in the rows after a failure, and cover systems that cannot be solved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fit/construct/splines.h"

namespace zeb::test {
namespace {

TEST(NaturalCubic, IsTwiceDifferentiableAndMeetsItsEndConditions) {
  for_each_problem(kNatural, kCubicEnds, [](const Problem& problem) {
    for_each_spline(problem, [&](const Spline& spline) {
      expect_interpolates(spline, 2);
      expect_given_ends(spline);
      const i64 last = spline.pieces() - 1;
      const double tolerance = spline.tolerance();
      if (problem.bctype == FIT_BC_NOT_A_KNOT) {
        EXPECT_NEAR(spline.coefficient(0, 3), spline.coefficient(1, 3), tolerance);
        EXPECT_NEAR(spline.coefficient(last, 3), spline.coefficient(last - 1, 3), tolerance);
      }
      // Values at the two ends agree by the data; periodic ends ask the same of the first and
      // second derivatives.
      for (int order = 1; order <= 2 && problem.bctype == FIT_BC_PERIODIC; ++order) {
        EXPECT_NEAR(spline.at(0, problem.x.front(), order),
                    spline.at(last, problem.x.back(), order), tolerance);
      }
    });
  });
}

TEST(NaturalCubic, WorkedExamples) {
  // Three points with not-a-knot ends: level in the middle, not the parabola.
  for (const bool uniform : {false, true}) {
    expect_coefficients({kNatural, {0, 1, 2}, {{0, 1, 4}}, FIT_BC_NOT_A_KNOT, {}, {}, uniform},
                        {0, 4, -5, 2, 1, 0, 1, 2});
  }
  // The end values are the derivative 2 on the left and -1 on the right: 2 - t^2 + t^3 / 4 has the
  // derivative -4 + 3 = -1 at t = 2.
  expect_coefficients({kNatural, {0, 1, 3}, {{1, 2, 0}}, kFirstAndFirst, {2, -1}},
                      {1, 2, -1, 0, 2, 0, -1, 0.25});
  expect_coefficients({kNatural, {0, 1}, {{0, 1}}, kFirstAndSecond, {0, 0}}, {0, 0, 1.5, -0.5});
  expect_coefficients({kNatural, {0, 1}, {{0, 1}}, kSecondAndSecond, {6, -6}}, {0, 0, 3, -2});
  // Both ends have the derivative 1 and the second derivative 6: in the last piece, at t = 2, 1 -
  // 12 + 12 and -6 + 12.
  expect_coefficients({kNatural, {0, 1, 3}, {{0, 2, 0}}, FIT_BC_PERIODIC},
                      {0, 1, 3, -2, 2, 1, -3, 1});
  // So few points are not tested for periodicity.
  expect_coefficients({kNatural, {0, 1}, {{0, 1}}, FIT_BC_PERIODIC}, {0, 0, 3, -2});
}

TEST(NaturalCubic, PrecisionsDifferInTheSignOfAZeroSlope) {
  // These are values of x cubed, whose slope at 0 is zero. Only the sign bit can tell the results
  // apart, as -0.0 and 0.0 compare equal.
  Problem problem = {kNatural, {0, 1, 2}, {{0, 1, 8}}, kSecondAndFirst, {0, 12}, {}, true};
  EXPECT_TRUE(std::signbit(build(problem).rows[0][1]));
  problem.is_float = true;
  EXPECT_FALSE(std::signbit(build(problem).rows[0][1]));
}

// What survives a function that is not periodic also shows which path was taken.
TEST(NaturalCubic, OnlyTheThreadedPathBuildsTheOtherFunctionsAfterAFailure) {
  // For eight functions, 300 points are enough with 8 threads but 599 are not with 7, while 600
  // are enough with 2. One thread or a negative count never takes the threaded path here.
  const struct {
    i64 nx;
    int threads;
    bool threaded;
  } cases[] = {{299, 8, false}, {300, 8, true},  {599, 7, false},
               {600, 2, true},  {600, 1, false}, {600, -3, false}};
  for (const auto& [nx, threads, threaded] : cases) {
    Problem problem = random_problem(kNatural, nx, 8, FIT_BC_PERIODIC);
    problem.threads = threads;
    const Outcome sound = build(problem);
    problem.y[1].back() += 1;
    const Outcome outcome = build(problem);
    EXPECT_EQ(outcome.status, FIT_NOT_PERIODIC);
    for (int f = 0; f < 8; ++f) {
      const Numbers untouched(4 * (nx - 1), kUnwritten);
      // Without threads even function 0, which comes before the faulty one, stays unwritten. With
      // threads only the faulty function does.
      EXPECT_TRUE(outcome.rows[f] == (threaded && f != 1 ? sound.rows[f] : untouched))
          << nx << " points, " << threads << " threads, function " << f;
    }
  }
}

TEST(NaturalCubic, ReportsASingularSystem) {
  for (const auto& [nx, ny] : {std::pair{5, 1}, {5, 2}, {600, 2}}) {
    Problem problem = random_problem(kNatural, nx, ny, FIT_BC_NOT_A_KNOT);
    // Two equal points make a cell of zero width. The case of 600 points with two threads covers
    // the threaded path as well.
    problem.x[2] = problem.x[1];
    problem.threads = 2;
    const Outcome outcome = build(problem);
    EXPECT_EQ(outcome.status, FIT_SOLVER_FAILED);
    EXPECT_EQ(outcome.rows[0][0], kUnwritten);
  }
}

}  // namespace
}  // namespace zeb::test
