/*
 * Checks the default cubic spline, which takes its second derivatives at the inner points from the
 * caller. The tests cover many problems and end conditions, then one spline worked out by hand.
 * The last shows that functions are built in turn, so a failure leaves the rows before it written
 * and those after it untouched.
 */
#include <gtest/gtest.h>

#include "fit/construct/splines.h"

namespace zeb::test {
namespace {

TEST(DefaultCubic, TakesTheGivenSecondDerivatives) {
  for_each_problem(kDefaultCubic, kCubicEnds, [](const Problem& problem) {
    for_each_spline(problem, [&](const Spline& spline) {
      const i64 last = spline.pieces() - 1;
      const double tolerance = spline.tolerance();
      expect_interpolates(spline, 0);
      expect_given_ends(spline);
      for (i64 k = 1; k <= last; ++k) {
        // Exact, because piece k starts at point k, where its second derivative is just twice c2.
        // Piece k - 1 has to be evaluated across its whole cell to get there, which rounds.
        ASSERT_EQ(spline.at(k, problem.x[k], 2), problem.ic[k - 1]) << "point " << k;
        ASSERT_NEAR(spline.at(k - 1, problem.x[k], 2), problem.ic[k - 1], tolerance) << k;
      }
      if (problem.bctype == FIT_BC_NOT_A_KNOT) {
        EXPECT_EQ(spline.coefficient(0, 3), spline.coefficient(1, 3));
        EXPECT_EQ(spline.coefficient(last, 3), spline.coefficient(last - 1, 3));
      } else if (problem.bctype == FIT_BC_PERIODIC) {
        EXPECT_NEAR(spline.at(0, problem.x.front(), 2), problem.bc[0], tolerance);
        EXPECT_NEAR(spline.at(last, problem.x.back(), 2), problem.bc[0], tolerance);
      }
    });
  });
}

TEST(DefaultCubic, ThreePointsWithNotAKnotEndsGiveParabolas) {
  // Both pieces are x squared: t^2 from 0, and 1 + 2t + t^2 from 1.
  expect_coefficients({kDefaultCubic, {0, 1, 3}, {{0, 1, 9}}, FIT_BC_NOT_A_KNOT, {}, {2}},
                      {0, 0, 1, 0, 1, 2, 1, 0});
}

TEST(DefaultCubic, StopsAtTheFirstFunctionThatIsNotPeriodic) {
  Problem problem = random_problem(kDefaultCubic, 6, 3, FIT_BC_PERIODIC);
  const Outcome sound = build(problem);
  problem.y[1].back() += 1;
  const Outcome outcome = build(problem);
  EXPECT_EQ(outcome.status, FIT_NOT_PERIODIC);
  EXPECT_EQ(outcome.rows[0], sound.rows[0]);
  // Six points make five pieces of four coefficients each.
  EXPECT_EQ(outcome.rows[2], Numbers(20, kUnwritten));
}

}  // namespace
}  // namespace zeb::test
