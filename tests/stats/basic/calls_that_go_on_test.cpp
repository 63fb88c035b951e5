// Calls that go on: after every call the pair of sums of weights holds the count of every
// observation so far, or the sums of their weights, and after the last the variances are those
// of all the data, within half as much again as one call's error on them. Unweighted data are
// whole multiples of a power of two, whose exact sums integers hold; weighted ones are held to
// exact rationals.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

#include "stats/exact_sums.h"
#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};
constexpr u64 kRunning = QLX_SS_METHOD_RUNNING, kPowerSums = QLX_SS_METHOD_POWER_SUMS,
              kGivenMean = QLX_SS_METHOD_GIVEN_MEAN;
constexpr u64 kMethods[] = {kRunning, kPowerSums, kGivenMean};
constexpr SSEstimateMask kWanted = QLX_SS_MEAN | QLX_SS_RAW2 | QLX_SS_CENTRAL2;

// The values lie within (-16, 16) on a grid of 2^-kFractionBits, so that each is a whole number of
// steps below 2^digits, and every digit of the type is in use near 16.
template <class T>
constexpr int kFractionBits = std::numeric_limits<T>::digits - 4;

// About N(5, 2), as the sum of four uniform deviates, on the grid.
template <class T>
std::vector<T> values_on_grid(i64 count) {
  std::mt19937_64 engine(count);
  std::vector<T> values(count);
  for (T& value : values) {
    const u64 bits = engine();
    double sum = 0;
    for (int part = 0; part < 4; ++part) sum += double((bits >> (16 * part)) & 0xFFFF) / 65536;
    const double x = 5 + 2 * std::sqrt(3.0) * (sum - 2);
    value = std::ldexp(T(std::nearbyint(std::ldexp(x, kFractionBits<T>))), -kFractionBits<T>);
  }
  return values;
}

// The sums of whole numbers and of their squares, exactly: the squares' in 128 bits and a count of
// the times that they carried past them.
struct WholeSums {
  __int128 values = 0;
  unsigned __int128 squares = 0;
  i64 carries = 0, count = 0;

  void add(i64 k) {
    const unsigned __int128 size = k < 0 ? -k : k, square = size * size;
    values += k;
    squares += square;
    carries += squares < square;
    ++count;
  }
};

