// The statistics task: small data of any values, with every buffer that a routine may fill, through
// each compute routine with any estimates and methods; basic estimates of data in chunks, against
// one call; and imputation with priors of any size, and variables without an observed value.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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

// Weights of every size: small integers, any real, or small integers moved by a power of two as far
// as the least subnormal or the largest power of two.
template <class R>
R any_weight(Input& in) {
  using Limits = std::numeric_limits<R>;
  constexpr int kLeast = Limits::min_exponent - Limits::digits, kTop = Limits::max_exponent - 4;
  const int ends[] = {kLeast, kLeast + 1, kLeast + 10, Limits::min_exponent - 2, kTop - 6, kTop};
  // Now and then a weight that is not a number, which outlier detection alone refuses.
  constexpr R kNotNumbers[] = {R(NAN), -R(NAN), R(INFINITY), -R(INFINITY)};
  switch (in.pick(4)) {
    case 0: {
      const uint8_t small = in.take<uint8_t>();
      return small >= 224 ? kNotNumbers[small % 4] : R(small % 4);
    }
    case 1: return std::fabs(R(in.real()));
    case 2: return std::ldexp(R(1 + in.take<uint8_t>() % 8), ends[in.pick(std::size(ends))]);
    default: return std::ldexp(R(1 + in.take<uint8_t>() % 8), int(in.within(kLeast, kTop)));
  }
}

template <class I>
void fill(Input& in, Buffers<I>& b) {
  b.p = in.within(1, kMostVariables);
  b.n = in.within(0, kMostObservations);
  b.storage = in.flag() ? QLX_SS_STORAGE_BY_OBSERVATION : QLX_SS_STORAGE_BY_VARIABLE;
  b.x = in.array<double>(b.p * b.n);
  if (in.flag()) {
    b.weights.resize(b.n);
    for (double& w : b.weights) w = any_weight<double>(in);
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

constexpr size_t kOutlierWeightsSlot =
    std::ranges::find(kRealFields, QLX_SS_ID_OUTLIER_WEIGHTS) - std::begin(kRealFields);

// Outlier detection refuses a weight that is not a number before any work, unless a check of the
// task's fields has failed first, and then too writes nothing.
constexpr QlxStatus kEarlierRefusals[] = {
    QLX_SS_BAD_DIMENSION, QLX_SS_BAD_COUNT,          QLX_SS_NO_DATA,
    QLX_SS_BAD_STORAGE,   QLX_SS_NO_OUTLIER_WEIGHTS, QLX_SS_BAD_METHOD};

template <class I>
void check_refused_weights(const Buffers<I>& b, const std::vector<double>& before,
                           QlxStatus status) {
  if (std::ranges::all_of(b.weights, [](double w) { return std::isfinite(w); })) return;
  expect(status == QLX_SS_BAD_WEIGHTS || std::ranges::count(kEarlierRefusals, status) > 0,
         "outlier detection refuses a weight that is not a number before any work");
  const auto same = [](double x, double y) {
    return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
  };
  expect(std::ranges::equal(b.results[kOutlierWeightsSlot], before, same),
         "outlier detection writes nothing where it refuses a weight");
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
      const std::vector<double> outlier_weights = b.results[kOutlierWeightsSlot];
      const QlxStatus status = kRoutines[routine](task, estimates, method, serial_threads());
      show("routine %zu, estimates %#llx, method %#llx: %d\n", routine,
           (unsigned long long)estimates, (unsigned long long)method, status);
      if (routine == 0 && method != QLX_SS_METHOD_FROM_SUMS &&
          method != QLX_SS_METHOD_FROM_SUMS_2 && method != QLX_SS_METHOD_GIVEN_MEAN && calls == 1) {
        check_means(b, estimates, status);
      }
      if (kRoutines[routine] == _qlxdSSOutliersDetection) {
        check_refused_weights(b, outlier_weights, status);
      }
    }
    // The sizes are read at each call, and a dimension that has become 0 is refused.
    b.p = 0;
    const size_t routine = in.pick(std::size(kRoutines));
    const uint64_t method = kMethods[in.pick(std::size(kMethods))];
    expect(kRoutines[routine](task, in.take<uint64_t>(), method, serial_threads()) != QLX_SS_OK,
           "no variables are refused");
  }
  if (task) expect(__qlxSSDeleteTask(&task) == QLX_SS_OK && !task, "a task is deleted");
}

