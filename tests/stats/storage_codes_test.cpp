// The storage codes, as stats.h says the routines read them.
//
// Of a symmetric matrix: the basic estimates, the pooled and group covariance and the partial
// covariance by its two lowest bits alone, bit 1 before bit 0, and the robust covariance and the
// correlation repair only as one of the three codes.
//
// Of the data, the order statistics and the sorted output: the task's creation, the absolute
// deviations, outlier detection, the robust covariance and imputation only as one of the two
// codes; the basic estimates, quantiles, sorting, the extremes, the streaming quantiles and the
// pooled covariance by bits 16 and 17 of its low 32 bits, BY_VARIABLE's first; the weighted median
// and the distances as BY_VARIABLE or else BY_OBSERVATION.
//
// And, over the same routines, what each gives for a weight that is a NaN or an infinity.
#include <optional>

#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr i64 kFull = QLX_SS_MATRIX_FULL, kLower = QLX_SS_MATRIX_LOWER_PACKED,
              kUpper = QLX_SS_MATRIX_UPPER_PACKED;

// Codes other than the three, and the form that their two lowest bits give.
constexpr struct {
  i64 code, form;
} kOtherCodes[] = {
    {3, kUpper},
    {999, kUpper},
    {-1, kUpper},
    {5, kLower},
    {QLX_SS_STORAGE_BY_VARIABLE, kFull},
    {QLX_SS_STORAGE_BY_OBSERVATION, kFull},
};

void prepare_basic(Task<double>& task, i64 code) {
  for (const int id : {QLX_SS_ID_COV_STORAGE, QLX_SS_ID_COR_STORAGE, QLX_SS_ID_CP_STORAGE})
    task.set_integers(id, {code});
  task.add_result(QLX_SS_ID_MEAN, 3);
  for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP}) task.add_result(id, 9);
}

void prepare_pooled(Task<double>& task, i64 code) {
  std::vector<i64> labels;
  for (i64 i = 0; i < 40; ++i) labels.push_back(i % 2);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 1});
  task.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {code});
  task.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {code});
  task.add_result(QLX_SS_ID_POOLED_MEAN, 3);
  task.add_result(QLX_SS_ID_POOLED_COV, 9);
  task.add_result(QLX_SS_ID_GROUP_MEANS, 6);
  task.add_result(QLX_SS_ID_GROUP_COV, 18);
}

// The input is positive definite in each form, so that no partial correlation is a NaN.
void prepare_partial(Task<double>& task, i64 code) {
  task.set_reals(QLX_SS_ID_COV, {5, 1, 2, 3, 2, 4, 0, 0, 9});
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES,
                    {QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_GIVEN});
  for (const int id :
       {QLX_SS_ID_COV_STORAGE, QLX_SS_ID_PARTIAL_COV_STORAGE, QLX_SS_ID_PARTIAL_COR_STORAGE})
    task.set_integers(id, {code});
  task.add_result(QLX_SS_ID_PARTIAL_COV, 4);
  task.add_result(QLX_SS_ID_PARTIAL_COR, 4);
}

void prepare_robust(Task<double>& task, i64 code) {
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {code});
  task.add_result(QLX_SS_ID_ROBUST_MEAN, 3);
  task.add_result(QLX_SS_ID_ROBUST_COV, 9);
}

void prepare_repair(Task<double>& task, i64 code) {
  task.set_reals(QLX_SS_ID_COR, {1, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 1});
  task.set_integers(QLX_SS_ID_COR_STORAGE, {code});
  task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {code});
  task.add_result(QLX_SS_ID_PARAMETRIZED_COR, 9);
}

// A routine on a task that `prepare` completes, with `code` for each matrix that it reads or
// writes, and the buffers that it writes.
struct MatrixRoutine {
  const char* name;
  void (*prepare)(Task<double>& task, i64 code);
  SSCompute* compute;
  SSEstimateMask estimates;
  u64 method;
  std::vector<int> results;
};

