// The given mean's cross-products, formed from the deviations that its kernels write for BLAS, on
// data whose every sum is exact: they are the exact sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr i64 kVariableCounts[] = {1, 2, 3, 4, 5, 7, 8, 16};

template <class T>
class GivenMeanProducts : public testing::Test {};
TYPED_TEST_SUITE(GivenMeanProducts, Reals);

// Small integers and integer weights, each observation beside its mirror image in the given mean,
// in a shuffled order: every deviation, product and sum is exact whatever the order of the sums,
// the deviations from the mean sum to 0, and the cross-products are the exact sums. Zero weights
// lead, so that their deviations are written apart from the rest.
TYPED_TEST(GivenMeanProducts, ProductsOfExactDeviationsAreExact) {
  using T = TypeParam;
  constexpr i64 kPairs = 1500;
  for (const i64 p : kVariableCounts) {
    for (const bool weighted : {false, true}) {
      std::mt19937 engine{u32(p)};
      std::uniform_int_distribution<int> deviation(-8, 8), count(0, 3);
      std::vector<std::vector<int>> rows;
      std::vector<int> counts;
      for (i64 pair = 0; pair < kPairs; ++pair) {
        std::vector<int> row(p);
        for (int& d : row) d = deviation(engine);
        rows.push_back(row);
        for (int& d : row) d = -d;
        rows.push_back(row);
        const int c = pair < 3 ? 0 : count(engine);
        counts.insert(counts.end(), {c, c});
      }
      std::vector<i64> order(rows.size());
      for (i64 i = 0; i < i64(order.size()); ++i) order[i] = i;
      std::shuffle(order.begin() + 6, order.end(), engine);

      const std::vector<T> mean = [&] {
        std::vector<T> g(p);
        for (i64 j = 0; j < p; ++j) g[j] = T(j % 5 - 2);
        return g;
      }();
      Sample<T> sample = {p, i64(rows.size()), {}, {}};
      std::vector<double> exact(p * p, 0);
      for (const i64 i : order) {
        const double w = weighted ? counts[i] : 1;
        for (i64 j = 0; j < p; ++j) sample.cells.push_back(mean[j] + T(rows[i][j]));
        if (weighted) sample.weights.push_back(T(w));
        for (i64 j = 0; j < p; ++j) {
          for (i64 k = 0; k < p; ++k) exact[j * p + k] += w * rows[i][j] * rows[i][k];
        }
      }
      for (const i64 layout : kLayouts) {
        Task<T> task(sample, layout);
        task.set_reals(QLX_SS_ID_MEAN, mean);
        task.add_result(QLX_SS_ID_CP, p * p);
        task.set_integers(QLX_SS_ID_CP_STORAGE, {QLX_SS_MATRIX_FULL});
        ASSERT_EQ(task.compute(kBasic, QLX_SS_CP, QLX_SS_METHOD_GIVEN_MEAN), QLX_SS_OK);
        for (i64 jk = 0; jk < p * p; ++jk) {
          EXPECT_EQ(task[QLX_SS_ID_CP][jk], T(exact[jk]))
              << "p = " << p << (weighted ? ", weighted" : "") << ", layout " << layout << ", cell "
              << jk;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