// The buffers of the basic estimates that a chunked call may carry its state in, beside the mean.
constexpr struct {
  int64_t id;
  uint64_t estimate;
} kCarriers[] = {{QLX_SS_ID_SUM, QLX_SS_SUM},
                 {QLX_SS_ID_RAW2, QLX_SS_RAW2},
                 {QLX_SS_ID_RAW2_SUM, QLX_SS_RAW2_SUM},
                 {QLX_SS_ID_CENTRAL2, QLX_SS_CENTRAL2},
                 {QLX_SS_ID_CENTRAL2_SUM, QLX_SS_CENTRAL2_SUM},
                 {QLX_SS_ID_CENTRAL3_SUM, QLX_SS_CENTRAL3_SUM},
                 {QLX_SS_ID_CP, QLX_SS_CP},
                 {QLX_SS_ID_COV, QLX_SS_COV}};

template <class R>
struct BasicCall {
  int64_t p, n, storage, full = QLX_SS_MATRIX_FULL;
  uint64_t estimates, method;
  std::vector<bool> carried;
  std::vector<std::vector<R>> results;
  std::vector<R> pair = {0, 0};
  SSTask* task = nullptr;

  BasicCall(int64_t dimension, int64_t layout, uint64_t asked, uint64_t how, std::vector<bool> with)
      : p(dimension), n(0), storage(layout), estimates(asked), method(how), carried(with) {
    results.assign(std::size(kCarriers) + 1, std::vector<R>(p * p, R(0.25)));
  }
  ~BasicCall() {
    if (task) __qlxSSDeleteTask(&task);
  }

  // The observations from `first` to `end`, in the task's layout, with their weights.
  QlxStatus add(const std::vector<R>& x, const std::vector<R>& w, int64_t count, int64_t first,
                int64_t end) {
    std::vector<R> part;
    const auto at = [&](int64_t i, int64_t j) {
      return storage == QLX_SS_STORAGE_BY_OBSERVATION ? x[i * p + j] : x[j * count + i];
    };
    if (storage == QLX_SS_STORAGE_BY_OBSERVATION) {
      for (int64_t i = first; i < end; ++i)
        for (int64_t j = 0; j < p; ++j) part.push_back(at(i, j));
    } else {
      for (int64_t j = 0; j < p; ++j)
        for (int64_t i = first; i < end; ++i) part.push_back(at(i, j));
    }
    const std::vector<R> weights(w.begin() + first, w.begin() + end);
    n = end - first;
    const auto edit = [](SSTask* task, int64_t id, const R* value) {
      if constexpr (sizeof(R) == 4)
        return __qlxsSSEditTask(task, id, value);
      else
        return __qlxdSSEditTask(task, id, value);
    };
    if (!task) {
      const auto make = [&](auto maker) {
        return maker(&task, &p, &n, &storage, part.data(), weights.data(), nullptr, 1);
      };
      QlxStatus made;
      if constexpr (sizeof(R) == 4)
        made = make(__qlxsSSNewTask);
      else
        made = make(__qlxdSSNewTask);
      if (made != QLX_SS_OK) return made;
      edit(task, QLX_SS_ID_MEAN, results.back().data());
      edit(task, QLX_SS_ID_ACCUM_WEIGHTS, pair.data());
      for (size_t k = 0; k < std::size(kCarriers); ++k) {
        if (carried[k]) edit(task, kCarriers[k].id, results[k].data());
      }
      __qlxiSSEditTask(task, QLX_SS_ID_CP_STORAGE, &full);
      __qlxiSSEditTask(task, QLX_SS_ID_COV_STORAGE, &full);
    }
    edit(task, QLX_SS_ID_DATA, part.data());
    edit(task, QLX_SS_ID_WEIGHTS, weights.data());
    SSCompute* const basic = sizeof(R) == 4 ? _qlxsSSBasic : _qlxdSSBasic;
    return basic(task, estimates, method, serial_threads());
  }
};

