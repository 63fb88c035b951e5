// Calls that go on, shared among threads: however the threads take the shares of each pass, in
// whatever order, on the core's own threads or on fresh ones, and whatever else runs at the same
// time, a stream gives the same statuses, pairs and results, bit for bit, as on the tests' plain
// threads. A pass's shares, and so its results, are fixed by its count of threads and its data
// alone. Every array has exactly its size, so that the sanitizers see any step outside it; many
// callers at once give the races that ThreadSanitizer looks for a chance to happen.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "stats/fixture.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr u64 kMethods[] = {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_RUNNING,
                            QLX_SS_METHOD_GIVEN_MEAN};

constexpr SSEstimateMask kMoments = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_RAW3 | QLX_SS_RAW4 |
                                    QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 | QLX_SS_CENTRAL4 |
                                    QLX_SS_KURTOSIS | QLX_SS_SKEWNESS | QLX_SS_VARIATION;
constexpr SSEstimateMask kSums = QLX_SS_SUM | QLX_SS_RAW2_SUM | QLX_SS_RAW3_SUM | QLX_SS_RAW4_SUM |
                                 QLX_SS_CENTRAL2_SUM | QLX_SS_CENTRAL3_SUM | QLX_SS_CENTRAL4_SUM;
constexpr SSEstimateMask kMatrices = QLX_SS_COV | QLX_SS_COR | QLX_SS_CP;
// Every moment with its sum, or the matrices beside the second moments, whose products each method
// forms its own way.
constexpr SSEstimateMask kAsked[] = {kMoments | kSums, QLX_SS_MEAN | QLX_SS_CENTRAL2 | kMatrices};

constexpr int kVectors[] = {QLX_SS_ID_MEAN,         QLX_SS_ID_RAW2,        QLX_SS_ID_RAW3,
                            QLX_SS_ID_RAW4,         QLX_SS_ID_CENTRAL2,    QLX_SS_ID_CENTRAL3,
                            QLX_SS_ID_CENTRAL4,     QLX_SS_ID_KURTOSIS,    QLX_SS_ID_SKEWNESS,
                            QLX_SS_ID_VARIATION,    QLX_SS_ID_SUM,         QLX_SS_ID_RAW2_SUM,
                            QLX_SS_ID_RAW3_SUM,     QLX_SS_ID_RAW4_SUM,    QLX_SS_ID_CENTRAL2_SUM,
                            QLX_SS_ID_CENTRAL3_SUM, QLX_SS_ID_CENTRAL4_SUM};
struct MatrixIds {
  int id, storage;
};
constexpr MatrixIds kMatrixIds[] = {{QLX_SS_ID_COV, QLX_SS_ID_COV_STORAGE},
                                    {QLX_SS_ID_COR, QLX_SS_ID_COR_STORAGE},
                                    {QLX_SS_ID_CP, QLX_SS_ID_CP_STORAGE}};

// The core's own table, its threads kept from call to call and shared out as they fall idle, with
// a count of the test's choosing.
std::atomic<int64_t> core_count = 1;

const ThreadingTable* core_threads(int count) {
  static const ThreadingTable table = [] {
    ThreadingTable own = *zeb_core_threading_table();
    own.max_threads = [] { return core_count.load(); };
    return own;
  }();
  core_count = count;
  return &table;
}

// Every thread's call made by the caller alone, the last first.
const ThreadingTable* each_thread_backwards(int count) {
  static const ThreadingTable table = [] {
    ThreadingTable own = *threads(1);
    own.for_each_thread = [](int64_t threads, void* context, ThreadingBody body) {
      for (int64_t thread = threads - 1; thread >= 0; --thread)
        body(thread, thread, threads, context);
    };
    return own;
  }();
  threads(count);
  return &table;
}

// A stream of calls that go on: the data, cut into chunks that each hold their observations as the
// layout lays them out, and their weights if any.
template <class T>
struct Stream {
  i64 p, layout;
  u64 method;
  SSEstimateMask asked;
  std::vector<Sample<T>> chunks;
  std::vector<std::vector<T>> laid_out;
  std::vector<T> given;
};

// What a stream leaves after each call: its status, its pair and every result, compared bit for
// bit, as NaNs are too.
template <class T>
struct Record {
  std::vector<QlxStatus> statuses;
  std::vector<std::vector<T>> results;

  bool operator==(const Record& other) const {
    const auto same = [](const std::vector<T>& a, const std::vector<T>& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
    };
    return statuses == other.statuses && std::ranges::equal(results, other.results, same);
  }
};