const MatrixRoutine kReadByTheLowBits[] = {
    {"basic estimates",
     prepare_basic,
     _qlxdSSBasic,
     QLX_SS_COV | QLX_SS_COR | QLX_SS_CP,
     QLX_SS_METHOD_RUNNING,
     {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP}},
    {"pooled and group covariance",
     prepare_pooled,
     _qlxdSSPooledCovariance,
     QLX_SS_POOLED_COV | QLX_SS_GROUP_COV,
     QLX_SS_METHOD_RUNNING,
     {QLX_SS_ID_POOLED_COV, QLX_SS_ID_GROUP_COV}},
    {"partial covariance",
     prepare_partial,
     _qlxdSSPartialCovariance,
     QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR,
     QLX_SS_METHOD_DEFAULT,
     {QLX_SS_ID_PARTIAL_COV, QLX_SS_ID_PARTIAL_COR}},
};

const MatrixRoutine kReadWhole[] = {
    {"robust covariance",
     prepare_robust,
     _qlxdSSRobustCovariance,
     0,
     QLX_SS_METHOD_BIWEIGHT,
     {QLX_SS_ID_ROBUST_COV}},
    {"correlation repair",
     prepare_repair,
     _qlxdSSCorParametrization,
     0,
     QLX_SS_METHOD_SPECTRAL,
     {QLX_SS_ID_PARAMETRIZED_COR}},
};

// The buffers that the routine writes with `code`, after its status.
std::vector<std::vector<double>> written(const MatrixRoutine& routine, i64 code, QlxStatus status) {
  Task<double> task(Sample<double>::random(3, 40), kByObservation);
  routine.prepare(task, code);
  EXPECT_EQ(routine.compute(task.get(), routine.estimates, routine.method, threads(1)), status)
      << routine.name << " with the code " << code;
  std::vector<std::vector<double>> results;
  for (const int id : routine.results) results.push_back(task[id]);
  return results;
}

TEST(MatrixStorage, SomeRoutinesGoByTheTwoLowestBitsAlone) {
  for (const MatrixRoutine& routine : kReadByTheLowBits) {
    for (const auto [code, form] : kOtherCodes) {
      EXPECT_EQ(written(routine, code, QLX_SS_OK), written(routine, form, QLX_SS_OK))
          << routine.name << " with the code " << code;
    }
  }
}

TEST(MatrixStorage, TheRobustCovarianceAndTheRepairRefuseOtherCodes) {
  for (const MatrixRoutine& routine : kReadWhole) {
    for (const i64 form : {kFull, kLower, kUpper}) written(routine, form, QLX_SS_OK);
    for (const auto [code, form] : kOtherCodes) {
      EXPECT_EQ(written(routine, code, QLX_SS_BAD_STORAGE)[0], std::vector<double>(9, kUntouched))
          << routine.name;
    }
  }
}

constexpr i64 kRefused = 0;

// Codes other than the two, and the layout that their bits give, BY_VARIABLE's first. A wide code
// is given to tasks of 64-bit integers.
constexpr struct {
  i64 code, by_the_bits;
  bool wide;
} kOtherDataCodes[] = {
    {kByVariable | kByObservation, kByVariable, false},
    {kByVariable | 1, kByVariable, false},
    {-1, kByVariable, false},
    {i64{1} << 32 | kByVariable, kByVariable, true},
    {kByObservation | 1, kByObservation, false},
    {kByObservation | 0x40000, kByObservation, false},
    {0, kRefused, false},
    {999, kRefused, false},
    {0x40000, kRefused, false},
};

// How a routine reads a code other than the two.
enum class Reading { kRefuses, kByTheBits, kByVariableOrElse };

i64 read_as(Reading reading, i64 by_the_bits) {
  if (reading == Reading::kByTheBits) return by_the_bits;
  return reading == Reading::kRefuses ? kRefused : kByObservation;
}

const Sample<double> kSample = Sample<double>::random(3, 40);

// The same with two values marked missing.
const Sample<double> kSampleWithGaps = [] {
  Sample<double> sample = kSample;
  sample(4, 1) = sample(17, 2) = -std::numeric_limits<double>::quiet_NaN();
  return sample;
}();

