// What data far from zero lose in each statistics routine that takes data. The data are 200
// observations of 3 standard normal variables, ten of them moved 6 in every variable, then moved
// by c and rounded to the precision. Each routine is called on those values, and on the same
// values moved back by c first, which is exact; the results of a location (means, quantiles,
// imputed values) are moved back by c after the call, and the others stand. A result's error is
// the largest difference of a cell between the two calls over its largest cell moved back, in
// units of ε c: data rounded at c themselves hold errors of about ε c. Outlier detection gives
// weights of 0 and 1, and its error is how many of them differ. On one thread.
//
// Prints a line of JSON for each routine, precision and c, which tools/reports/moved_data.py
// records and writes into docs/statistics.md: the statuses of both calls and each result's error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr i64 kVariables = 3, kObservations = 200;
constexpr double kDoubleMoves[] = {1e3, 1e5, 1e7, 1e9}, kFloatMoves[] = {10, 1e2, 1e3, 1e4};

// The data about 0, in double, before they are moved and rounded.
std::vector<double> centred_data() {
  std::mt19937_64 engine(83);
  std::normal_distribution<double> normal;
  std::vector<double> cells;
  for (i64 i = 0; i < kObservations; ++i) {
    for (i64 j = 0; j < kVariables; ++j) cells.push_back(normal(engine) + (i % 20 == 7 ? 6 : 0));
  }
  return cells;
}

// A result of a call, and whether it moves with the data.
template <class T>
struct Result {
  std::string name;
  std::vector<T> cells;
  bool located;
};

template <class T>
struct Outcome {
  QlxStatus status;
  std::vector<Result<T>> results;
};

template <class T>
using Measure = Outcome<T> (*)(const Sample<T>&);

constexpr Routine kBasic = {_qlxsSSBasic, _qlxdSSBasic};

// The moments and matrices of the basic estimates that do not change as the data move, and the
// mean, which moves with them.
template <class T>
Outcome<T> basic(const Sample<T>& sample, u64 method) {
  constexpr int kMoments[] = {QLX_SS_ID_MEAN,     QLX_SS_ID_RAW2,     QLX_SS_ID_RAW3,
                              QLX_SS_ID_RAW4,     QLX_SS_ID_CENTRAL2, QLX_SS_ID_CENTRAL3,
                              QLX_SS_ID_CENTRAL4, QLX_SS_ID_SKEWNESS, QLX_SS_ID_KURTOSIS};
  const i64 p = sample.p;
  Task<T> task(sample, kByObservation);
  for (const int id : kMoments) task.add_result(id, p);
  for (const auto& [id, storage] : {std::pair{QLX_SS_ID_COV, QLX_SS_ID_COV_STORAGE},
                                    {QLX_SS_ID_COR, QLX_SS_ID_COR_STORAGE},
                                    {QLX_SS_ID_CP, QLX_SS_ID_CP_STORAGE}}) {
    task.add_result(id, p * p);
    task.set_integers(storage, {QLX_SS_MATRIX_FULL});
  }
  constexpr SSEstimateMask kAsked = QLX_SS_MEAN | QLX_SS_CENTRAL2 | QLX_SS_CENTRAL3 |
                                    QLX_SS_CENTRAL4 | QLX_SS_SKEWNESS | QLX_SS_KURTOSIS |
                                    QLX_SS_COV | QLX_SS_COR | QLX_SS_CP;
  if (method == QLX_SS_METHOD_GIVEN_MEAN) {
    // The mean of a first pass by RUNNING, as a second pass about it would take it.
    const Outcome<T> first = basic(sample, QLX_SS_METHOD_RUNNING);
    task.set_reals(QLX_SS_ID_MEAN, first.results[0].cells);
  }
  const QlxStatus status = task.compute(kBasic, kAsked, method);
  std::vector<Result<T>> results = {{"mean", task[QLX_SS_ID_MEAN], true}};
  for (const auto& [name, id] : {std::pair{"variance", QLX_SS_ID_CENTRAL2},
                                 {"third central moment", QLX_SS_ID_CENTRAL3},
                                 {"fourth central moment", QLX_SS_ID_CENTRAL4},
                                 {"skewness", QLX_SS_ID_SKEWNESS},
                                 {"kurtosis", QLX_SS_ID_KURTOSIS},
                                 {"covariance", QLX_SS_ID_COV},
                                 {"correlation", QLX_SS_ID_COR},
                                 {"cross products", QLX_SS_ID_CP}}) {
    results.push_back({name, task[id], false});
  }
  // The given mean is the caller's, and no result.
  if (method == QLX_SS_METHOD_GIVEN_MEAN) results.erase(results.begin());
  return {status, results};
}

