// Splines against polynomials that they should reproduce, and against GSL.
#include <gsl/gsl_spline.h>
#include <gtest/gtest.h>

#include <memory>

#include "fit/construct/splines.h"

namespace zeb::test {
namespace {

TEST(Splines, ReproducePolynomials) {
  // Degree 3 needs ends that a cubic can meet: values taken from the polynomial itself, or
  // not-a-knot, where the two outer pieces on each side are one cubic anyway.
  std::vector<i64> exact_for_cubics = kGivenEnds;
  exact_for_cubics.push_back(FIT_BC_NOT_A_KNOT);
  // The degree is the highest that each construction keeps. Bessel derivatives come from
  // parabolas, so 2; Hyman's limits can change those derivatives, so only straight lines are left.
  const struct {
    Construction construction;
    std::vector<i64> bctypes;
    int degree;
  } cases[] = {{kQuadratic, {FIT_BC_MIDPOINT_VALUE}, 2},
               {kQuadraticOnKnots, kGivenEnds, 2},
               {kDefaultCubic, exact_for_cubics, 3},
               {kNatural, exact_for_cubics, 3},
               {kHermite, exact_for_cubics, 3},
               {kBessel, exact_for_cubics, 2},
               {kHyman, exact_for_cubics, 1},
               {kAkima, {FIT_BC_NONE, FIT_BC_NOT_A_KNOT, FIT_BC_FREE_ENDS}, 1}};
  for (const auto& [construction, bctypes, degree] : cases) {
    for_each_problem(construction, bctypes, [degree = degree](const Problem& problem) {
      // Under not-a-knot ends nothing but the points describes the polynomial, so it takes more
      // points than its degree: three points do not settle a cubic.
      const bool determined = problem.nx() > degree || problem.bctype != FIT_BC_NOT_A_KNOT;
      if (determined && problem.nx() < 20) expect_reproduces(problem, degree);
    });
  }
}

TEST(Splines, AgreeWithGsl) {
  const struct {
    Construction construction;
    i64 bctype;
    const gsl_interp_type* theirs;
  } cases[] = {{kNatural, FIT_BC_FREE_ENDS, gsl_interp_cspline},
               {kNatural, FIT_BC_PERIODIC, gsl_interp_cspline_periodic},
               {kAkima, FIT_BC_NONE, gsl_interp_akima}};
  for (const auto& [construction, bctype, theirs] : cases) {
    // Five points are the fewest that GSL takes for Akima splines; 700 are beyond the 512 values
    // from which the chunked path is used.
    for (const i64 nx : {5, 700}) {
      const Problem problem = random_problem(construction, nx, 1, bctype);
      // The deleter frees the spline even when a failed ASSERT leaves the test early.
      const std::unique_ptr<gsl_spline, decltype(&gsl_spline_free)> reference(
          gsl_spline_alloc(theirs, nx), gsl_spline_free);
      gsl_spline_init(reference.get(), problem.x.data(), problem.y[0].data(), nx);
      for_each_spline(problem, [&](const Spline& spline) {
        for (i64 i = 0; i < spline.pieces(); ++i) {
          // GSL looks up the cell of the site by itself, while `at` is told to use piece i. The
          // two agree only if the site lies in cell i, so every cell has to be wider than 0.3.
          const double site = problem.x[i] + 0.3;
          ASSERT_NEAR(spline.at(i, site), gsl_spline_eval(reference.get(), site, nullptr), 1e-13)
              << "piece " << i;
        }
      });
    }
  }
}

}  // namespace
}  // namespace zeb::test