// A task whose data lie as `layout` says but carry `code`, which the order statistics and the
// sorted output are given too.
struct Run {
  Run(const Sample<double>& sample, i64 layout, i64 code, bool wide)
      : task(sample, layout, wide), code(code) {
    task.set_integers(QLX_SS_ID_DATA_STORAGE, {code});
  }

  Task<double> task;
  i64 code;
  std::optional<DistanceRequest<double>> distances;
};

void ask_quantiles(Run& run) {
  run.task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {2});
  run.task.set_reals(QLX_SS_ID_QUANT_ORDERS, {0.5, 0.25});
  run.task.add_result(QLX_SS_ID_QUANTS, 6);
}

void ask_order_statistics(Run& run) {
  ask_quantiles(run);
  run.task.add_result(QLX_SS_ID_ORDER_STATS, 120);
  run.task.set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {run.code});
}

void ask_sorted(Run& run) {
  run.task.add_result(QLX_SS_ID_SORTED, 120);
  run.task.set_integers(QLX_SS_ID_SORTED_STORAGE, {run.code});
}

void ask_streaming(Run& run) {
  run.task.set_integers(QLX_SS_ID_STREAM_ORDER_COUNT, {2});
  run.task.set_reals(QLX_SS_ID_STREAM_ORDERS, {0.5, 0.25});
  run.task.add_result(QLX_SS_ID_STREAM_QUANTS, 6);
  run.task.set_integers(QLX_SS_ID_STREAM_PARAM_COUNT, {1});
  run.task.set_reals(QLX_SS_ID_STREAM_PARAMS, {0.01});
}

void ask_imputation(Run& run) {
  run.task.set_integers(QLX_SS_ID_MISSING_PARAM_COUNT, {5});
  run.task.set_reals(QLX_SS_ID_MISSING_PARAMS, {0, 1, 0, 1, 2});
  run.task.set_integers(QLX_SS_ID_MISSING_VALUES_SIZE, {2});
  run.task.add_result(QLX_SS_ID_MISSING_VALUES, 2);
  run.task.set_integers(QLX_SS_ID_MISSING_ESTIMATES_SIZE, {9});
  run.task.add_result(QLX_SS_ID_MISSING_ESTIMATES, 9);
}

template <int... kIds>
void ask(Run& run) {
  (run.task.add_result(kIds, 3), ...);
}

template <void (*kPrepare)(Task<double>&, i64)>
void with_full_matrices(Run& run) {
  kPrepare(run.task, kFull);
}

template <int... kIds>
std::vector<std::vector<double>> buffers(Run& run) {
  return {run.task[kIds]...};
}

// A routine, how it reads the data's code, what `prepare` adds to the task for it, and the
// buffers that it writes.
struct DataRoutine {
  const char* name;
  Reading reading;
  SSCompute* compute;
  SSEstimateMask estimates;
  u64 method;
  void (*prepare)(Run& run);
  std::vector<std::vector<double>> (*results)(Run& run);
  const Sample<double>* sample = &kSample;
};

using enum Reading;