// A number of 1024 bits, in which the sums below lose nothing, so that the one quotient rounds
// once.
class Exact {
 public:
  Exact() { mpfr_init2(value_, 1024); }
  ~Exact() { mpfr_clear(value_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;

  mpfr_ptr get() { return value_; }

  // size · 2^power
  void set(unsigned __int128 size, int power) {
    mpfr_set_ui(value_, u64(size >> 64), MPFR_RNDN);
    mpfr_mul_2si(value_, value_, 64, MPFR_RNDN);
    mpfr_add_ui(value_, value_, u64(size), MPFR_RNDN);
    mpfr_mul_2si(value_, value_, power, MPFR_RNDN);
  }

 private:
  mpfr_t value_;
};

// Σ (x − c)² / (n − 1) of the sums of x · 2^fraction_bits, about c = `given` or the mean.
double exact_variance(const WholeSums& sums, int fraction_bits, const double* given) {
  Exact first, second, term;
  const double n = double(sums.count);
  first.set(sums.values < 0 ? -sums.values : sums.values, -fraction_bits);
  if (sums.values < 0) mpfr_neg(first.get(), first.get(), MPFR_RNDN);
  second.set(sums.carries, 128 - 2 * fraction_bits);
  term.set(sums.squares, -2 * fraction_bits);
  mpfr_add(second.get(), second.get(), term.get(), MPFR_RNDN);
  if (given) {
    // Σx² − 2 c Σx + n c²
    mpfr_mul_d(term.get(), first.get(), 2 * *given, MPFR_RNDN);
    mpfr_sub(second.get(), second.get(), term.get(), MPFR_RNDN);
    mpfr_set_d(term.get(), *given, MPFR_RNDN);
    mpfr_sqr(term.get(), term.get(), MPFR_RNDN);
    mpfr_mul_d(term.get(), term.get(), n, MPFR_RNDN);
    mpfr_add(second.get(), second.get(), term.get(), MPFR_RNDN);
  } else {
    mpfr_sqr(term.get(), first.get(), MPFR_RNDN);
    mpfr_div_d(term.get(), term.get(), n, MPFR_RNDN);
    mpfr_sub(second.get(), second.get(), term.get(), MPFR_RNDN);
  }
  mpfr_div_d(second.get(), second.get(), n - 1, MPFR_RNDN);
  return mpfr_get_d(second.get(), MPFR_RNDN);
}

// The sums of each of p variables of n observations, laid out observation by observation.
template <class T>
std::vector<WholeSums> sums_of(const T* values, i64 p, i64 n) {
  std::vector<WholeSums> sums(p);
  for (i64 i = 0; i < n * p; ++i) sums[i % p].add(i64(std::ldexp(values[i], kFractionBits<T>)));
  return sums;
}

struct Stream {
  i64 p;
  u64 method = 0;
  i64 layout = kByObservation;
  int threads = 1;
};

// The observations of one call, the next `count` of the stream, with their weights or without.
struct Chunk {
  i64 count;
  bool weighted = false;
};

// A task that asks for the mean, the second raw and central moments and the pair, fed the chunks
// one call each, the values observation by observation as `values` holds them or copied variable
// by variable, about `given` means where the method asks for them. After every call `check`
// receives the status, the observations so far and the pair; the variances of the last call come
// back.
template <class T>
std::vector<T> feed(const Stream& s, const T* values, const T* weights,
                    std::span<const Chunk> chunks, const std::vector<T>& given, auto check) {
  Task<T> task(Sample<T>{s.p, 0, {}, {}}, s.layout);
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
    task.add_result(id, s.p);
  if (s.method == kGivenMean) task.set_reals(QLX_SS_ID_MEAN, given);
  task.set_reals(QLX_SS_ID_ACCUM_WEIGHTS, {0, 0});
  const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
  std::vector<T> by_variable;
  i64 first = 0;
  for (const Chunk& chunk : chunks) {
    const T* at = values + first * s.p;
    if (s.layout == kByVariable && s.p > 1) {
      by_variable.resize(chunk.count * s.p);
      for (i64 i = 0; i < chunk.count * s.p; ++i)
        by_variable[(i % s.p) * chunk.count + i / s.p] = at[i];
      at = by_variable.data();
    }
    task.set_integers(QLX_SS_ID_COUNT, {chunk.count});
    EXPECT_EQ(edit(task.get(), QLX_SS_ID_DATA, at), QLX_SS_OK);
    task->weights = chunk.weighted ? weights + first : nullptr;
    const QlxStatus status = task.compute(kBasic, kWanted, s.method, s.threads);
    first += chunk.count;
    check(status, first, task[QLX_SS_ID_ACCUM_WEIGHTS]);
  }
  return task[QLX_SS_ID_CENTRAL2];
}

// The largest error of the variances beside the exact ones, relative to them.
template <class T>
double worst_error(const std::vector<T>& variances, const std::vector<double>& exact) {
  double worst = 0;
  for (size_t j = 0; j < exact.size(); ++j)
    worst = std::max(worst, std::fabs(double(variances[j]) - exact[j]) / exact[j]);
  return worst;
}

// What the variances of a stream of `calls` may lose beside one call's `error` on one thread: half
// as much again, and a few ε for the rounding of the state at each boundary, which add as
// independent roundings do. One call shared among threads sums in parts and is more exact than
// one pass in order, which chunks too small to share take. Sums of powers on threads are summed in
// parts whose sizes follow the chunks, and their rounding differs by up to twice from one cutting
// to another (the old kernels' alike).
template <class T>
double allowed_error(const Stream& s, double error, size_t calls) {
  const double times = s.method == kPowerSums && s.threads > 1 ? 2 : 1.5;
  return times * error + 8 * std::sqrt(double(calls)) * std::numeric_limits<T>::epsilon();
}

// Unweighted streams of p variables on the first observations of `values`, by every method: the
// pair after every call is the count so far, exactly, and the variances after the last are held
// to the exact ones within allowed_error(), about the exact means rounded to T for a given mean.
template <class T>
void expect_counts_and_variances(Stream s, const T* values,
                                 std::span<const std::vector<Chunk>> chunkings) {
  i64 n = 0;
  for (const Chunk& chunk : chunkings[0]) n += chunk.count;
  std::vector<T> given;
  std::vector<double> about_mean, about_given;
  for (const WholeSums& variable : sums_of(values, s.p, n)) {
    given.push_back(T(std::ldexp(double(variable.values), -kFractionBits<T>) / double(n)));
    const double centre = given.back();
    about_mean.push_back(exact_variance(variable, kFractionBits<T>, nullptr));
    about_given.push_back(exact_variance(variable, kFractionBits<T>, &centre));
  }
  const auto count_after_each_call = [&](QlxStatus status, i64 so_far, const std::vector<T>& pair) {
    ASSERT_EQ(status, QLX_SS_OK) << "after " << so_far;
    ASSERT_EQ(pair[0], T(so_far));
    ASSERT_EQ(pair[1], T(so_far));
  };
  const std::vector<Chunk> one_call = {{n}};
  for (const u64 method : kMethods) {
    s.method = method;
    SCOPED_TRACE(testing::Message() << "method " << method);
    const std::vector<double>& exact = method == kGivenMean ? about_given : about_mean;
    Stream on_one_thread = s;
    on_one_thread.threads = 1;
    const double error_of_one_call = worst_error(
        feed<T>(on_one_thread, values, nullptr, one_call, given, count_after_each_call), exact);
    for (const std::vector<Chunk>& chunks : chunkings) {
      SCOPED_TRACE(testing::Message()
                   << chunks.size() << " calls, the first of " << chunks[0].count);
      const double error =
          worst_error(feed<T>(s, values, nullptr, chunks, given, count_after_each_call), exact);
      EXPECT_LE(error, allowed_error<T>(s, error_of_one_call, chunks.size()));
    }
  }
}

std::vector<Chunk> cut(i64 n, auto next_count, bool weighted = false) {
  std::vector<Chunk> chunks;
  for (i64 first = 0; first < n;) {
    chunks.push_back({std::min<i64>(next_count(), n - first), weighted});
    first += chunks.back().count;
  }
  return chunks;
}

template <class T>
class CallsThatGoOn : public testing::Test {
 protected:
  // Shared by the cases: enough for the largest stream of four variables.
  static constexpr i64 kMost = 10'000'000 + 4096;
  static void SetUpTestSuite() { values_ = new std::vector<T>(values_on_grid<T>(4 * kMost)); }
  static void TearDownTestSuite() {
    delete values_;
    values_ = nullptr;
  }
  static const T* values() { return values_->data(); }

 private:
  static inline std::vector<T>* values_ = nullptr;
};
TYPED_TEST_SUITE(CallsThatGoOn, Reals);

// A float count of 2^20 and then 2,047 more, taken as one weight, set a scale of its own: the pair
// took it and the ones did not, so that the earlier count came back 2^18 times larger (1,048,576
// and 2,047 gave 2147483648), with status 0. A count just below each edge was right.
TYPED_TEST(CallsThatGoOn, CountsAtTheEdgesOfTheScaleStayWhole) {
  using T = TypeParam;
  const struct {
    i64 first, second;
  } edges[] = {{1 << 20, 2047}, {1'100'000, 2046}, {1'100'000, 2047},
               {300'000, 8191}, {1 << 23, 255},    {10'000'000, 4096}};
  for (const auto [first, second] : edges) {
    for (const i64 p : {1, 4}) {
      SCOPED_TRACE(testing::Message() << first << " then " << second << ", p " << p);
      const std::vector<Chunk> two_calls = {{first}, {second}};
      expect_counts_and_variances<T>({p}, this->values(), {&two_calls, 1});
    }
  }
}

// 10^6 observations in chunks of 1000, 4096 and 65536, and of sizes from 1 to 4096, on one thread
// and four, in both layouts. In chunks of 4096 the float count was 1.074e9 after the 128th call,
// and the variance near that of the latest chunk alone.
TYPED_TEST(CallsThatGoOn, StreamsInChunksOfEverySizeKeepTheCountAndOneCallsVariance) {
  using T = TypeParam;
  constexpr i64 kCount = 1'000'000;
  std::mt19937 engine(5);
  std::uniform_int_distribution<i64> size(1, 4096);
  const std::vector<Chunk> chunkings[] = {
      cut(kCount, [] { return i64{1000}; }), cut(kCount, [] { return i64{4096}; }),
      cut(kCount, [] { return i64{65536}; }), cut(kCount, [&] { return size(engine); })};
  for (const i64 p : {1, 4}) {
    for (const int threads : {1, 4}) {
      for (const i64 layout : kLayouts) {
        if (p == 1 && layout == kByVariable) continue;  // the same as by observation
        SCOPED_TRACE(testing::Message()
                     << "p " << p << ", " << threads << " threads, layout " << layout);
        expect_counts_and_variances<T>({p, 0, layout, threads}, this->values(), chunkings);
      }
    }
  }
}

// Weighted chunks beside unweighted ones and weights far from the total carried: the pair after
// every call is the sums of the weights so far, as a plain sum rounds them, and the variance of
// the last within 1.5 times one call's error on the same weights, and the rounding of each call's
// boundary. An unweighted call after weights 2^40 in float (2^400 in double), scaled, counted its
// ones 2^40 times.
TYPED_TEST(CallsThatGoOn, WeightsFarFromTheTotalCarriedKeepTheirSums) {
  using T = TypeParam;
  constexpr double kEpsilon = std::numeric_limits<T>::epsilon();
  const T heavy = std::ldexp(T(1), std::is_same_v<T, float> ? 40 : 400);
  const T light = std::ldexp(T(1), std::is_same_v<T, float> ? -40 : -400);
  std::mt19937 engine(9);
  std::uniform_real_distribution<double> design(0.2, 5000);
  const std::vector<Chunk> chunks_of_4096 = cut(
      100'000, [] { return i64{4096}; }, true);
  const struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    T (*weight)(i64 i, T heavy, T light, double design);
  } cases[] = {
      {"counts after a count",
       {{1 << 20}, {2047, true}},
       [](i64 i, T, T, double) { return T(1 + i % 20); }},
      {"ones after heavy weights",
       {{100, true}, {100}, {100, true}, {100}},
       [](i64, T heavy, T, double) { return heavy; }},
      {"heavy weights after ones",
       {{100}, {100, true}},
       [](i64, T heavy, T, double) { return heavy; }},
      {"light weights after a count",
       {{1 << 20}, {2047, true}},
       [](i64, T, T light, double) { return light; }},
      {"design weights in chunks of 4096", chunks_of_4096,
       [](i64, T, T, double design) { return T(design); }},
      {"design weights times the heavy one, scaled, in chunks of 4096", chunks_of_4096,
       [](i64, T heavy, T, double design) { return T(design) * heavy; }},
  };
  for (const Case& c : cases) {
    const std::vector<Chunk>& chunks = c.chunks;
    i64 n = 0;
    for (const Chunk& chunk : chunks) n += chunk.count;
    std::vector<T> weights(n);
    for (i64 i = 0; i < n; ++i) weights[i] = c.weight(i, heavy, light, design(engine));
    // The weights that count, 1 where a chunk has none, and the centre of a given mean near theirs.
    std::vector<T> counted(n, 1);
    long double weighted_sum = 0, total = 0;
    for (i64 first = 0; const Chunk& chunk : chunks) {
      for (i64 i = first; i < first + chunk.count; ++i) {
        if (chunk.weighted) counted[i] = weights[i];
        weighted_sum += (long double){counted[i]} * this->values()[i];
        total += counted[i];
      }
      first += chunk.count;
    }
    const std::vector<T> given = {T(weighted_sum / total)};
    ExactCovariance exact_sums(given[0], given[0]);
    std::vector<double> exact_pairs;  // after each call
    for (i64 first = 0; const Chunk& chunk : chunks) {
      for (i64 i = first; i < first + chunk.count; ++i)
        exact_sums.add(counted[i], this->values()[i], this->values()[i]);
      first += chunk.count;
      const auto [sum, squares] = exact_sums.weight_sums();
      exact_pairs.insert(exact_pairs.end(), {sum, squares});
    }
    for (const u64 method : kMethods) {
      const std::vector<double> exact = {exact_sums.covariance(method == kGivenMean)};
      SCOPED_TRACE(testing::Message() << c.name << ", method " << method);
      size_t call = 0;
      const auto sums_after_each_call = [&](QlxStatus status, i64 so_far,
                                            const std::vector<T>& pair) {
        ASSERT_EQ(status, QLX_SS_OK) << "after " << so_far;
        for (int k = 0; k < 2; ++k) {
          const double want = exact_pairs[2 * call + k];
          EXPECT_NEAR(pair[k], want, double(so_far) * kEpsilon * want) << "after " << so_far;
        }
        ++call;
      };
      const std::vector<Chunk> one_call = {{n, true}};
      const double error_of_one_call = worst_error(
          feed<T>(
              {1, method}, this->values(), counted.data(), one_call, given,
              [&](QlxStatus status, i64, const std::vector<T>&) { ASSERT_EQ(status, QLX_SS_OK); }),
          exact);
      const double error = worst_error(
          feed<T>({1, method}, this->values(), weights.data(), chunks, given, sums_after_each_call),
          exact);
      EXPECT_LE(error, allowed_error<T>({1, method}, error_of_one_call, chunks.size()));
    }
  }
}

}  // namespace
}  // namespace zeb::test