template <class T>
Outcome<T> running(const Sample<T>& sample) {
  return basic(sample, QLX_SS_METHOD_RUNNING);
}
template <class T>
Outcome<T> power_sums(const Sample<T>& sample) {
  return basic(sample, QLX_SS_METHOD_POWER_SUMS);
}
template <class T>
Outcome<T> given_mean(const Sample<T>& sample) {
  return basic(sample, QLX_SS_METHOD_GIVEN_MEAN);
}

// Tenths, a half and nine tenths.
template <class T>
const std::vector<T> kOrders = {T(0.1), T(0.5), T(0.9)};

template <class T>
Outcome<T> quantiles(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {3});
  task.set_reals(QLX_SS_ID_QUANT_ORDERS, kOrders<T>);
  task.add_result(QLX_SS_ID_QUANTS, 3 * sample.p);
  const QlxStatus status =
      task.compute({_qlxsSSQuantiles, _qlxdSSQuantiles}, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT);
  return {status, {{"quantiles", task[QLX_SS_ID_QUANTS], true}}};
}

template <class T>
Outcome<T> order_statistics(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.add_result(QLX_SS_ID_ORDER_STATS, sample.p * sample.n);
  task.set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {kByVariable});
  const QlxStatus status =
      task.compute({_qlxsSSQuantiles, _qlxdSSQuantiles}, QLX_SS_ORDER_STATS, QLX_SS_METHOD_DEFAULT);
  return {status, {{"order statistics", task[QLX_SS_ID_ORDER_STATS], true}}};
}

template <class T>
Outcome<T> sort(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.add_result(QLX_SS_ID_SORTED, sample.p * sample.n);
  task.set_integers(QLX_SS_ID_SORTED_STORAGE, {kByVariable});
  const QlxStatus status = task.compute({_qlxsSSSort, _qlxdSSSort}, 0, QLX_SS_METHOD_RADIX_SORT);
  return {status, {{"sorted values", task[QLX_SS_ID_SORTED], true}}};
}

template <class T>
Outcome<T> extremes(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.set_reals(QLX_SS_ID_MIN, std::vector<T>(sample.p, INFINITY));
  task.set_reals(QLX_SS_ID_MAX, std::vector<T>(sample.p, -INFINITY));
  const QlxStatus status =
      task.compute({_qlxsSSMinmax, _qlxdSSMinmax}, QLX_SS_MIN | QLX_SS_MAX, QLX_SS_METHOD_DEFAULT);
  return {status, {{"minima", task[QLX_SS_ID_MIN], true}, {"maxima", task[QLX_SS_ID_MAX], true}}};
}

template <class T>
Outcome<T> absolute_deviation(const Sample<T>& sample, SSEstimateMask estimate, int id) {
  Task<T> task(sample, kByObservation);
  task.add_result(id, sample.p);
  const QlxStatus status = task.compute({_qlxsSSMAD, _qlxdSSMAD}, estimate, QLX_SS_METHOD_DEFAULT);
  return {status, {{"deviation", task[id], false}}};
}
template <class T>
Outcome<T> median_deviation(const Sample<T>& sample) {
  return absolute_deviation(sample, QLX_SS_MEDIAN_ABS_DEV, QLX_SS_ID_MEDIAN_ABS_DEV);
}
template <class T>
Outcome<T> mean_deviation(const Sample<T>& sample) {
  return absolute_deviation(sample, QLX_SS_MEAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV);
}