const DataRoutine kDataRoutines[] = {
    {"basic estimates", kByTheBits, _qlxdSSBasic, QLX_SS_COV | QLX_SS_COR | QLX_SS_CP,
     QLX_SS_METHOD_RUNNING, with_full_matrices<prepare_basic>,
     buffers<QLX_SS_ID_MEAN, QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP>},
    {"quantiles", kByTheBits, _qlxdSSQuantiles, QLX_SS_QUANTS | QLX_SS_ORDER_STATS,
     QLX_SS_METHOD_DEFAULT, ask_order_statistics, buffers<QLX_SS_ID_QUANTS, QLX_SS_ID_ORDER_STATS>},
    {"sorting", kByTheBits, _qlxdSSSort, 0, QLX_SS_METHOD_RADIX_SORT, ask_sorted,
     buffers<QLX_SS_ID_SORTED>},
    {"extremes", kByTheBits, _qlxdSSMinmax, QLX_SS_MIN | QLX_SS_MAX, QLX_SS_METHOD_DEFAULT,
     ask<QLX_SS_ID_MIN, QLX_SS_ID_MAX>, buffers<QLX_SS_ID_MIN, QLX_SS_ID_MAX>},
    {"streaming quantiles", kByTheBits, _qlxdSSStreamQuantiles, 0, QLX_SS_METHOD_STREAM_ANSWER,
     ask_streaming, buffers<QLX_SS_ID_STREAM_QUANTS>},
    {"pooled and group covariance", kByTheBits, _qlxdSSPooledCovariance,
     QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, QLX_SS_METHOD_RUNNING,
     with_full_matrices<prepare_pooled>,
     buffers<QLX_SS_ID_POOLED_MEAN, QLX_SS_ID_POOLED_COV, QLX_SS_ID_GROUP_MEANS,
             QLX_SS_ID_GROUP_COV>},
    {"weighted median", kByVariableOrElse, _qlxdSSWMedian, 0, 0, ask_quantiles,
     buffers<QLX_SS_ID_QUANTS>},
    {"distances", kByVariableOrElse, _qlxdSSMahDistance, 0, 0,
     [](Run& run) { run.distances.emplace(run.task, 3, 0, 40, 0); },
     [](Run& run) { return std::vector<std::vector<double>>{run.distances->distances}; }},
    {"absolute deviations", kRefuses, _qlxdSSMAD, QLX_SS_MEDIAN_ABS_DEV | QLX_SS_MEAN_ABS_DEV,
     QLX_SS_METHOD_DEFAULT, ask<QLX_SS_ID_MEDIAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV>,
     buffers<QLX_SS_ID_MEDIAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV>},
    {"outlier detection", kRefuses, _qlxdSSOutliersDetection, 0, QLX_SS_METHOD_OUTLIERS,
     [](Run& run) { run.task.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, 40); },
     buffers<QLX_SS_ID_OUTLIER_WEIGHTS>},
    {"robust covariance", kRefuses, _qlxdSSRobustCovariance, 0, QLX_SS_METHOD_BIWEIGHT,
     with_full_matrices<prepare_robust>, buffers<QLX_SS_ID_ROBUST_MEAN, QLX_SS_ID_ROBUST_COV>},
    {"imputation", kRefuses, _qlxdSSMissingValues, 0, QLX_SS_METHOD_IMPUTATION, ask_imputation,
     buffers<QLX_SS_ID_MISSING_VALUES, QLX_SS_ID_MISSING_ESTIMATES>, &kSampleWithGaps},
};

// The buffers that the routine writes on data laid out as `layout` under `code`, after its
// status.
std::vector<std::vector<double>> written(const DataRoutine& routine, i64 layout, i64 code,
                                         bool wide, QlxStatus status) {
  Run run(*routine.sample, layout, code, wide);
  routine.prepare(run);
  EXPECT_EQ(routine.compute(run.task.get(), routine.estimates, routine.method, threads(1)), status)
      << routine.name << " with the data code " << code;
  return routine.results(run);
}

TEST(DataStorage, EachRoutineReadsAnotherCodeAsOneOfTheTwoOrRefusesIt) {
  for (const DataRoutine& routine : kDataRoutines) {
    for (const auto [code, by_the_bits, wide] : kOtherDataCodes) {
      const i64 form = read_as(routine.reading, by_the_bits);
      if (form == kRefused) {
        for (const auto& buffer : written(routine, kByObservation, code, wide, QLX_SS_BAD_STORAGE))
          EXPECT_EQ(buffer, std::vector<double>(buffer.size(), kUntouched)) << routine.name;
      } else {
        EXPECT_EQ(written(routine, form, code, wide, QLX_SS_OK),
                  written(routine, form, form, wide, QLX_SS_OK))
            << routine.name << " with the data code " << code;
      }
    }
    // The two layouts must be told apart for a wrong reading to show.
    EXPECT_NE(written(routine, kByVariable, kByVariable, false, QLX_SS_OK),
              written(routine, kByVariable, kByObservation, false, QLX_SS_OK))
        << routine.name;
  }
}