// Data given in chunks has the mean of one call on them all, to the accuracy of a sum of that many
// terms, whatever the size of the weights: the task carries its sums of weights from call to call.
// As in check_means, data so small that a weighted value may fall below the normal range are not
// checked.
template <class R>
void run_in_chunks(Input& in) {
  const int64_t p = in.within(1, 3), n = in.within(1, kMostObservations);
  const int64_t storage = in.flag() ? QLX_SS_STORAGE_BY_OBSERVATION : QLX_SS_STORAGE_BY_VARIABLE;
  std::vector<R> x(p * n), w(n);
  for (R& v : x) v = R(in.real_within(-1e3, 1e3));
  for (R& v : w) v = any_weight<R>(in);
  std::vector<int64_t> cuts = {0, n};
  for (int64_t k = in.within(0, 3); k > 0; --k) cuts.push_back(in.within(0, n));
  std::sort(cuts.begin(), cuts.end());
  uint64_t estimates = QLX_SS_MEAN;
  std::vector<bool> carried;
  for (const auto& carrier : kCarriers) {
    carried.push_back(in.flag());
    if (carried.back() && in.flag()) estimates |= carrier.estimate;
  }
  const uint64_t method = in.flag() ? QLX_SS_METHOD_RUNNING : QLX_SS_METHOD_POWER_SUMS;
  show("%zu-byte reals, p %d, n %d, storage %d, estimates %#llx, method %#llx, cuts:", sizeof(R),
       int(p), int(n), int(storage), (unsigned long long)estimates, (unsigned long long)method);
  for (const int64_t cut : cuts) show(" %d", int(cut));
  show("\nweights:");
  for (const R v : w) show(" %a", double(v));
  show("\nobservations:");
  for (const R v : x) show(" %a", double(v));
  show("\ncarried in:");
  for (size_t k = 0; k < std::size(kCarriers); ++k)
    show(carried[k] ? " %d" : "", int(kCarriers[k].id));
  show("\n");

  BasicCall<R> whole(p, storage, estimates, method, carried),
      chunked(p, storage, estimates, method, carried);
  const QlxStatus once = whole.add(x, w, n, 0, n);
  QlxStatus status = QLX_SS_OK;
  for (size_t c = 0; c + 1 < cuts.size() && status == QLX_SS_OK; ++c) {
    if (cuts[c] < cuts[c + 1]) status = chunked.add(x, w, n, cuts[c], cuts[c + 1]);
  }
  show("one call: %d, in chunks: %d\n", once, status);
  expect(once == status, "chunks give the status of one call");
  const bool weighed = std::all_of(w.begin(), w.end(), [](R v) { return std::isfinite(v); }) &&
                       std::any_of(w.begin(), w.end(), [](R v) { return v > 0; });
  const R kSmallest = std::ldexp(R(1), std::numeric_limits<R>::min_exponent * 2 / 3);
  const bool checked =
      std::all_of(x.begin(), x.end(), [&](R v) { return v == 0 || std::fabs(v) >= kSmallest; });
  if (status != QLX_SS_OK || !weighed || !checked) return;
  const R largest =
      *std::max_element(x.begin(), x.end(), [](R a, R b) { return std::fabs(a) < std::fabs(b); });
  const double bound = 64 * double(n) * std::numeric_limits<R>::epsilon() * std::fabs(largest);
  for (int64_t j = 0; j < p; ++j) {
    const double one = whole.results.back()[j], many = chunked.results.back()[j];
    show("mean of variable %d: %a in one call, %a in chunks\n", int(j), one, many);
    expect(std::fabs(one - many) <= bound, "chunks give the mean of one call");
  }
}

