/*
 * Checks the two quadratic constructions. In the first, pieces run from point to point, and the
 * value at the middle of the first cell fixes the one freedom left. In the second, each point has
 * a piece of its own, and the pieces join at knots between the points: at the midpoints, at given
 * places or evenly spaced. The last tests cover knots that are refused and a system that cannot be
 * solved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fit/construct/splines.h"

namespace zeb::test {
namespace {

constexpr i64 kEvenKnots = FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS;

void expect_default_quadratic(const Problem& problem) {
  for_each_spline(problem, [&](const Spline& spline) {
    expect_interpolates(spline, 1);
    // A parabola through both ends of the first cell is settled by one more value, and every later
    // piece follows from the slope at which the one before it ends.
    EXPECT_NEAR(spline.at(0, (problem.x[0] + problem.x[1]) / 2), problem.bc[0],
                16 * problem.epsilon());
  });
}

TEST(Quadratic, IsDifferentiableAndTakesTheGivenMidpointValue) {
  for_each_problem(kQuadratic, {FIT_BC_MIDPOINT_VALUE}, expect_default_quadratic);
  for (const i64 nx : {4094, 4095, 5000}) {  // around the size of the buffer on the stack
    expect_default_quadratic(random_problem(kQuadratic, nx, 2, FIT_BC_MIDPOINT_VALUE));
  }
}

// `knots` are those that the problem describes, the ends included.
void expect_joined_at(const Problem& problem, const Numbers& knots) {
  for_each_spline(problem, [&](const Spline& spline) {
    const double tolerance = spline.tolerance();
    expect_given_ends(spline);
    for (i64 k = 0; k < spline.pieces(); ++k) {
      // This is the check of interpolation: the constant term of piece k is the value at point k,
      // which lies between two knots and not on one, except at the ends.
      ASSERT_EQ(spline.coefficient(k, 0), spline.y[k]) << "piece " << k;
      for (int order = 0; order <= 1 && k > 0; ++order) {
        ASSERT_NEAR(spline.at(k - 1, knots[k], order), spline.at(k, knots[k], order), tolerance)
            << "knot " << k << ", derivative " << order;
      }
    }
  });
}

// One knot inside each cell and the two ends make one knot more than there are points, and so one
// piece for each point.
Numbers knots_at(const Numbers& x, auto fraction_of_cell) {
  Numbers knots = {x.front()};
  for (size_t j = 1; j < x.size(); ++j) {
    knots.push_back(std::lerp(x[j - 1], x[j], fraction_of_cell(j)));
  }
  knots.push_back(x.back());
  return knots;
}

TEST(QuadraticOnKnots, PiecesJoinSmoothlyAtMidpointsOrGivenKnots) {
  for_each_problem(kQuadraticOnKnots, kGivenEnds, [](Problem& problem) {
    expect_joined_at(problem, knots_at(problem.x, [](size_t) { return 0.5; }));
    // The fractions run through 0.5, 0.75 and 0.25, so the knots stay strictly inside their cells
    // but off the midpoints. The call before this one describes no knots and gets the midpoints.
    problem.ic = knots_at(problem.x, [](size_t j) { return (1 + j % 3) / 4.0; });
    expect_joined_at(problem, problem.ic);
  });
}

TEST(QuadraticOnKnots, PiecesJoinSmoothlyAtEvenlySpacedKnots) {
  for (const bool uniform : {false, true}) {
    Problem problem = random_problem(kQuadraticOnKnots, 6, 2, kSecondAndFirst, uniform);
    problem.x = {0, 1, 2, 3, 4, 5};
    problem.construction.ictype = kEvenKnots;
    // Only the first and the last inner knot are given. Six points need five inner knots, so the
    // step is 4.5 / 4 = 1.125.
    problem.ic = {0.25, 4.75};
    expect_joined_at(problem, {0, 0.25, 1.375, 2.5, 3.625, 4.75, 5});
  }
}

TEST(QuadraticOnKnots, RefusesKnotsThatDoNotFit) {
  constexpr bool kGeneral = false, kUniform = true, kFloat = true, kFit = true, kMisfit = false;
  const Numbers unit = {0, 1, 2, 3}, wide = {0, 3e4, 6e4, 1e5};
  // Four points take five knots: the first and the last on the ends, and each of the others
  // strictly inside its cell. So 1 in place of 1.5 is refused, since it lies on a point, and so is
  // 3 in place of 2.5. On a general partition the ends must match exactly, and even 0x1p-60 is too
  // far off.
  const struct {
    bool fit, uniform;
    Numbers x, knots;
    bool is_float = false;
  } cases[] = {
      {kFit, kGeneral, unit, {0, 0.5, 1.5, 2.5, 3}},
      {kMisfit, kGeneral, unit, {0x1p-60, 0.5, 1.5, 2.5, 3}},
      {kMisfit, kGeneral, unit, {0, 0.5, 1.5, 2.5, NAN}},
      {kMisfit, kGeneral, unit, {0, 0.5, 1, 2.5, 3}},
      {kMisfit, kGeneral, unit, {0, 0.5, 1.5, 3, 3}},
      {kMisfit, kGeneral, unit, {0, 0.5, NAN, 2.5, 3}},
      // The ends of a uniform partition have a tolerance.
      {kFit, kUniform, unit, {0x1p-40, 0.5, 1.5, 2.5, 3 - 0x1p-40}},
      {kMisfit, kUniform, unit, {0x1p-39, 0.5, 1.5, 2.5, 3}},
      {kMisfit, kUniform, unit, {0, 0.5, 1.5, 2.5, 3 + 0x1p-39}},
      {kFit, kUniform, unit, {0x1p-12, 0.5, 1.5, 2.5, 3}, kFloat},
      {kMisfit, kUniform, unit, {0x1p-11, 0.5, 1.5, 2.5, 3}, kFloat},
      {kMisfit, kUniform, unit, {NAN, 0.5, 1.5, 2.5, 3}},
      {kFit, kUniform, wide, {0, 2e4, 5e4, 8e4, 1e5}},
      {kFit, kUniform, wide, {0, 2e4, 5e4, 8e4, 1e5}, kFloat},
      // Evenly spaced runs.
      {kFit, kGeneral, unit, {0.5, 2.5}},
      {kMisfit, kGeneral, unit, {0, 2.5}},
      {kMisfit, kUniform, unit, {0.5, 3}},
      {kMisfit, kGeneral, unit, {0.5, 1.9}},
      {kMisfit, kGeneral, unit, {0.5, NAN}},
  };
  for (const auto& [fit, uniform, x, knots, is_float] : cases) {
    Problem problem = {kQuadraticOnKnots, x,       {{1, 2, 0, 1}}, kFirstAndFirst, {0, 0}, knots,
                       uniform,           is_float};
    // Two numbers are read as an evenly spaced run. From 0.5 to 2.5 it is 0.5, 1.5, 2.5, one knot
    // in each cell; from 0.5 to 1.9 it is 0.5, 1.2, 1.9, and the last one misses the cell from 2
    // to 3.
    if (knots.size() == 2) problem.construction.ictype = kEvenKnots;
    const Outcome outcome = build(problem);
    EXPECT_EQ(outcome.status, fit ? FIT_OK : FIT_BAD_IC_VALUES) << testing::PrintToString(knots);
    // The first value is 1, so the first coefficient shows whether anything was written.
    EXPECT_EQ(outcome.rows[0][0], fit ? 1 : kUnwritten);
  }
}

TEST(QuadraticOnKnots, ReportsASingularSystem) {
  // A partition that doubles back makes the second pivot zero.
  const Problem problem = {kQuadraticOnKnots, {0, -8, 1}, {{0, 1, 2}}, kSecondAndSecond, {0, 0}};
  EXPECT_EQ(build(problem).status, FIT_SOLVER_FAILED);
}

}  // namespace
}  // namespace zeb::test