TEST(DataStorage, ATaskWithDataIsMadeOnlyUnderOneOfTheTwoCodes) {
  const i64 p = 3, n = 40;
  for (const auto [code, by_the_bits, wide] : kOtherDataCodes) {
    const i32 narrow_code = i32(code);
    SSTask* task = nullptr;
    EXPECT_EQ(__qlxdSSNewTask(&task, &p, &n, wide ? &code : static_cast<const void*>(&narrow_code),
                              kSample.cells.data(), nullptr, nullptr, wide),
              QLX_SS_BAD_STORAGE)
        << code;
    EXPECT_EQ(task, nullptr);
  }
}

// What a weight that is a NaN or an infinity gives each routine, as stats.h says beside it: the
// results with weights 1, 2, 3, 1, ... and one of them spoilt, from those with all finite.
struct SpoiltWeight {
  i64 observation;
  double weight;
};

// Infinities on the first variable's least and largest values too, where the weighted median's walk
// stops at an end.
std::vector<SpoiltWeight> spoilt_weights(const Sample<double>& sample) {
  const std::vector<double> first = sample.variable(0);
  const i64 least = std::ranges::min_element(first) - first.begin(),
            largest = std::ranges::max_element(first) - first.begin();
  return {{7, NAN},       {0, NAN},          {7, -NAN},
          {7, INFINITY},  {0, INFINITY},     {largest, INFINITY},
          {7, -INFINITY}, {least, -INFINITY}};
}

using Buffers = std::vector<std::vector<double>>;

// How a routine's buffers change from the finite weights' `sound`: its status, and the buffers.
struct SpoiltOutcome {
  QlxStatus status;
  Buffers buffers;
};

using Expect = SpoiltOutcome (*)(Buffers sound, const Sample<double>& sample, SpoiltWeight spoilt);

SpoiltOutcome ignored(Buffers sound, const Sample<double>&, SpoiltWeight) {
  return {QLX_SS_OK, sound};
}

SpoiltOutcome all_nan(Buffers sound, const Sample<double>&, SpoiltWeight) {
  for (auto& buffer : sound) std::ranges::fill(buffer, NAN);
  return {QLX_SS_OK, sound};
}

// Groups by the parity of the observation, as prepare_pooled labels them.
SpoiltOutcome pooled_and_its_group_nan(Buffers sound, const Sample<double>&, SpoiltWeight spoilt) {
  std::ranges::fill(sound[0], NAN);
  std::ranges::fill(sound[1], NAN);
  const i64 group = spoilt.observation % 2;
  std::fill_n(sound[2].begin() + 3 * group, 3, NAN);
  std::fill_n(sound[3].begin() + 9 * group, 9, NAN);
  return {QLX_SS_OK, sound};
}

SpoiltOutcome mean_deviation_nan(Buffers sound, const Sample<double>&, SpoiltWeight) {
  std::ranges::fill(sound[1], NAN);
  return {QLX_SS_OK, sound};
}

// The walk up the sorted weights never reaches a NaN half of the total, and so ends at the largest
// value; it reaches -inf at once, and +inf at the observation whose weight it is. Where it stops at
// the infinite weight's own observation, an even count of observations averages its value with the
// next larger.
SpoiltOutcome weighted_median_walk(Buffers sound, const Sample<double>& sample,
                                   SpoiltWeight spoilt) {
  for (i64 j = 0; j < sample.p; ++j) {
    std::vector<double> values = sample.variable(j);
    std::ranges::sort(values);
    const double own = sample(spoilt.observation, j);
    const auto above = std::ranges::upper_bound(values, own);
    const bool stops_at_own = spoilt.weight > 0 || own == values.front();
    if (std::isnan(spoilt.weight)) {
      sound[0][j] = values.back();
    } else if (!stops_at_own) {
      sound[0][j] = values.front();
    } else {
      sound[0][j] = sample.n % 2 || above == values.end() ? own : (own + *above) * 0.5;
    }
  }
  return {QLX_SS_OK, sound};
}

SpoiltOutcome refused(Buffers sound, const Sample<double>&, SpoiltWeight) {
  for (auto& buffer : sound) std::ranges::fill(buffer, kUntouched);
  return {QLX_SS_BAD_WEIGHTS, sound};
}