template <class T>
Record<T> run(const Stream<T>& s, const ThreadingTable* table) {
  Task<T> task(Sample<T>{s.p, 0, {}, {}}, s.layout);
  for (const int id : kVectors) task.add_result(id, s.p);
  for (const auto [id, storage] : kMatrixIds) {
    task.add_result(id, s.p * s.p);
    task.set_integers(storage, {QLX_SS_MATRIX_FULL});
  }
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
  Record<T> record;
  for (size_t c = 0; c < s.chunks.size(); ++c) {
    const Sample<T>& chunk = s.chunks[c];
    if (s.method == QLX_SS_METHOD_GIVEN_MEAN)
      std::ranges::copy(s.given, task[QLX_SS_ID_MEAN].begin());
    task.set_integers(QLX_SS_ID_COUNT, {chunk.n});
    EXPECT_EQ(edit(task.get(), QLX_SS_ID_DATA, s.laid_out[c].data()), QLX_SS_OK);
    task->weights = chunk.weights.empty() ? nullptr : chunk.weights.data();
    record.statuses.push_back(task.compute(kBasic, s.asked, s.method, table));
    record.results.push_back(task[QLX_SS_ID_ACCUM_WEIGHTS]);
    for (const int id : kVectors) record.results.push_back(task[id]);
    for (const MatrixIds ids : kMatrixIds) record.results.push_back(task[ids.id]);
  }
  return record;
}

// Normal values about 10^4, whose spread is far below their size, with weights of `family`, or
// none, in chunks ending at `ends`.
template <class T>
Stream<T> stream_of(i64 p, i64 layout, u64 method, SSEstimateMask asked, const WeightFamily* family,
                    const std::vector<i64>& ends) {
  const i64 n = ends.back();
  std::mt19937 engine(u32(p * 1000 + n));
  std::normal_distribution<double> normal;
  Sample<T> all = {p, n, {}, {}};
  for (i64 i = 0; i < p * n; ++i) all.cells.push_back(T(1e4 + normal(engine)));
  if (family) all.weights = weights_of<T>(*family, n, engine);
  Stream<T> s = {p, layout, method, asked, {}, {}, {}};
  for (i64 j = 0; j < p; ++j) s.given.push_back(T(1e4 + 0.25 * double(j)));
  for (size_t c = 0; c < ends.size(); ++c) {
    s.chunks.push_back(all.part(c ? ends[c - 1] : 0, ends[c]));
    s.laid_out.push_back(s.chunks.back().laid_out(layout));
  }
  return s;
}

// One call, the cuts of a stream that calls go on from, and chunks of uneven sizes, some of them
// too short to share among threads.
std::vector<std::vector<i64>> chunkings(i64 n) {
  return {{n}, {n / 7, n / 2, n}, {1, 4096, 4129, 15000, n}};
}

template <class T>
class CallsOnThreads : public testing::Test {};
TYPED_TEST_SUITE(CallsOnThreads, Reals);

// The streams go round 1, 2, 4 and 7 variables, 2 to 8 threads and both requests. Each runs first
// on the tests' plain threads; then on the core's threads, on three callers at once, each with
// streams of its own, twice over; and on the caller alone, the last thread's share first.
TYPED_TEST(CallsOnThreads, GiveTheSameBitsHoweverTheThreadsTakeTheShares) {
  using T = TypeParam;
  constexpr i64 kVariables[] = {1, 2, 4, 7};
  constexpr int kCallers = 3, kRounds = 2;
  std::vector<WeightFamily> families = weight_families<T>();
  std::vector<const WeightFamily*> weightings = {nullptr};
  for (const WeightFamily& family : families) weightings.push_back(&family);

  int index = 0;
  for (const WeightFamily* family : weightings) {
    for (const u64 method : kMethods) {
      for (const i64 layout : kLayouts) {
        for (const std::vector<i64>& ends : chunkings(20000)) {
          const i64 p = kVariables[index % 4];
          const int thread_count = 2 + index % 7;
          const SSEstimateMask asked = kAsked[index / 4 % 2];
          ++index;
          SCOPED_TRACE(testing::Message()
                       << (family ? family->name : "unweighted") << " "
                       << (family ? family->parameter : 0) << ", method " << method << ", layout "
                       << layout << ", p " << p << ", " << ends.size() << " chunks, "
                       << thread_count << " threads, asking " << asked);
          const Stream<T> s = stream_of<T>(p, layout, method, asked, family, ends);
          const Record<T> plain = run(s, threads(thread_count));
          for (int round = 0; round < kRounds; ++round) {
            std::vector<Record<T>> found(kCallers);
            {
              std::vector<std::jthread> callers;
              for (Record<T>& record : found)
                callers.emplace_back([&] { record = run(s, core_threads(thread_count)); });
            }
            for (const Record<T>& record : found) EXPECT_TRUE(record == plain);
          }
          EXPECT_TRUE(run(s, each_thread_backwards(thread_count)) == plain);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
