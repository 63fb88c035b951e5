// What data far from zero lose in each statistics routine that takes data, and in the basic
// estimates of NIST's reference sets. The data of the routines are 200 observations of 3 correlated
// normal variables, ten of them moved 6 in every variable, then moved by c and rounded to the
// precision. Each routine is called on those values, and where its results are the end of a search
// or of random draws, whose exact arithmetic no oracle follows, on the same values moved back by c
// first too, which is exact. On one thread.
//
// Prints lines of JSON, which tools/reports/moved_data.py judges against the exact values of the
// data printed, and against numpy's two passes on them, records and writes into
// docs/statistics.md: a line of the data and of what the routines ask of them for each precision
// and c; one for each routine, precision and c, its status and results (and those of the values
// moved back, where it is judged by them); one for each reference set and precision, its values
// and each method's mean and variance. Every number is a hexadecimal floating-point string.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "stats/fixture.h"
#include "stats/reference/reference_sets.h"

namespace zeb::test {
namespace {

constexpr i64 kVariables = 3, kObservations = 200;
constexpr double kDoubleMoves[] = {1e3, 1e5, 1e7, 1e9}, kFloatMoves[] = {10, 1e2, 1e3, 1e4};

// The data about 0, in double, before they are moved and rounded: each variable leans on the one
// before it, so that every covariance is of the size of the variances.
std::vector<double> centred_data() {
  std::mt19937_64 engine(83);
  std::normal_distribution<double> normal;
  std::vector<double> cells;
  for (i64 i = 0; i < kObservations; ++i) {
    double before = 0;
    for (i64 j = 0; j < kVariables; ++j) {
      before = 0.8 * before + 0.6 * normal(engine);
      cells.push_back(before + (i % 20 == 7 ? 6 : 0));
    }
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
std::vector<T> median_weights(i64 n) {
  std::vector<T> weights;
  for (i64 i = 0; i < n; ++i) weights.push_back(T(0.5 * double(i % 3 + 1)));
  return weights;
}

// The median: the routine takes the first order of the task's list.
template <class T>
Outcome<T> weighted_median(const Sample<T>& sample) {
  Sample<T> weighted = sample;
  weighted.weights = median_weights<T>(sample.n);
  Task<T> task(weighted, kByObservation);
  task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {1});
  task.set_reals(QLX_SS_ID_QUANT_ORDERS, {T(0.5)});
  task.add_result(QLX_SS_ID_QUANTS, sample.p);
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

// A row of the table: its name as the page gives it, its measure in each precision, and whether
// it is judged by the same values moved back, not by the exact values of the data.
struct Row {
  const char* name;
  Measure<float> for_float;
  Measure<double> for_double;
  bool judged_moved_back = false;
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
    {"streaming quantiles", BOTH(streaming_quantiles), true},
    {"weighted median", BOTH(weighted_median)},
    {"distances from the first observation", BOTH(distances)},
    {"outlier detection", BOTH(outliers), true},
    {"robust covariance", BOTH(robust), true},
    {"pooled and group covariance", BOTH(pooled)},
    {"partial covariance of the covariance by `RUNNING`", BOTH(partial)},
    {"repair of the correlation by `RUNNING`", BOTH(parametrization)},
    {"imputation from the default start", BOTH(imputation_from_default), true},
    {"imputation from a start moved with the data", BOTH(imputation_from_moved), true},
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

// Numbers as JSON strings of their hexadecimal form, which is exact.
template <class T>
std::string hexadecimal(const std::vector<T>& values) {
  std::string text = "[";
  for (const T value : values) {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%s\"%a\"", text.size() > 1 ? ", " : "", double(value));
    text += digits;
  }
  return text + "]";
}

template <class T>
const char* precision() {
  return sizeof(T) == 4 ? "float" : "double";
}

// The results by their names.
template <class T>
std::string results_of(const Outcome<T>& outcome) {
  std::string text;
  for (const Result<T>& result : outcome.results)
    text += (text.empty() ? "\"" : ", \"") + result.name + "\": " + hexadecimal(result.cells);
  return "{" + text + "}";
}

// The names of the results that move with the data.
template <class T>
std::string located(const Outcome<T>& outcome) {
  std::string text;
  for (const Result<T>& result : outcome.results) {
    if (result.located) text += (text.empty() ? "\"" : ", \"") + result.name + "\"";
  }
  return "[" + text + "]";
}

// The data at c, and what the routines ask of them beside the data: the orders of the quantiles,
// the weights of the weighted median, the centre and inverse covariance of the distances, and how
// many groups take the observations in turn.
template <class T>
void print_data(double c) {
  const Sample<T> moved = moved_and_back<T>(c).first;
  Task<T> task(moved, kByObservation);
  DistanceRequest<T> request(task, moved.p, 0, moved.n, 0);
  std::vector<T> inverse = request.inverse;
  for (i64 k = 0; k < moved.p; ++k) {
    for (i64 l = 0; l < k; ++l) inverse[k * moved.p + l] = inverse[l * moved.p + k];
  }
  std::printf(R"({"data": "%s", "moved": %g, "variables": %lld, "cells": %s, "orders": %s, )"
              R"("median weights": %s, "inverse": %s, "groups": 2})"
              "\n",
              precision<T>(), c, (long long)moved.p, hexadecimal(moved.cells).c_str(),
              hexadecimal(kOrders<T>).c_str(), hexadecimal(median_weights<T>(moved.n)).c_str(),
              hexadecimal(inverse).c_str());
}

template <class T>
void print_row(const Row& row, Measure<T> measure, double c) {
  const auto [moved, back] = moved_and_back<T>(c);
  const Outcome<T> on_moved = measure(moved);
  std::printf(R"({"routine": "%s", "precision": "%s", "moved": %g, "status": %d, "results": %s, )"
              R"("located": %s)",
              row.name, precision<T>(), c, int(on_moved.status), results_of(on_moved).c_str(),
              located(on_moved).c_str());
  if (row.judged_moved_back) {
    const Outcome<T> on_back = measure(back);
    std::printf(R"(, "back status": %d, "back": %s)", int(on_back.status),
                results_of(on_back).c_str());
  }
  std::printf("}\n");
}

// A reference set's values in the type, each method's mean and variance of them, on one thread,
// and by `GIVEN_MEAN` the variance about the mean that `RUNNING` found, as a second pass takes it.
template <class T>
void print_set(const std::string& name, const std::vector<std::string>& decimals) {
  std::vector<T> values;
  for (const std::string& decimal : decimals)
    values.push_back(T(sizeof(T) == 4 ? std::strtof(decimal.c_str(), nullptr)
                                      : std::strtod(decimal.c_str(), nullptr)));
  const auto estimate = [&](u64 method, const T* given_mean) {
    Task<T> task(Sample<T>::of(values));
    task.add_result(QLX_SS_ID_MEAN, 1);
    task.add_result(QLX_SS_ID_RAW2, 1);
    task.add_result(QLX_SS_ID_CENTRAL2, 1);
    if (given_mean) task[QLX_SS_ID_MEAN][0] = *given_mean;
    const SSEstimateMask asked = QLX_SS_CENTRAL2 | (given_mean ? 0 : QLX_SS_MEAN);
    const QlxStatus status = task.compute(kBasic, asked, method);
    return std::pair{status, std::vector<T>{task[QLX_SS_ID_MEAN][0], task[QLX_SS_ID_CENTRAL2][0]}};
  };
  const auto running = estimate(QLX_SS_METHOD_RUNNING, nullptr);
  const auto power_sums = estimate(QLX_SS_METHOD_POWER_SUMS, nullptr);
  const auto given_mean = estimate(QLX_SS_METHOD_GIVEN_MEAN, &running.second[0]);
  std::printf(R"({"set": "%s", "precision": "%s", "values": %s, "statuses": [%d, %d, %d], )"
              R"("running": %s, "power sums": %s, "given mean": %s})"
              "\n",
              name.c_str(), precision<T>(), hexadecimal(values).c_str(), int(running.first),
              int(power_sums.first), int(given_mean.first), hexadecimal(running.second).c_str(),
              hexadecimal(power_sums.second).c_str(), hexadecimal(given_mean.second).c_str());
}

// Each method's weighted variance and covariance of two variables, with `GIVEN_MEAN` about the mean
// that `RUNNING` found, after the fields that `head` prints.
template <class T>
void print_weighted_estimates(const Sample<T>& sample, const std::string& head) {
  const auto estimate = [&](u64 method, const std::vector<T>* given_mean) {
    Task<T> task(sample, kByObservation);
    task.add_result(QLX_SS_ID_MEAN, 2);
    task.add_result(QLX_SS_ID_RAW2, 2);
    task.add_result(QLX_SS_ID_CENTRAL2, 2);
    task.add_result(QLX_SS_ID_COV, 4);
    task.set_integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
    if (given_mean) task.set_reals(QLX_SS_ID_MEAN, *given_mean);
    const SSEstimateMask asked = QLX_SS_CENTRAL2 | QLX_SS_COV | (given_mean ? 0 : QLX_SS_MEAN);
    const QlxStatus status = task.compute(kBasic, asked, method);
    return std::tuple{status, task[QLX_SS_ID_MEAN], task[QLX_SS_ID_CENTRAL2], task[QLX_SS_ID_COV]};
  };
  const auto running = estimate(QLX_SS_METHOD_RUNNING, nullptr);
  const auto power_sums = estimate(QLX_SS_METHOD_POWER_SUMS, nullptr);
  const auto given_mean = estimate(QLX_SS_METHOD_GIVEN_MEAN, &std::get<1>(running));
  std::printf(R"({%s, "variables": 2, "cells": %s, "weights": %s)", head.c_str(),
              hexadecimal(sample.cells).c_str(), hexadecimal(sample.weights).c_str());
  for (const auto& [name, found] :
       {std::pair{"running", &running}, {"power sums", &power_sums}, {"given mean", &given_mean}}) {
    const auto& [status, mean, variance, covariance] = *found;
    std::printf(R"(, "%s": {"status": %d, "variance": %s, "covariance": %s})", name, int(status),
                hexadecimal(variance).c_str(), hexadecimal(covariance).c_str());
  }
  std::printf("}\n");
}

// Weights concentrated on few observations, as importance weights formed from log-weights are:
// exp(-L u) / max w of u uniform, on 10 observations of 2 correlated normal variables.
template <class T>
void print_concentrated(double spread_of_log_weights) {
  constexpr i64 kFew = 10;
  std::mt19937_64 engine(2);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  Sample<T> sample = {2, kFew, {}, {}};
  std::vector<double> logs;
  for (i64 i = 0; i < kFew; ++i) {
    const double first = normal(engine);
    sample.cells.push_back(T(first));
    sample.cells.push_back(T(0.8 * first + 0.6 * normal(engine)));
    logs.push_back(-spread_of_log_weights * uniform(engine));
  }
  const double heaviest = *std::ranges::max_element(logs);
  for (const double log_weight : logs) sample.weights.push_back(T(std::exp(log_weight - heaviest)));
  char head[128];
  std::snprintf(head, sizeof head, R"("concentrated": "%s", "spread of the log-weights": %g)",
                precision<T>(), spread_of_log_weights);
  print_weighted_estimates(sample, head);
}

// Heavy observations among light ones that lie far from them, as importance sampling can give:
// of 1000 observations of 2 correlated normal variables one in a hundred has weight 1, and the
// others, the first among them, `light`, and lie `far` away, where they add nothing that the type
// holds.
template <class T>
void print_light_far_away(double light, double far) {
  constexpr i64 kCount = 1000, kHeavyEvery = 100;
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal;
  Sample<T> sample = {2, kCount, {}, {}};
  for (i64 i = 0; i < kCount; ++i) {
    const bool heavy = i % kHeavyEvery == kHeavyEvery / 3;
    const double first = normal(engine), moved = heavy ? 0 : far;
    sample.cells.push_back(T(moved + first));
    sample.cells.push_back(T(moved + 0.8 * first + 0.6 * normal(engine)));
    sample.weights.push_back(heavy ? T(1) : T(light));
  }
  char head[160];
  std::snprintf(head, sizeof head,
                R"("light far away": "%s", "light weight": %g, "moved by": %g, "heavy every": %d)",
                precision<T>(), light, far, int(kHeavyEvery));
  print_weighted_estimates(sample, head);
}

template <class T>
void print_sets() {
  for (const ReferenceSet& set : reference_sets()) print_set<T>(set.name, set.values);
  for (const GroupedSet& set : grouped_sets()) print_set<T>(set.name, set.values());
}

}  // namespace
}  // namespace zeb::test

int main() {
  using namespace zeb::test;
  for (const double c : kDoubleMoves) print_data<double>(c);
  for (const double c : kFloatMoves) print_data<float>(c);
  for (const Row& row : kRows) {
    for (const double c : kDoubleMoves) print_row(row, row.for_double, c);
    for (const double c : kFloatMoves) print_row(row, row.for_float, c);
  }
  print_sets<double>();
  print_sets<float>();
  print_concentrated<double>(500);
  print_concentrated<float>(500);
  print_light_far_away<double>(1e-300, 1e12);
  print_light_far_away<float>(1e-30, 1e4);
  return 0;
}