template <class T>
Outcome<T> streaming_quantiles(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.set_integers(QLX_SS_ID_STREAM_ORDER_COUNT, {3});
  task.set_reals(QLX_SS_ID_STREAM_ORDERS, kOrders<T>);
  task.add_result(QLX_SS_ID_STREAM_QUANTS, 3 * sample.p);
  task.set_integers(QLX_SS_ID_STREAM_PARAM_COUNT, {1});
  task.set_reals(QLX_SS_ID_STREAM_PARAMS, {T(0.01)});
  const QlxStatus status = task.compute({_qlxsSSStreamQuantiles, _qlxdSSStreamQuantiles}, 0,
                                        QLX_SS_METHOD_STREAM_ANSWER);
  return {status, {{"quantiles", task[QLX_SS_ID_STREAM_QUANTS], true}}};
}

// Weights of 0.5, 1 and 1.5 in turn.
template <class T>
Outcome<T> weighted_median(const Sample<T>& sample) {
  Sample<T> weighted = sample;
  for (i64 i = 0; i < sample.n; ++i) weighted.weights.push_back(T(0.5 * double(i % 3 + 1)));
  Task<T> task(weighted, kByObservation);
  task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {3});
  task.set_reals(QLX_SS_ID_QUANT_ORDERS, kOrders<T>);
  task.add_result(QLX_SS_ID_QUANTS, 3 * sample.p);
  const QlxStatus status = task.compute({_qlxsSSWMedian, _qlxdSSWMedian}, 0, 0);
  return {status, {{"quantiles", task[QLX_SS_ID_QUANTS], true}}};
}

// The distances of every observation from the first, with a work area for one matrix product and
// the request's inverse covariance, which does not move.
template <class T>
Outcome<T> distances(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  DistanceRequest<T> request(task, sample.p, 0, sample.n, 2 * sample.p * sample.n);
  std::copy_n(sample.cells.begin(), sample.p, request.centre.begin());
  const QlxStatus status =
      task.compute({_qlxsSSMahDistance, _qlxdSSMahDistance}, 0, QLX_SS_METHOD_DEFAULT);
  return {status, {{"distances", request.distances, false}}};
}

template <class T>
Outcome<T> outliers(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.add_result(QLX_SS_ID_OUTLIER_WEIGHTS, sample.n);
  task.set_integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {3});
  task.set_reals(QLX_SS_ID_OUTLIER_PARAMS, {T(QLX_SS_OUTLIER_START_MEDIAN), T(0.001), T(0.005)});
  const QlxStatus status =
      task.compute({_qlxsSSOutliersDetection, _qlxdSSOutliersDetection}, 0, QLX_SS_METHOD_OUTLIERS);
  return {status, {{"weights", task[QLX_SS_ID_OUTLIER_WEIGHTS], false}}};
}

template <class T>
Outcome<T> robust(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  task.add_result(QLX_SS_ID_ROBUST_MEAN, sample.p);
  task.add_result(QLX_SS_ID_ROBUST_COV, sample.p * sample.p);
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_integers(QLX_SS_ID_ROBUST_PARAM_COUNT, {0});
  const QlxStatus status =
      task.compute({_qlxsSSRobustCovariance, _qlxdSSRobustCovariance}, 0, QLX_SS_METHOD_BIWEIGHT);
  return {status,
          {{"mean", task[QLX_SS_ID_ROBUST_MEAN], true},
           {"covariance", task[QLX_SS_ID_ROBUST_COV], false}}};
}

// Two groups, the observations' labels 0 and 1 in turn.
template <class T>
Outcome<T> pooled(const Sample<T>& sample) {
  Task<T> task(sample, kByObservation);
  ask_pooled(task, sample.p, sample.n, 2);
  const QlxStatus status =
      task.compute({_qlxsSSPooledCovariance, _qlxdSSPooledCovariance},
                   QLX_SS_POOLED_COV | QLX_SS_GROUP_COV, QLX_SS_METHOD_RUNNING);
  return {status,
          {{"pooled mean", task[QLX_SS_ID_POOLED_MEAN], true},
           {"pooled covariance", task[QLX_SS_ID_POOLED_COV], false},
           {"group means", task[QLX_SS_ID_GROUP_MEANS], true},
           {"group covariances", task[QLX_SS_ID_GROUP_COV], false}}};
}

