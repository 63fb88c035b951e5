// The statistics task: small data of any values, with every buffer that a routine may fill, through
// each compute routine with any estimates and methods.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/input.h"
#include "zeb/stats.h"

namespace zeb::fuzz {
namespace {

// Room enough for any result of at most kMostVariables variables, kMostObservations observations
// and four groups.
constexpr int kMostVariables = 5, kMostObservations = 40;
constexpr size_t kRoom = 4096;

constexpr int64_t kRealFields[] = {
    QLX_SS_ID_MEAN,           QLX_SS_ID_RAW2,         QLX_SS_ID_RAW3,
    QLX_SS_ID_RAW4,           QLX_SS_ID_CENTRAL2,     QLX_SS_ID_CENTRAL3,
    QLX_SS_ID_CENTRAL4,       QLX_SS_ID_KURTOSIS,     QLX_SS_ID_SKEWNESS,
    QLX_SS_ID_VARIATION,      QLX_SS_ID_COV,          QLX_SS_ID_COR,
    QLX_SS_ID_QUANTS,         QLX_SS_ID_ORDER_STATS,  QLX_SS_ID_POOLED_MEAN,
    QLX_SS_ID_POOLED_COV,     QLX_SS_ID_GROUP_MEANS,  QLX_SS_ID_GROUP_COV,
    QLX_SS_ID_ROBUST_MEAN,    QLX_SS_ID_ROBUST_COV,   QLX_SS_ID_OUTLIER_WEIGHTS,
    QLX_SS_ID_PARTIAL_COV,    QLX_SS_ID_PARTIAL_COR,  QLX_SS_ID_PARAMETRIZED_COR,
    QLX_SS_ID_STREAM_QUANTS,  QLX_SS_ID_SUM,          QLX_SS_ID_RAW2_SUM,
    QLX_SS_ID_RAW3_SUM,       QLX_SS_ID_RAW4_SUM,     QLX_SS_ID_CENTRAL2_SUM,
    QLX_SS_ID_CENTRAL3_SUM,   QLX_SS_ID_CENTRAL4_SUM, QLX_SS_ID_CP,
    QLX_SS_ID_MEDIAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV, QLX_SS_ID_SORTED};

constexpr int64_t kMatrixStorages[] = {QLX_SS_ID_COV_STORAGE,
                                       QLX_SS_ID_COR_STORAGE,
                                       QLX_SS_ID_CP_STORAGE,
                                       QLX_SS_ID_POOLED_COV_STORAGE,
                                       QLX_SS_ID_GROUP_COV_STORAGE,
                                       QLX_SS_ID_ROBUST_COV_STORAGE,
                                       QLX_SS_ID_PARTIAL_COV_STORAGE,
                                       QLX_SS_ID_PARTIAL_COR_STORAGE,
                                       QLX_SS_ID_PARAMETRIZED_COR_STORAGE};

constexpr uint64_t kMethods[] = {
    QLX_SS_METHOD_POWER_SUMS,    QLX_SS_METHOD_RUNNING,     QLX_SS_METHOD_GIVEN_MEAN,
    QLX_SS_METHOD_FROM_SUMS,     QLX_SS_METHOD_FROM_SUMS_2, QLX_SS_METHOD_SPECTRAL,
    QLX_SS_METHOD_BIWEIGHT,      QLX_SS_METHOD_OUTLIERS,    QLX_SS_METHOD_STREAM_ANSWER,
    QLX_SS_METHOD_STREAM_ABSORB, QLX_SS_METHOD_RADIX_SORT,  QLX_SS_METHOD_RUNNING | 0x1000};

SSCompute* const kRoutines[] = {_qlxdSSBasic,
                                _qlxdSSQuantiles,
                                _qlxdSSSort,
                                _qlxdSSMinmax,
                                _qlxdSSWMedian,
                                _qlxdSSMAD,
                                _qlxdSSOutliersDetection,
                                _qlxdSSStreamQuantiles,
                                _qlxdSSPooledCovariance,
                                _qlxdSSPartialCovariance,
                                _qlxdSSRobustCovariance,
                                _qlxdSSCorParametrization};

// Everything that the task points at. Integers are of the width I.
template <class I>
struct Buffers {
  I p, n, storage, quant_count, stream_count, robust_count = 4, outlier_count = 3,
                                              stream_params = 1;
  I sorted_storage, order_storage;
  std::vector<I> indices, labels, group_flags, partial_marks, matrix_storages;
  std::vector<double> x, weights, quant_orders, stream_orders, robust_params, outlier_params;
  std::vector<double> accum = {0, 0}, stream_eps;
  std::vector<std::vector<double>> results;
};

template <class I>
void fill(Input& in, Buffers<I>& b) {
  b.p = in.within(1, kMostVariables);
  b.n = in.within(0, kMostObservations);
  b.storage = in.flag() ? QLX_SS_STORAGE_BY_OBSERVATION : QLX_SS_STORAGE_BY_VARIABLE;
  b.x = in.array<double>(b.p * b.n);
  if (in.flag()) {
    b.weights.resize(b.n);
    for (double& w : b.weights) w = in.flag() ? in.take<uint8_t>() % 4 : std::fabs(in.real());
  }
  if (in.flag()) {
    b.indices.resize(b.p);
    for (I& index : b.indices) index = in.pick(3) > 0;
  }
  const int groups = in.within(1, 4);
  b.labels.resize(b.n);
  for (I& label : b.labels) label = in.pick(groups);
  b.group_flags.resize(groups);
  for (I& flag : b.group_flags) flag = in.flag();
  b.partial_marks.resize(b.p);
  for (I& mark : b.partial_marks) mark = static_cast<I>(in.within(-1, 1));
  for (size_t k = 0; k < std::size(kMatrixStorages); ++k) b.matrix_storages.push_back(in.pick(3));
  b.quant_count = in.within(0, 5);
  b.quant_orders.resize(b.quant_count);
  for (double& q : b.quant_orders) q = in.real_within(0, 1);
  b.stream_count = in.within(1, 5);
  b.stream_orders.resize(b.stream_count);
  for (double& q : b.stream_orders) q = in.real_within(0, 1);
  b.stream_eps = {in.real_within(0x1p-10, 1)};
  b.robust_params = in.array<double>(4);
  b.outlier_params = in.array<double>(3);
  b.sorted_storage = b.order_storage = b.storage;
  b.results.assign(std::size(kRealFields), std::vector<double>(kRoom));
  for (auto& result : b.results) std::fill(result.begin(), result.end(), in.real());
}

template <class I>
void edit(SSTask* task, Buffers<I>& b) {
  const auto integer = [&](int64_t id, const void* value) { __qlxiSSEditTask(task, id, value); };
  for (size_t k = 0; k < std::size(kRealFields); ++k) {
    __qlxdSSEditTask(task, kRealFields[k], b.results[k].data());
  }
  for (size_t k = 0; k < std::size(kMatrixStorages); ++k) {
    integer(kMatrixStorages[k], &b.matrix_storages[k]);
  }
  // Folded extremes start from the ends of the line, as the header asks.
  b.results.push_back(std::vector<double>(b.p, INFINITY));
  __qlxdSSEditTask(task, QLX_SS_ID_MIN, b.results.back().data());
  b.results.push_back(std::vector<double>(b.p, -INFINITY));
  __qlxdSSEditTask(task, QLX_SS_ID_MAX, b.results.back().data());
  __qlxdSSEditTask(task, QLX_SS_ID_ACCUM_WEIGHTS, b.accum.data());
  __qlxdSSEditTask(task, QLX_SS_ID_QUANT_ORDERS, b.quant_orders.data());
  integer(QLX_SS_ID_QUANT_ORDER_COUNT, &b.quant_count);
  __qlxdSSEditTask(task, QLX_SS_ID_STREAM_ORDERS, b.stream_orders.data());
  integer(QLX_SS_ID_STREAM_ORDER_COUNT, &b.stream_count);
  __qlxdSSEditTask(task, QLX_SS_ID_STREAM_PARAMS, b.stream_eps.data());
  integer(QLX_SS_ID_STREAM_PARAM_COUNT, &b.stream_params);
  __qlxdSSEditTask(task, QLX_SS_ID_ROBUST_PARAMS, b.robust_params.data());
  integer(QLX_SS_ID_ROBUST_PARAM_COUNT, &b.robust_count);
  __qlxdSSEditTask(task, QLX_SS_ID_OUTLIER_PARAMS, b.outlier_params.data());
  integer(QLX_SS_ID_OUTLIER_PARAM_COUNT, &b.outlier_count);
  integer(QLX_SS_ID_GROUP_INDICES, b.labels.data());
  integer(QLX_SS_ID_GROUP_COV_INDICES, b.group_flags.data());
  integer(QLX_SS_ID_PARTIAL_INDICES, b.partial_marks.data());
  integer(QLX_SS_ID_ORDER_STATS_STORAGE, &b.order_storage);
  integer(QLX_SS_ID_SORTED_STORAGE, &b.sorted_storage);
}

// With finite data and finite weights of any size, not all 0, each mean lies between the least and
// the greatest observation of its variable. Weights are moved to about 1 only when their sums leave
// 2^±255, so a weighted value may still fall below the normal range and lose its bits, as any
// product there does; data that small are not checked.
template <class I>
void check_means(const Buffers<I>& b, uint64_t estimates, QlxStatus status) {
  if (status != QLX_SS_OK || !(estimates & QLX_SS_MEAN) || !b.indices.empty() || b.n == 0) return;
  bool weighed = b.weights.empty();
  for (const double w : b.weights) {
    if (!std::isfinite(w)) return;
    weighed |= w > 0;
  }
  if (!weighed) return;
  for (I j = 0; j < b.p; ++j) {
    double low = INFINITY, high = -INFINITY;
    bool checked = true;
    for (I i = 0; i < b.n; ++i) {
      const double v =
          b.storage == QLX_SS_STORAGE_BY_OBSERVATION ? b.x[i * b.p + j] : b.x[j * b.n + i];
      checked &= std::fabs(v) <= 1e100 && (v == 0 || std::fabs(v) >= 0x1p-700);
      if (b.weights.empty() || b.weights[i] != 0) low = std::min(low, v), high = std::max(high, v);
    }
    if (!checked) continue;
    const double mean = b.results[0][j];
    show("mean of variable %d: %a, observations from %a to %a\n", int(j), mean, low, high);
    expect(low - 1e-9 * std::fabs(low) <= mean && mean <= high + 1e-9 * std::fabs(high),
           "a mean lies among its observations");
  }
}

template <class I>
void run(Input& in) {
  Buffers<I> b;
  fill(in, b);
  SSTask* task = nullptr;
  show("p %d, n %d, storage %d, %zu weights:", int(b.p), int(b.n), int(b.storage),
       b.weights.size());
  for (const double w : b.weights) show(" %a", w);
  show("\nobservations:");
  for (const double v : b.x) show(" %a", v);
  show("\n");
  const QlxStatus made = __qlxdSSNewTask(
      &task, &b.p, &b.n, &b.storage, b.x.data(), b.weights.empty() ? nullptr : b.weights.data(),
      b.indices.empty() ? nullptr : b.indices.data(), sizeof(I) == 8);
  if (made == QLX_SS_OK) {
    edit(task, b);
    // Later calls go on from what earlier ones left in the buffers, so only a lone call is checked.
    const int calls = in.within(1, 4);
    for (int call = 0; call < calls; ++call) {
      const size_t routine = in.pick(std::size(kRoutines));
      uint64_t estimates = in.take<uint64_t>() & 0x1FFF37FFFull;
      if (in.flag()) estimates &= 0x1FFF;
      const uint64_t method = kMethods[in.pick(std::size(kMethods))];
      const QlxStatus status = kRoutines[routine](task, estimates, method, serial_threads());
      show("routine %zu, estimates %#llx, method %#llx: %d\n", routine,
           (unsigned long long)estimates, (unsigned long long)method, status);
      if (routine == 0 && method != QLX_SS_METHOD_FROM_SUMS &&
          method != QLX_SS_METHOD_FROM_SUMS_2 && method != QLX_SS_METHOD_GIVEN_MEAN && calls == 1) {
        check_means(b, estimates, status);
      }
    }
  }
  if (task) expect(__qlxSSDeleteTask(&task) == QLX_SS_OK && !task, "a task is deleted");
}

}  // namespace

int statistics(const uint8_t* data, size_t size) {
  Input in(data, size);
  if (in.flag()) {
    run<int64_t>(in);
  } else {
    run<int32_t>(in);
  }
  return 0;
}

}  // namespace zeb::fuzz
