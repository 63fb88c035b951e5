// Hermite, Bessel, Hyman and Akima splines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fit/construct/splines.h"
#include "support/threads.h"

namespace zeb::test {
namespace {

// Cell -1 is the last one, as under periodic ends.
i64 wrap(const Spline& spline, i64 cell) { return (cell + spline.pieces()) % spline.pieces(); }

// The derivative at point k of the parabola through it and its two neighbours: the slope on the
// left, moved towards the one on the right by the share of the left cell in both widths. For x
// squared at 0, 1 and 4 the slopes are 1 and 5, and 1 + 4 * 1 / 4 gives 2. At point 0 the left
// cell is the last one.
double parabola_derivative(const Spline& spline, i64 k) {
  const Numbers& x = spline.problem.x;
  const i64 left = wrap(spline, k - 1);
  const double h0 = x[left + 1] - x[left], h1 = x[k + 1] - x[k];
  return spline.slope(left) + (spline.slope(k) - spline.slope(left)) * h0 / (h0 + h1);
}

// A small sum of bends magnifies rounding errors, so it widens the tolerance.
void expect_akima_derivative(const Spline& spline, i64 k, double found) {
  const auto m = [&](i64 cell) { return spline.slope(wrap(spline, cell)); };
  const auto bend = [&](i64 point) {
    // Slopes continued past an end in equal steps repeat the nearest inner bend, so for inner
    // points the clamp stands in for cells that do not exist. Point 0 is judged only under
    // periodic ends, where the cells wrap round instead.
    if (k > 0) point = std::clamp<i64>(point, 1, spline.pieces() - 1);
    return std::abs(m(point) - m(point - 1));
  };
  const double sum = bend(k - 1) + bend(k + 1);
  // The slope on the right is weighted by the bend on the left, and the other way round, so the
  // derivative leans to the side that bends less. With no bend on either side both weights would
  // be 0 / 0, and the plain mean is taken.
  const double expected = m(k - 1) + (m(k) - m(k - 1)) * (sum == 0 ? 0.5 : bend(k - 1) / sum);
  ASSERT_NEAR(found, expected, 64 * spline.problem.epsilon() * (1 + (sum == 0 ? 0 : 1 / sum)))
      << "point " << k;
}

// `expect_derivative(spline, k, found)` judges the inner points, and point 0 under periodic ends.
void expect_local_cubic(const Construction& construction, auto expect_derivative) {
  for_each_problem(construction, kCubicEnds, [&](const Problem& problem) {
    for_each_spline(problem, [&](const Spline& spline) {
      const i64 last = spline.pieces() - 1;
      expect_interpolates(spline, 1);
      expect_given_ends(spline);
      // A failed ASSERT inside `expect_derivative` returns only from that function, so the loop
      // has to look for the failure itself to avoid reporting every later point.
      for (i64 k = 1; k <= last && !testing::Test::HasFailure(); ++k) {
        expect_derivative(spline, k, spline.coefficient(k, 1));
      }
      if (problem.bctype == FIT_BC_PERIODIC) {
        expect_derivative(spline, 0, spline.coefficient(0, 1));
        EXPECT_NEAR(spline.at(last, problem.x.back(), 1), spline.coefficient(0, 1),
                    spline.tolerance());
      } else if (problem.bctype == FIT_BC_NOT_A_KNOT) {
        // Evaluated outside its own cell: the first piece, carried on through the second cell,
        // must also meet the third point, and likewise from the other end.
        EXPECT_NEAR(spline.at(0, problem.x[2]), spline.y[2], spline.tolerance());
        EXPECT_NEAR(spline.at(last, problem.x[last - 1]), spline.y[last - 1], spline.tolerance());
      }
    });
  });
}

TEST(Hermite, TakesTheGivenDerivatives) {
  expect_local_cubic(kHermite, [](const Spline& spline, i64 k, double found) {
    // Internal values start at point 1, hence the shift by one. Point 0 takes the single end value
    // of the periodic condition.
    ASSERT_EQ(found, k == 0 ? spline.problem.bc[0] : spline.problem.ic[k - 1]) << "point " << k;
  });
}

TEST(Bessel, TakesTheDerivativesOfParabolas) {
  expect_local_cubic(kBessel, [](const Spline& spline, i64 k, double found) {
    ASSERT_NEAR(found, parabola_derivative(spline, k), 16 * spline.problem.epsilon()) << k;
  });
}

TEST(Hyman, LimitsTheInnerDerivativesOfParabolas) {
  expect_local_cubic(kHyman, [](const Spline& spline, i64 k, double found) {
    double expected = parabola_derivative(spline, k);
    // Each inner derivative is held between 0 and three times the slope of both neighbouring
    // cells. In equal cells with the slopes 0.5 and 9.5 the parabola gives 5, which is cut to 1.5;
    // slopes of opposite sign leave only 0. Point 0 under periodic ends is not limited.
    for (i64 cell = k - 1; k > 0 && cell <= k; ++cell) {
      const double limit = 3 * spline.slope(cell);
      expected = std::clamp(expected, std::min(limit, 0.0), std::max(limit, 0.0));
    }
    ASSERT_NEAR(found, expected, 16 * spline.problem.epsilon()) << "point " << k;
  });
}

TEST(Akima, WeightsTheSlopesByTheBendsBeyond) {
  expect_local_cubic(kAkima, expect_akima_derivative);
}

TEST(Hyman, InnerPiecesAndFreeEndsAreMonotone) {
  for (const i64 bctype : {FIT_BC_FREE_ENDS, FIT_BC_NOT_A_KNOT}) {
    const Problem problem = random_problem(kHyman, 300, 2, bctype);
    for_each_spline(problem, [&](const Spline& spline) {
      // Under not-a-knot ends the first and the last piece are left out, since nothing limits the
      // derivatives at the outer points.
      const i64 skipped = bctype != FIT_BC_FREE_ENDS;
      for (i64 i = skipped; i < spline.pieces() - skipped; ++i) {
        // Steps of 1/8 add up without rounding, so the last sample is exactly the right end of the
        // cell.
        for (double t = 0; t <= 1; t += 0.125) {
          const double derivative = spline.at(i, std::lerp(problem.x[i], problem.x[i + 1], t), 1);
          ASSERT_GE(derivative * spline.slope(i), -1e-13) << "piece " << i;
        }
      }
    });
  }
}

TEST(LocalCubic, WorkedExamples) {
  // The derivatives are 2, 0 and 2, the one end value serving both ends. In the second cell the
  // slope is -1, so c2 = 3 * -1 - 2 * 0 - 2 = -5 and c3 = 0 + 2 + 2 = 4.
  expect_coefficients({kHermite, {0, 1, 2}, {{0, 1, 0}}, FIT_BC_PERIODIC, {2}, {0}},
                      {0, 2, -1, 0, 1, 0, -5, 4});
  expect_coefficients({kHyman, {0, 0.5, 1, 1.5}, {{0, 1, 3, 4}}, FIT_BC_FREE_ENDS, {}, {}, true},
                      {0, 1.5, 0, 2, 1, 3, 6, -8, 3, 3, -3, 2});
  // The end pieces dip: their condition comes before monotonicity.
  expect_coefficients({kHyman, {0, 1, 2, 3}, {{0, 0.5, 10, 10.5}}, FIT_BC_NOT_A_KNOT},
                      {0, 3, -6, 3.5, 0.5, 1.5, 24, -16, 10, 1.5, -4.5, 3.5});
  // The slopes are 0, 1, 0, 0. At point 1 both bends are 1, which gives 0.5; at point 2 only the
  // left one is left, which gives 0.
  expect_coefficients({kAkima, {0, 1, 2, 3, 4}, {{0, 0, 1, 1, 1}}},
                      {0, -0.25, 0, 0.25, 0, 0.5, 2, -1.5, 1, 0, 0, 0, 1, 0, 0, 0});
  // Without a condition the end slopes are extrapolated as if the cells were equal.
  expect_coefficients({kAkima, {0, 1, 3, 4, 5}, {{0, 1, 7, 10, 13}}, FIT_BC_NONE},
                      {0, 0, 0, 1, 1, 3, 0, 0, 7, 3, 0, 0, 10, 3, 0, 0});
}

// Copies of one function on the points 0, 1, ..., just too few or just enough for the chunked path.
Problem repeated(const Construction& construction, const Numbers& y, bool chunked) {
  Problem problem = {construction, {}, {}};
  for (size_t i = 0; i < y.size(); ++i) problem.x.push_back(i);
  // Ten points give 51 copies, or 510 values, and with `chunked` 52 copies, or 520: the two sides
  // of 512.
  problem.y.assign(511 / y.size() + chunked, y);
  return problem;
}

TEST(LocalCubic, WholeChunksSumInTheirOwnOrder) {
  // In a cell from 0 to `big` with the derivatives 1 and 2 big, only a chunk keeps the 1 in c3.
  const auto keeps_the_one = [](bool is_float, i64 cell, bool chunked) {
    // 1 + 2 big is a tie in this precision and rounds back to 2 big. So c3, the sum of both
    // derivatives less twice the slope, comes out as 1 only if the large terms cancel before the 1
    // is added.
    const double big = is_float ? 0x1p23 : 0x1p52;
    Numbers y(10);
    y[cell + 1] = big;
    Problem problem = repeated(kHermite, y, chunked);
    problem.is_float = is_float;
    problem.ic.resize(8);
    problem.ic[cell - 1] = 1;
    problem.ic[cell] = 2 * big;
    return build(problem).rows.back()[4 * cell + 3] == 1;
  };
  // Cells 0 and 8 are left out because each touches an end, whose derivative is not among the
  // internal values.
  for (i64 cell = 1; cell <= 7; ++cell) {
    // The chunks reach less far in floats: cells 5 and 6 keep the 1 in doubles only, and cell 7 in
    // neither.
    EXPECT_EQ(keeps_the_one(false, cell, true), cell <= 6) << cell;
    EXPECT_EQ(keeps_the_one(true, cell, true), cell <= 4) << cell;
    EXPECT_FALSE(keeps_the_one(false, cell, false) || keeps_the_one(true, cell, false)) << cell;
  }

  // Likewise for c2. One point fewer leaves no whole chunk of eight.
  Numbers y = {-4, -3, -1, 0, 0x1p-60, 1, 2, 3, 4, 5, 6};
  // The slope is 1 and the derivatives are 1.5 and 0x3p-60, the second one limited by the tiny
  // slope after it. So c2 = 3 - 3 - 0x3p-60, unless the tiny term is taken from a 3 first and lost
  // in rounding.
  EXPECT_EQ(build(repeated(kHyman, y, true)).rows[0][4 * 2 + 2], 0);
  EXPECT_EQ(build(repeated(kHyman, y, false)).rows[0][4 * 2 + 2], -0x3p-60);
  // Ten points still make 520 values, so it is the length of each function, not the total, that
  // changes the result.
  y.pop_back();
  EXPECT_EQ(build(repeated(kHyman, y, true)).rows[0][4 * 2 + 2], -0x3p-60);
}

TEST(Akima, TakesThePlainMeanBelowItsThreshold) {
  // The slopes around point 5 are -bend, 0, 1, 1: weighted they give 1, their mean is 1/2.
  const auto derivative = [](double bend, bool is_float, bool chunked) {
    Problem problem = repeated(kAkima, {0, 0, 0, bend, 0, 0, 1, 2, 3, 4, 5, 6, 7}, chunked);
    problem.is_float = is_float;
    return build(problem).rows[0][4 * 5 + 1];
  };
  for (const bool chunked : {false, true}) {
    EXPECT_EQ(derivative(std::nextafter(1e-10, 0), false, chunked), 0.5);
    // A sum of exactly the threshold separates the two paths in doubles; in floats, below, both
    // take the mean there.
    EXPECT_EQ(derivative(1e-10, false, chunked), chunked ? 0.5 : 1);
    EXPECT_EQ(derivative(std::nextafter(1e-10, 1), false, chunked), 1);
    EXPECT_EQ(derivative(1e-6f, true, chunked), 0.5);
    EXPECT_EQ(derivative(std::nextafter(1e-6f, 1.0f), true, chunked), 1);
    // The NaN enters only through the bend. The mean of the two slopes next to the point, 0 and 1,
    // does not use it and stays a number.
    EXPECT_EQ(std::isnan(derivative(NAN, false, chunked)), !chunked);
  }
}

TEST(Hyman, PassesNaNOnAndLevelsAnUnderflowingProduct) {
  for (const bool chunked : {false, true}) {
    // Point 2 lies between two slopes of 0x1p-600, whose product is too small for a double and
    // becomes 0, so the derivative is 0 although both slopes rise. The NaN at point 6 spoils the
    // slopes on both sides of it and thus the derivatives at points 5 to 7.
    const Numbers y = {0, 0, 0x1p-600, 0x2p-600, 1, 2, NAN, 4, 5, 6, 7};
    const Numbers row = build(repeated(kHyman, y, chunked)).rows[0];
    EXPECT_EQ(row[4 * 2 + 1], 0);
    for (int k = 4; k <= 8; ++k) EXPECT_EQ(std::isnan(row[4 * k + 1]), k >= 5 && k <= 7) << k;
  }
}

// The caller's table is asked for a loop only from 512 values, of all functions together, on.
TEST(LocalCubic, ThreadsFrom512Values) {
  // Static, so that the lambda below can count without a capture.
  static int loops;
  ThreadingTable table = *threads(4);
  table.parallel_for = [](i64 count, i64 team, void* context, ThreadingBody body) {
    ++loops;
    threads(4)->parallel_for(count, team, context, body);
  };
  for (const Construction* construction : {&kHermite, &kBessel, &kHyman, &kAkima}) {
    // The products are 511, 512, 508 and 512, so neither the points nor the functions alone
    // decide.
    for (const auto& [nx, ny] : {std::pair{511, 1}, {512, 1}, {127, 4}, {128, 4}}) {
      Problem problem = random_problem(*construction, nx, ny, FIT_BC_FREE_ENDS);
      problem.table = &table;
      loops = 0;
      ASSERT_EQ(build(problem).status, FIT_OK);
      EXPECT_EQ(loops > 0, nx * ny >= 512) << problem.description();
    }
  }
}

TEST(LocalCubic, ResultsDoNotDependOnTheThreadCount) {
  // Five functions of these sizes are well above 512 values, so the work goes through the table's
  // loop; the rows must still agree number for number.
  for (const i64 nx : {2053, 2054, 4200}) {
    Problem problem = random_problem(kAkima, nx, 5, FIT_BC_NONE);
    for_each_spline(problem, [](const Spline& spline) { expect_interpolates(spline, 1); });
    const Outcome on_one_thread = build(problem);
    for (const int threads : {0, 16}) {
      problem.threads = threads;
      EXPECT_TRUE(build(problem).rows == on_one_thread.rows) << nx << ", " << threads;
    }
  }
}

}  // namespace
}  // namespace zeb::test
