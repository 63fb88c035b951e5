// Prints a digest of the coefficients of every kind of spline, with each of its ends, in both
// precisions and on both partitions, on the core's threading table: enough points and functions
// that the constructions that use threads share them out.
#include <gtest/gtest.h>

#include "digest/digest.h"
#include "fit/construct/splines.h"

namespace zeb::test {
namespace {

TEST(Digest, Splines) {
  const struct {
    const Construction& construction;
    std::vector<i64> ends;
  } kinds[] = {{kQuadratic, {FIT_BC_MIDPOINT_VALUE}},
               {kQuadraticOnKnots, kGivenEnds},
               {kDefaultCubic, kCubicEnds},
               {kNatural, kCubicEnds},
               {kHermite, kCubicEnds},
               {kBessel, kCubicEnds},
               {kHyman, kCubicEnds},
               {kAkima, kCubicEnds}};
  for (const auto& [construction, ends] : kinds) {
    for (const i64 bctype : ends) {
      for (const bool uniform : {false, true}) {
        for (const bool is_float : {false, true}) {
          Problem problem = random_problem(construction, 2066, 5, bctype, uniform);
          problem.is_float = is_float;
          problem.table = zeb_core_threading_table();
          const Outcome outcome = build(problem);
          EXPECT_EQ(outcome.status, FIT_OK) << problem.description();
          Digest digest;
          digest.add(outcome.status);
          for (const Numbers& row : outcome.rows) digest.add_all(row);
          digest.print((is_float ? "s" : "d") + std::string(construction.name) + "-" +
                       std::to_string(construction.type) + "-" + std::to_string(bctype) +
                       (uniform ? "-uniform" : ""));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