// The first two variables given the third, from the covariance by RUNNING.
template <class T>
Outcome<T> partial(const Sample<T>& sample) {
  const Outcome<T> first = running(sample);
  Task<T> task(sample);
  task.set_reals(QLX_SS_ID_COV, first.results[6].cells);
  task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES,
                    {QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_GIVEN});
  task.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.set_integers(QLX_SS_ID_PARTIAL_COR_STORAGE, {QLX_SS_MATRIX_FULL});
  task.add_result(QLX_SS_ID_PARTIAL_COV, 4);
  task.add_result(QLX_SS_ID_PARTIAL_COR, 4);
  const QlxStatus status =
      task.compute({_qlxsSSPartialCovariance, _qlxdSSPartialCovariance},
                   QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR, QLX_SS_METHOD_DEFAULT);
  return {status == QLX_SS_OK ? first.status : status,
          {{"partial covariance", task[QLX_SS_ID_PARTIAL_COV], false},
           {"partial correlation", task[QLX_SS_ID_PARTIAL_COR], false}}};
}

// The correlation by RUNNING, with 1 on its diagonal.
template <class T>
Outcome<T> parametrization(const Sample<T>& sample) {
  const Outcome<T> first = running(sample);
  std::vector<T> correlation = first.results[7].cells;
  for (i64 j = 0; j < sample.p; ++j) correlation[j * sample.p + j] = 1;
  Task<T> task(sample);
  task.set_reals(QLX_SS_ID_COR, correlation);
  task.set_integers(QLX_SS_ID_COR_STORAGE, {QLX_SS_MATRIX_FULL});
  task.add_result(QLX_SS_ID_PARAMETRIZED_COR, sample.p * sample.p);
  task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {QLX_SS_MATRIX_FULL});
  const QlxStatus status = task.compute({_qlxsSSCorParametrization, _qlxdSSCorParametrization}, 0,
                                        QLX_SS_METHOD_SPECTRAL);
  return {status == QLX_SS_OK ? first.status : status,
          {{"correlation", task[QLX_SS_ID_PARAMETRIZED_COR], false}}};
}

// Every seventh value marked missing; one imputation, after the default 30 steps. EM starts from
// the default start, zero means and unit covariance, or where `moved_start`, from the first
// observation's values and unit covariance, a start that moves with the data.
template <class T>
Outcome<T> imputation(const Sample<T>& sample, bool moved_start) {
  Sample<T> marked = sample;
  for (size_t k = 3; k < marked.cells.size(); k += 7)
    marked.cells[k] = -std::numeric_limits<T>::quiet_NaN();
  Task<T> task(marked, kByObservation);
  ask_imputations(task, marked, 1, 30);
  if (moved_start) {
    std::vector<T> start(sample.cells.begin(), sample.cells.begin() + sample.p);
    for (i64 j = 0; j < sample.p; ++j) {
      for (i64 k = j; k < sample.p; ++k) start.push_back(j == k ? 1 : 0);
    }
    task.set_integers(QLX_SS_ID_MISSING_START_SIZE, {i64(start.size())});
    task.set_reals(QLX_SS_ID_MISSING_START, start);
  }
  const QlxStatus status =
      task.compute({_qlxsSSMissingValues, _qlxdSSMissingValues}, 0, QLX_SS_METHOD_IMPUTATION);
  return {status, {{"imputed values", task[QLX_SS_ID_MISSING_VALUES], true}}};
}
template <class T>
Outcome<T> imputation_from_default(const Sample<T>& sample) {
  return imputation(sample, false);
}
template <class T>
Outcome<T> imputation_from_moved(const Sample<T>& sample) {
  return imputation(sample, true);
}

// A row of the table: its name as the page gives it, and its measure in each precision.
struct Row {
  const char* name;
  Measure<float> for_float;
  Measure<double> for_double;
};