// Imputation with a prior of any strength and degrees of freedom, and of any size.
void impute(Input& in) {
  int64_t p = in.within(1, 3), n = in.within(1, 12);
  int64_t storage = in.flag() ? QLX_SS_STORAGE_BY_OBSERVATION : QLX_SS_STORAGE_BY_VARIABLE;
  std::vector<double> x = in.array<double>(p * n);
  // Missing is a quiet NaN with its sign set; a signalling NaN with its sign set is observed.
  const auto is_marked = [](double v) {
    constexpr uint64_t kMark = 0xFFF8000000000000;
    return (std::bit_cast<uint64_t>(v) & kMark) == kMark;
  };
  int64_t missing = 0;
  for (double& v : x) {
    if (in.pick(4) == 0) v = -NAN;
    missing += is_marked(v);
  }
  if (missing == 0) x[0] = -NAN, missing = 1;
  const int64_t imputations = in.within(1, 3), steps = in.within(1, 4), block = p * (p + 3) / 2;
  std::vector<double> params = {double(in.within(-1, 5)), double(steps), in.real(),
                                double(imputations), double(missing)};
  int64_t param_count = 5, values_size = imputations * missing;
  int64_t estimates_size = imputations * steps * block, start_size = block;
  int64_t prior_size = in.within(0, (p * p + 3 * p + 4) / 2 + 2);
  std::vector<double> values(values_size), estimates(estimates_size),
      start = in.array<double>(block);
  std::vector<double> prior = in.array<double>(prior_size);
  const double degrees[] = {in.real(),
                            std::ldexp(1.0, int(in.within(0, 70))),
                            double(in.within(0, 1 << 21)),
                            0x1p31,
                            0x1p63,
                            1e300};
  if (prior_size > p + 1) prior[p + 1] = degrees[in.pick(std::size(degrees))];
  const bool with_start = in.flag();
  // A variable with no observed value, which only a start or a prior lets be imputed.
  if (in.flag()) {
    const int64_t empty = in.within(0, p - 1);
    for (int64_t i = 0; i < n; ++i) {
      double& v = x[storage == QLX_SS_STORAGE_BY_OBSERVATION ? i * p + empty : empty * n + i];
      missing += !is_marked(v);
      v = -NAN;
    }
    params[4] = double(missing);
    values.resize(values_size = imputations * missing);
  }
  show("imputation: p %d, n %d, %d missing, %d imputations of %d steps, prior of %d:", int(p),
       int(n), int(missing), int(imputations), int(steps), int(prior_size));
  for (const double v : prior) show(" %a", v);
  show("\n");

  SSTask* task = nullptr;
  if (__qlxdSSNewTask(&task, &p, &n, &storage, x.data(), nullptr, nullptr, 1) != QLX_SS_OK) return;
  __qlxdSSEditMissingVals(task, &param_count, params.data(), with_start ? &start_size : nullptr,
                          with_start ? start.data() : nullptr, &prior_size, prior.data(),
                          &values_size, values.data(), &estimates_size, estimates.data());
  const std::vector<double> given = x;
  const QlxStatus status =
      _qlxdSSMissingValues(task, 0, QLX_SS_METHOD_IMPUTATION, serial_threads());
  show("status %d\n", status);
  expect(status <= 0, "imputation gives success or an error");
  bool some_unobserved = false;
  for (int64_t j = 0; j < p; ++j) {
    bool observed = false;
    for (int64_t i = 0; i < n; ++i)
      observed |=
          !is_marked(given[storage == QLX_SS_STORAGE_BY_OBSERVATION ? i * p + j : j * n + i]);
    some_unobserved |= !observed;
  }
  if (some_unobserved && !with_start && prior_size < block + 2) {
    expect(status == QLX_SS_NO_MISSING_START &&
               std::memcmp(x.data(), given.data(), x.size() * sizeof(double)) == 0,
           "a variable with no observed value, without a start or a prior, is refused untouched");
  }
  expect(__qlxSSDeleteTask(&task) == QLX_SS_OK, "a task is deleted");
}

}  // namespace

// The first byte chooses: most inputs go to the routines one after another on one task.
int statistics(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t choice = in.take<uint8_t>();
  switch (choice >> 1 & 7) {
    case 5: return run_in_chunks<float>(in), 0;
    case 6: return run_in_chunks<double>(in), 0;
    case 7: return impute(in), 0;
    default: return choice & 1 ? run<int64_t>(in) : run<int32_t>(in), 0;
  }
}

}  // namespace zeb::fuzz
