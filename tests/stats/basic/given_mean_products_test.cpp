// The given mean's cross-products, formed from the deviations that its kernels write for BLAS, on
// data whose every sum is exact: they are the exact sums; about a given mean among the data, the
// same with the pair as without. And in calls that go on, the products that the task keeps serve
// only while the carrying matrix holds what the last call left there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// A given mean that lies among the data, in the middle half of each variable's values, is the
// origin of the deviations that a task with the pair keeps, as it is of those of a task without it:
// one call gives the same products either way, bit for bit, weighted or not, near 0 and far from
// it.
TYPED_TEST(GivenMeanProducts, AGivenMeanAmongTheDataGivesTheProductsOfATaskWithoutThePair) {
  using T = TypeParam;
  constexpr i64 kCount = 2000;
  for (const i64 p : kVariableCounts) {
    for (const double offset : {0.0, 1e4}) {
      for (const bool weighted : {false, true}) {
        std::mt19937 engine{u32(p)};
        std::normal_distribution<double> value(0, 1);
        std::uniform_real_distribution<double> weight(0, 2);
        Sample<T> sample = {p, kCount, {}, {}};
        std::vector<double> sums(p, 0);
        for (i64 i = 0; i < kCount; ++i) {
          for (i64 j = 0; j < p; ++j) {
            sample.cells.push_back(T(offset + (j + 1) * value(engine)));
            sums[j] += double(sample.cells.back());
          }
          if (weighted) sample.weights.push_back(T(weight(engine)));
        }
        std::vector<T> mean(p);
        for (i64 j = 0; j < p; ++j) mean[j] = T(sums[j] / kCount);
        for (const i64 layout : kLayouts) {
          SCOPED_TRACE(testing::Message()
                       << "p = " << p << ", about " << offset << (weighted ? ", weighted" : "")
                       << ", layout " << layout);
          const auto covariance = [&](bool with_pair) {
            Task<T> task(sample, layout);
            task.set_reals(QLX_SS_ID_MEAN, mean);
            if (with_pair) task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
            task.add_result(QLX_SS_ID_COV, p * p);
            task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
            EXPECT_EQ(task.compute(kBasic, QLX_SS_COV, QLX_SS_METHOD_GIVEN_MEAN), QLX_SS_OK);
            return task[QLX_SS_ID_COV];
          };
          const std::vector<T> with_pair = covariance(true), without = covariance(false);
          for (i64 jk = 0; jk < p * p; ++jk) EXPECT_EQ(with_pair[jk], without[jk]) << "cell " << jk;
        }
      }
    }
  }
}

// A task that goes on keeps the products about the data's mean beside the covariance that it wrote,
// which holds them only to its own rounding, far from 0 about a mean of 0. A caller who changes any
// one bit of the covariance between the calls, in any byte of the first cell, a middle one or the
// last, has the second call go on from the matrix as it stands: its results are those of a task
// that is handed that matrix and the pair, and keeps nothing.
TYPED_TEST(GivenMeanProducts, ACovarianceChangedBetweenCallsIsTakenAsTheCallerLeftIt) {
  using T = TypeParam;
  constexpr i64 p = 3, n = 200;
  constexpr SSEstimateMask kWanted = QLX_SS_CENTRAL2 | QLX_SS_COV;
  Sample<T> sample = Sample<T>::random(p, 2 * n);
  for (T& value : sample.cells) value += 1000;
  const Sample<T> first = sample.part(0, n), second = sample.part(n, 2 * n);
  const auto ask = [](Task<T>& task) {
    task.set_reals(QLX_SS_ID_MEAN, std::vector<T>(p, 0));
    task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
    task.add_result(QLX_SS_ID_RAW2, p);
    task.add_result(QLX_SS_ID_CENTRAL2, p);
    task.add_result(QLX_SS_ID_COV, p * p);
    task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  };
  // The second call's results, on a task that went on from the first with one bit of its
  // covariance flipped, or with none; and on a task handed the first's buffers, so changed.
  const auto went_on = [&](i64 cell, i64 byte, bool flipped) {
    Task<T> task(first, kByObservation);
    ask(task);
    EXPECT_EQ(task.compute(kBasic, kWanted, QLX_SS_METHOD_GIVEN_MEAN), QLX_SS_OK);
    auto* bytes = reinterpret_cast<unsigned char*>(task[QLX_SS_ID_COV].data() + cell);
    if (flipped) bytes[byte] ^= 1;
    const std::vector<std::vector<T>> left = {task[QLX_SS_ID_RAW2], task[QLX_SS_ID_CENTRAL2],
                                              task[QLX_SS_ID_COV], task[QLX_SS_ID_ACCUM_WEIGHTS]};
    task.set_data(second, kByObservation);
    EXPECT_EQ(task.compute(kBasic, kWanted, QLX_SS_METHOD_GIVEN_MEAN), QLX_SS_OK);

    Task<T> handed(second, kByObservation);
    ask(handed);
    handed.set_reals(QLX_SS_ID_RAW2, left[0]);
    handed.set_reals(QLX_SS_ID_CENTRAL2, left[1]);
    handed.set_reals(QLX_SS_ID_COV, left[2]);
    handed.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, left[3]);
    EXPECT_EQ(handed.compute(kBasic, kWanted, QLX_SS_METHOD_GIVEN_MEAN), QLX_SS_OK);
    return std::pair{task[QLX_SS_ID_COV], handed[QLX_SS_ID_COV]};
  };
  const auto same_bits = [](const std::vector<T>& a, const std::vector<T>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
  };

  const auto [kept, from_matrix] = went_on(0, 0, false);
  ASSERT_FALSE(same_bits(kept, from_matrix)) << "the kept products give the matrix's bits";
  for (const i64 cell : {i64{0}, p * p / 2, p * p - 1}) {
    for (i64 byte = 0; byte < i64{sizeof(T)}; ++byte) {
      const auto [went, handed] = went_on(cell, byte, true);
      EXPECT_TRUE(same_bits(went, handed)) << "cell " << cell << ", byte " << byte;
    }
  }
}

}  // namespace
}  // namespace zeb::test
