// The one-site short cut of interpolation beside a call of many sites, on built splines: the two
// round the derivatives of a cubic apart, and fitting.md says by how much, as this search finds it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fit/construct/splines.h"
#include "fit/fixture.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

// How far apart two results lie, in units in the last place of the sum of the magnitudes of the
// terms that each adds up, which bounds their rounding errors where the terms cancel.
template <class T>
double ulps_apart(T a, T b, double terms) {
  const T sum = terms;
  return std::abs(double(a) - double(b)) / double(std::nextafter(sum, T(INFINITY)) - sum);
}

struct Apart {
  double first = 0, second = 0;
  i64 splines = 0, sites = 0;
};

// Interpolates the first function of the problem's spline at every site, once in one call and then
// one site at a time, and notes how far the derivatives of orders 1 and 2 lie apart.
template <class T>
void compare(const Problem& problem, i64 xhint, i64 nsite, std::mt19937& random, Apart& apart) {
  const Outcome built = build(problem);
  ASSERT_EQ(built.status, FIT_OK) << problem.description();
  std::vector<T> x(problem.x.begin(), problem.x.end()),
      row(built.rows[0].begin(), built.rows[0].end());
  if (xhint == FIT_UNIFORM) x = {x.front(), x.back()};
  const OwnedTask<T> task(problem.nx(), x.data(), xhint, 1, x.data());
  task.describe(4, FIT_TYPE_NATURAL, row.data());

  std::uniform_real_distribution<T> across(problem.x.front() - 0.5, problem.x.back() + 0.5);
  std::vector<T> sites(nsite);
  for (T& site : sites) site = across(random);
  const std::vector<i32> dorder = {0, 1, 1};
  std::vector<i32> cells(nsite);
  const auto interpolate = [&](i64 type, i64 n, const T* site, T* r) {
    return FIT(DFInterpolate1D)(task, type, 0, n, site, FIT_NO_HINT, dorder.size(), dorder.data(),
                                nullptr, r, FIT_NO_HINT, cells.data(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, threads(1));
  };
  std::vector<T> batch(2 * nsite);
  ASSERT_EQ(interpolate(FIT_VALUES | FIT_RETURN_CELLS, nsite, sites.data(), batch.data()), FIT_OK);
  for (i64 k = 0; k < nsite; ++k) {
    T one[2];
    ASSERT_EQ(interpolate(FIT_VALUES, 1, &sites[k], one), FIT_OK);
    const i64 piece = std::clamp<i64>(cells[k] - 1, 0, problem.nx() - 2);
    const T* c = &row[4 * piece];
    const double t = std::abs(sites[k] - problem.x[piece]);
    const double first = std::abs(c[1]) + 2 * std::abs(c[2]) * t + 3 * std::abs(c[3]) * t * t;
    const double second = 2 * std::abs(c[2]) + 6 * std::abs(c[3]) * t;
    apart.first = std::max(apart.first, ulps_apart(one[0], batch[2 * k], first));
    apart.second = std::max(apart.second, ulps_apart(one[1], batch[2 * k + 1], second));
  }
  ++apart.splines;
  apart.sites = nsite;
}

TEST(SingleSite, TheShortCutLiesFromABatchAsThePageSays) {
  const std::vector<double> stated = stated_on_page(
      "docs/fitting.md",
      "Over {} splines of every cubic kind, end and partition, at {} sites each, the short cut's "
      "first derivative lay up to {} ulps from a batch's, and its second up to {} ulps, counted in "
      "units of the last place of the sum of the magnitudes of the terms");
  ASSERT_EQ(stated.size(), 4u);
  const i64 nsite = stated[1];
  Apart apart;
  std::mt19937 random(2027);
  for (const Construction& kind : {kDefaultCubic, kNatural, kHermite, kBessel, kHyman, kAkima}) {
    for (const i64 bctype : kCubicEnds) {
      for (const i64 xhint : {FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM}) {
        for (const bool is_float : {false, true}) {
          Problem problem = random_problem(kind, 40, 1, bctype, xhint == FIT_UNIFORM);
          problem.is_float = is_float;
          if (is_float) {
            compare<float>(problem, xhint, nsite, random, apart);
          } else {
            compare<double>(problem, xhint, nsite, random, apart);
          }
        }
      }
    }
  }
  EXPECT_EQ(apart.splines, stated[0]) << "splines searched";
  // The figures are the largest that the search finds, rounded up to whole ulps.
  EXPECT_EQ(std::ceil(apart.first), stated[2]) << apart.first;
  EXPECT_EQ(std::ceil(apart.second), stated[3]) << apart.second;
}

}  // namespace
}  // namespace zeb::test