const std::map<std::string, Expect> kUnderASpoiltWeight = {
    {"basic estimates", all_nan},
    {"quantiles", ignored},
    {"sorting", ignored},
    {"extremes", ignored},
    {"streaming quantiles", ignored},
    {"pooled and group covariance", pooled_and_its_group_nan},
    {"weighted median", weighted_median_walk},
    {"distances", ignored},
    {"absolute deviations", mean_deviation_nan},
    {"outlier detection", refused},
    {"robust covariance", ignored},
    {"imputation", ignored},
};

SpoiltOutcome outcome(const DataRoutine& routine, const Sample<double>& sample) {
  Run run(sample, kByVariable, kByVariable, false);
  routine.prepare(run);
  const QlxStatus status =
      routine.compute(run.task.get(), routine.estimates, routine.method, threads(1));
  return {status, routine.results(run)};
}

// NaNs compare by being NaNs, whatever their signs and payloads.
Buffers nans_marked(Buffers buffers) {
  for (auto& buffer : buffers)
    std::ranges::replace_if(
        buffer, [](double value) { return std::isnan(value); }, -0x1p1000);
  return buffers;
}

TEST(Weights, EachRoutineGivesWhatStatsHSaysForAWeightThatIsNotANumber) {
  for (const DataRoutine& routine : kDataRoutines) {
    ASSERT_TRUE(kUnderASpoiltWeight.contains(routine.name)) << routine.name;
    Sample<double> sample = *routine.sample;
    sample.weights.clear();
    for (i64 i = 0; i < sample.n; ++i) sample.weights.push_back(double(1 + i % 3));
    const SpoiltOutcome sound = outcome(routine, sample);
    ASSERT_EQ(sound.status, QLX_SS_OK) << routine.name;
    for (const SpoiltWeight spoilt : spoilt_weights(sample)) {
      Sample<double> spoilt_sample = sample;
      spoilt_sample.weights[spoilt.observation] = spoilt.weight;
      const SpoiltOutcome want =
          kUnderASpoiltWeight.at(routine.name)(sound.buffers, sample, spoilt);
      const SpoiltOutcome got = outcome(routine, spoilt_sample);
      EXPECT_EQ(got.status, want.status) << routine.name << ", " << spoilt.weight;
      EXPECT_EQ(nans_marked(got.buffers), nans_marked(want.buffers))
          << routine.name << ", weight " << spoilt.weight << " at " << spoilt.observation;
    }
  }
}

// The other two methods that read the data: a NaN weight gives NaNs there too, but an infinite one
// may leave infinities in place of some, as the given mean is left alone.
TEST(Weights, TheBasicEstimatesByPowerSumsOrAGivenMeanGiveNoFiniteValue) {
  DataRoutine routine = *std::ranges::find(kDataRoutines, std::string("basic estimates"),
                                           [](const DataRoutine& each) { return each.name; });
  Sample<double> sample = *routine.sample;
  sample.weights.assign(sample.n, 1.5);
  for (const u64 method : {QLX_SS_METHOD_POWER_SUMS, QLX_SS_METHOD_GIVEN_MEAN}) {
    routine.method = method;
    for (const SpoiltWeight spoilt : spoilt_weights(sample)) {
      Sample<double> spoilt_sample = sample;
      spoilt_sample.weights[spoilt.observation] = spoilt.weight;
      const SpoiltOutcome got = outcome(routine, spoilt_sample);
      EXPECT_EQ(got.status, QLX_SS_OK);
      const bool given_mean = method == QLX_SS_METHOD_GIVEN_MEAN;
      if (given_mean) {
        EXPECT_EQ(got.buffers[0], std::vector<double>(3, kUntouched));
      }
      for (size_t k = given_mean; k < got.buffers.size(); ++k) {
        for (const double value : got.buffers[k]) {
          EXPECT_TRUE(std::isnan(spoilt.weight) ? std::isnan(value) : !std::isfinite(value))
              << method << ", weight " << spoilt.weight << ", buffer " << k << ": " << value;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