#define BOTH(measure) measure<float>, measure<double>

const Row kRows[] = {
    {"basic estimates, `RUNNING`", BOTH(running)},
    {"basic estimates, `POWER_SUMS`", BOTH(power_sums)},
    {"basic estimates, `GIVEN_MEAN` about the mean by `RUNNING`", BOTH(given_mean)},
    {"quantiles", BOTH(quantiles)},
    {"order statistics", BOTH(order_statistics)},
    {"sort", BOTH(sort)},
    {"extremes", BOTH(extremes)},
    {"median absolute deviation", BOTH(median_deviation)},
    {"mean absolute deviation", BOTH(mean_deviation)},
    {"streaming quantiles", BOTH(streaming_quantiles)},
    {"weighted median", BOTH(weighted_median)},
    {"distances from the first observation", BOTH(distances)},
    {"outlier detection", BOTH(outliers)},
    {"robust covariance", BOTH(robust)},
    {"pooled and group covariance", BOTH(pooled)},
    {"partial covariance of the covariance by `RUNNING`", BOTH(partial)},
    {"repair of the correlation by `RUNNING`", BOTH(parametrization)},
    {"imputation from the default start", BOTH(imputation_from_default)},
    {"imputation from a start moved with the data", BOTH(imputation_from_moved)},
};

// The data moved by c and rounded, and those values moved back by c, which is exact.
template <class T>
std::pair<Sample<T>, Sample<T>> moved_and_back(double c) {
  Sample<T> moved = {kVariables, kObservations, {}, {}}, back = moved;
  for (const double x : centred_data()) {
    moved.cells.push_back(T(x + c));
    back.cells.push_back(T(moved.cells.back() - T(c)));
  }
  return {moved, back};
}

// A number as JSON gives it: a string for an infinity or a NaN.
std::string json_number(double value) {
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// The error of a result on the moved data beside the one on the data moved back, as the head of
// this file defines it.
template <class T>
double error_of(const Result<T>& moved, const Result<T>& back, double c) {
  if (moved.name == "weights") {
    i64 differ = 0;
    for (size_t k = 0; k < back.cells.size(); ++k) differ += moved.cells[k] != back.cells[k];
    return double(differ);
  }
  double largest = 0, difference = 0;
  for (size_t k = 0; k < back.cells.size(); ++k) {
    // The weighted median writes one quantile of each variable, and leaves the others' cells.
    if (back.cells[k] == kUntouched && moved.cells[k] == kUntouched) continue;
    const double shifted = double(moved.cells[k]) - (moved.located ? c : 0);
    difference = std::max(difference, std::abs(shifted - double(back.cells[k])));
    if (std::isnan(shifted) != std::isnan(double(back.cells[k]))) difference = NAN;
    largest = std::max(largest, std::abs(double(back.cells[k])));
  }
  return difference / largest / (std::numeric_limits<T>::epsilon() * c);
}

template <class T>
void print_row(const Row& row, Measure<T> measure, double c) {
  const auto [moved, back] = moved_and_back<T>(c);
  const Outcome<T> on_moved = measure(moved), on_back = measure(back);
  std::printf(R"({"routine": "%s", "precision": "%s", "moved": %g, "status": %d, )"
              R"("back status": %d, "errors": {)",
              row.name, sizeof(T) == 4 ? "float" : "double", c, int(on_moved.status),
              int(on_back.status));
  for (size_t r = 0; r < on_back.results.size(); ++r) {
    std::printf("%s\"%s\": %s", r ? ", " : "", on_back.results[r].name.c_str(),
                json_number(error_of(on_moved.results[r], on_back.results[r], c)).c_str());
  }
  std::printf("}}\n");
}

}  // namespace
}  // namespace zeb::test

int main() {
  using namespace zeb::test;
  for (const Row& row : kRows) {
    for (const double c : kDoubleMoves) print_row(row, row.for_double, c);
    for (const double c : kFloatMoves) print_row(row, row.for_float, c);
  }
  return 0;
}
