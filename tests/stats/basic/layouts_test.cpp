// Data laid out by variable are read a register of each variable's row at a time and turned into
// observations; data laid out by observation are read an observation at a time. Each variable sees
// the same operations either way, so the two layouts give the same bits, statuses and pair,
// whatever the weights, the count of variables, the method and the chunks.
#include <bit>
#include <cstring>

#include "stats/fixture.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
// Every moment, and fewer: the kernels of each level differ in how many groups of variables they
// take side by side, and with the cross-products or without.
constexpr SSEstimateMask kAll = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_RAW3 | QLX_SS_RAW4 |
                                QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 | QLX_SS_CENTRAL4 | QLX_SS_COV;
constexpr SSEstimateMask kWanted[] = {kAll, QLX_SS_MEAN, QLX_SS_CENTRAL2,
                                      QLX_SS_RAW2 | QLX_SS_CENTRAL2, QLX_SS_COV};
constexpr int kVectors[] = {QLX_SS_ID_MEAN,     QLX_SS_ID_RAW2,     QLX_SS_ID_RAW3,
                            QLX_SS_ID_RAW4,     QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3,
                            QLX_SS_ID_CENTRAL4, QLX_SS_ID_COV,      QLX_SS_ID_ACCUM_WEIGHTS};

// Pieces of 1, 2, 3, 5, 7, 61 and 67 observations in turn, so that a register's worth of
// observations and a tile break off at every place.
std::vector<i64> uneven_cuts(i64 n) {
  constexpr i64 kSizes[] = {1, 2, 3, 5, 7, 61, 67};
  std::vector<i64> cuts;
  for (i64 at = 0, k = 0;;) {
    at += kSizes[k++ % std::size(kSizes)];
    if (at >= n) return cuts;
    cuts.push_back(at);
  }
}

struct Calls {
  SSEstimateMask estimates;
  u64 method;
  std::vector<i64> cuts;
  int threads;
};

// The statuses of each call, then every result buffer after the last.
template <class T>
std::vector<std::vector<T>> results(const Sample<T>& sample, i64 layout, const Calls& calls) {
  Task<T> task(sample, layout);
  for (const int id : kVectors) {
    const i64 size = id == QLX_SS_ID_COV             ? sample.p * sample.p
                     : id == QLX_SS_ID_ACCUM_WEIGHTS ? 2
                                                     : sample.p;
    task.add_result(id, size);
  }
  task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  if (calls.method == QLX_SS_METHOD_GIVEN_MEAN)
    task.set_reals(QLX_SS_ID_MEAN, std::vector<T>(sample.p, T(1.75)));
  std::vector<T> statuses;
  std::vector<i64> ends = calls.cuts;
  ends.push_back(sample.n);
  for (i64 first = 0; const i64 end : ends) {
    task.set_data(sample.part(std::exchange(first, end), end), layout);
    statuses.push_back(T(task.compute(kBasic, calls.estimates, calls.method, calls.threads)));
  }
  std::vector<std::vector<T>> all = {statuses};
  for (const int id : kVectors) all.push_back(task[id]);
  return all;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T>
class Layouts : public testing::Test {};
TYPED_TEST_SUITE(Layouts, Reals);

TYPED_TEST(Layouts, DataByVariableGiveTheBitsOfDataByObservation) {
  using T = TypeParam;
  constexpr i64 kCount = 203;
  std::vector<WeightFamily> families = weight_families<T>();
  families.insert(families.begin(), WeightFamily{"no weights", WeightKind::kOnes});
  for (const i64 p : {1, 2, 3, 4, 5, 8, 16}) {
    for (const WeightFamily& family : families) {
      Sample<T> sample = Sample<T>::random(p, kCount);
      if (family.name != std::string("no weights")) {
        std::mt19937 engine(p);
        sample.weights = weights_of<T>(family, kCount, engine);
      }
      for (const u64 method :
           {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_GIVEN_MEAN, QLX_SS_METHOD_RUNNING}) {
        for (const SSEstimateMask wanted : kWanted) {
          for (const Calls& calls :
               {Calls{wanted, method, {}, 1}, Calls{wanted, method, uneven_cuts(kCount), 1},
                Calls{wanted, method, {}, 3}}) {
            SCOPED_TRACE(testing::Message()
                         << p << " variables, " << family.name << " " << family.parameter
                         << ", method " << method << ", estimates " << wanted << ", "
                         << calls.cuts.size() + 1 << " calls on " << calls.threads << " threads");
            const auto by_variable = results(sample, kByVariable, calls);
            const auto by_observation = results(sample, kByObservation, calls);
            for (size_t k = 0; k < by_variable.size(); ++k) {
              EXPECT_TRUE(same_bits(by_variable[k], by_observation[k]))
                  << (k == 0 ? "statuses" : "buffer ") << (k == 0 ? 0 : kVectors[k - 1]);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
