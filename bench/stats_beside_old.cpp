// The statistics routines whose arithmetic changes most often, timed beside those of an older build
// of the module by `./dev bench old`: the robust covariance, outlier detection, the pooled
// covariance, imputation and the basic estimates at every shape. Each module is called through its
// own exports, on a task that it makes, with the threading table of its own core held to one
// thread. An item is one value of the data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "beside_old.h"
#include "harness.h"
#include "platform/types.h"
#include "support/weight_families.h"
#include "zeb/stats.h"

namespace zeb::bench {
namespace {

constexpr i64 kByVariable = QLX_SS_STORAGE_BY_VARIABLE,
              kByObservation = QLX_SS_STORAGE_BY_OBSERVATION;

// What a case is: the routine, what the call asks of it, and the data's layout; the variables and
// observations come from the size that it is timed at.
struct Request {
  const char* routine;  // the export of the precision that the case's task takes
  SSEstimateMask estimates;
  u64 method;
  i64 layout;
  i64 p = 0, n = 0;
};

// Normal values, the same in every process and for both modules; where `missing` is above 0, that
// share of them is marked missing, as imputation takes it.
std::vector<double> normal_data(i64 count, double missing = 0) {
  std::mt19937_64 engine(count);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  std::vector<double> values(count);
  for (double& value : values) value = uniform(engine) < missing ? -NAN : normal(engine);
  return values;
}

// The weights of the weighted estimates: spread from 0.1 to 10, as weights of readings are.
std::vector<double> weights_of(i64 n, double least_exponent = -1, double largest_exponent = 1) {
  std::mt19937_64 engine(n + 1);
  std::uniform_real_distribution<double> exponent(least_exponent, largest_exponent);
  std::vector<double> weights(n);
  for (double& weight : weights) weight = std::pow(10.0, exponent(engine));
  return weights;
}

// The weights that users bring, as the tests take them, within what the old module answers:
// uniform, importance weights exp(-L u) / max formed from log-weights, frequencies, lognormal
// weights, weights mostly 0, all tiny, all huge, and one weight far above many ones.
template <class T = double>
std::vector<test::WeightFamily> timed_weight_families() {
  std::vector<test::WeightFamily> timed;
  for (const test::WeightFamily& family :
       test::weight_families<T>(test::WeightReach::kOlderModule)) {
    if (family.timed) timed.push_back(family);
  }
  return timed;
}

// A family's name in the benchmarks' case names: "importance L = 50", "one 10^12 among ones".
std::string label(const test::WeightFamily& family) {
  if (family.kind == test::WeightKind::kImportance)
    return std::string(family.name) + " L = " + std::to_string(i64(family.parameter));
  if (family.kind == test::WeightKind::kOneHeavy)
    return "one 10^" + std::to_string(i64(std::log10(family.parameter))) + " among ones";
  return family.name;
}

// n weights of a family, the same in every process and for both modules.
std::vector<double> weights_of_family(const test::WeightFamily& family, i64 n) {
  std::mt19937 engine(u32(n + 2));
  return test::weights_of<double>(family, n, engine);
}

int64_t one_thread() { return 1; }

// The task's exports of each precision, by name.
template <class T>
struct RealExports;
template <>
struct RealExports<double> {
  static constexpr const char *kNewTask = "__qlxdSSNewTask", *kEditTask = "__qlxdSSEditTask";
  using NewTask = decltype(__qlxdSSNewTask);
  using EditTask = decltype(__qlxdSSEditTask);
};
template <>
struct RealExports<float> {
  static constexpr const char *kNewTask = "__qlxsSSNewTask", *kEditTask = "__qlxsSSEditTask";
  using NewTask = decltype(__qlxsSSNewTask);
  using EditTask = decltype(__qlxsSSEditTask);
};

// The exports of one module that a case calls, and its core's threading table held to one thread.
template <class T>
struct Exports {
  using Names = RealExports<T>;

  explicit Exports(void* module)
      : new_task(exported<typename Names::NewTask>(module, Names::kNewTask)),
        edit_reals(exported<typename Names::EditTask>(module, Names::kEditTask)),
        edit_integers(exported<decltype(__qlxiSSEditTask)>(module, "__qlxiSSEditTask")),
        remove(exported<decltype(__qlxSSDeleteTask)>(module, "__qlxSSDeleteTask")),
        threads(
            *exported<decltype(zeb_core_threading_table)>(module, "zeb_core_threading_table")()) {
    threads.max_threads = one_thread;
  }

  typename Names::NewTask* new_task;
  typename Names::EditTask* edit_reals;
  decltype(&__qlxiSSEditTask) edit_integers;
  decltype(&__qlxSSDeleteTask) remove;
  ThreadingTable threads;
};

// A task of one module on data of its own, in T, with the buffers that it is given.
template <class T>
class ModuleTask : NonCopyable {
 public:
  ModuleTask(void* module, const Request& request, const std::vector<double>& data)
      : exports_(module),
        routine_(exported<SSCompute>(module, request.routine)),
        request_(request),
        data_(data.begin(), data.end()),
        x_(data_) {
    exports_.new_task(&task_, &request_.p, &request_.n, &request_.layout, x_.data(), nullptr,
                      nullptr, 1);
  }
  ~ModuleTask() { exports_.remove(&task_); }

  void reals(int id, const std::vector<double>& values) {
    exports_.edit_reals(task_, id, reals_.emplace_back(values.begin(), values.end()).data());
  }
  void integers(int id, std::vector<i64> values) {
    exports_.edit_integers(task_, id, integers_.emplace_back(std::move(values)).data());
  }
  void result(int id, i64 size) { reals(id, std::vector<double>(size)); }
  // A buffer that holds zeros as each call begins, as sums of a task's first call do.
  void zeroed(int id, i64 size) {
    result(id, size);
    zeroed_.push_back(&reals_.back());
  }

  // Imputation writes its values into the data, so a call that does starts from the data again.
  void call(bool restores_data) {
    if (restores_data) std::ranges::copy(data_, x_.begin());
    for (std::vector<T>* sums : zeroed_) std::ranges::fill(*sums, T{0});
    if (routine_(task_, request_.estimates, request_.method, &exports_.threads) != QLX_SS_OK) {
      std::fprintf(stderr, "%s failed\n", request_.routine);
      std::abort();
    }
    keep(x_);
  }

 private:
  Exports<T> exports_;
  SSCompute* routine_;
  Request request_;
  std::vector<T> data_, x_;
  SSTask* task_ = nullptr;
  std::deque<std::vector<T>> reals_;
  std::deque<std::vector<i64>> integers_;
  std::vector<std::vector<T>*> zeroed_;
};

template <class T>
using Buffers = std::function<void(ModuleTask<T>&, const Request&)>;

// "8x10^4": p variables of n observations, n a power of ten.
RoutineSize sized(i64 p, int ten_to) {
  return {std::to_string(p) + "x10^" + std::to_string(ten_to), p * i64(std::pow(10, ten_to))};
}

// "4x100000": p variables of as many observations as make `values` values in all.
RoutineSize spread_over(i64 p, i64 values) {
  return {std::to_string(p) + "x" + std::to_string(values / p), values};
}

// The variables of a size, the number that its name starts with.
i64 variables_of(const RoutineSize& size) { return std::stoll(size.name); }

// The case's calls in both modules, for each place, each on a task and data of its own, in T.
template <class T = double>
MakeRoutineCalls calls_of(Request request, std::type_identity_t<Buffers<T>> buffers,
                          double missing = 0) {
  return [=](std::array<void*, 2> modules, const RoutineSize& size, int places) {
    Request sized = request;
    sized.p = variables_of(size);
    sized.n = size.values / sized.p;
    const std::vector<double> data = normal_data(sized.p * sized.n, missing);
    std::vector<Work> works;
    for (int place = 0; place < places; ++place) {
      for (void* const module : modules) {
        auto task = std::make_shared<ModuleTask<T>>(module, sized, data);
        buffers(*task, sized);
        works.push_back([task, restores = missing > 0] { task->call(restores); });
      }
    }
    return works;
  };
}

void robust_covariance() {
  time_routine_beside_old(
      "robust covariance", {"_qlxdSSRobustCovariance"}, {sized(8, 3), sized(8, 4), sized(8, 5)},
      calls_of({"_qlxdSSRobustCovariance", 0, QLX_SS_METHOD_BIWEIGHT, kByObservation},
               [](ModuleTask<double>& task, const Request& request) {
                 task.integers(QLX_SS_ID_ROBUST_COV_STORAGE, {QLX_SS_MATRIX_FULL});
                 task.result(QLX_SS_ID_ROBUST_MEAN, request.p);
                 task.result(QLX_SS_ID_ROBUST_COV, request.p * request.p);
               }));
}

// From either start, at the default alpha and tolerance.
void outlier_detection(const char* name, double start) {
  time_routine_beside_old(
      name, {"_qlxdSSOutliersDetection"}, {sized(8, 3), sized(8, 4), sized(8, 5)},
      calls_of({"_qlxdSSOutliersDetection", 0, QLX_SS_METHOD_OUTLIERS, kByObservation},
               [=](ModuleTask<double>& task, const Request& request) {
                 task.integers(QLX_SS_ID_OUTLIER_PARAM_COUNT, {3});
                 task.reals(QLX_SS_ID_OUTLIER_PARAMS, {start, 0.05, 0.005});
                 task.result(QLX_SS_ID_OUTLIER_WEIGHTS, request.n);
               }));
}

// Two groups, alternating, both with results of their own.
template <class T>
void pooled_buffers(ModuleTask<T>& task, const Request& request) {
  std::vector<i64> labels(request.n);
  for (i64 i = 0; i < request.n; ++i) labels[i] = i % 2;
  task.integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 1});
  task.integers(QLX_SS_ID_POOLED_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.integers(QLX_SS_ID_GROUP_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  task.result(QLX_SS_ID_POOLED_MEAN, request.p);
  task.result(QLX_SS_ID_POOLED_COV, request.p * request.p);
  task.result(QLX_SS_ID_GROUP_MEANS, 2 * request.p);
  task.result(QLX_SS_ID_GROUP_COV, 2 * request.p * request.p);
}

// Weights from 0.5 to 2.
std::vector<double> near_weights(i64 n) {
  std::mt19937_64 engine(n + 2);
  std::uniform_real_distribution<double> exponent(-1, 1);
  std::vector<double> weights(n);
  for (double& weight : weights) weight = std::exp2(exponent(engine));
  return weights;
}

// The same weights with the first 10^4 times as heavy, which outweighs none of the rest's total.
std::vector<double> one_far_weight(i64 n) {
  std::vector<double> weights = near_weights(n);
  weights[0] *= 1e4;
  return weights;
}

// The pooled covariance in double, and in float as `precision` says, each on the weight families
// within its format's reach of the old module.
template <class T>
void pooled_covariance(const std::string& precision, const char* routine) {
  const Request request = {
      routine, QLX_SS_POOLED_MEAN | QLX_SS_POOLED_COV | QLX_SS_GROUP_MEANS | QLX_SS_GROUP_COV,
      QLX_SS_METHOD_RUNNING, kByObservation};
  const std::vector<RoutineSize> sizes = {sized(4, 4), sized(4, 5), sized(4, 6)};
  const std::string name = "pooled covariance" + precision;
  time_routine_beside_old(name, {routine}, sizes, calls_of<T>(request, pooled_buffers<T>));
  time_routine_beside_old(name + ", weights 0.5 to 2", {routine}, sizes,
                          calls_of<T>(request, [](ModuleTask<T>& task, const Request& r) {
                            pooled_buffers(task, r);
                            task.reals(QLX_SS_ID_WEIGHTS, near_weights(r.n));
                          }));
  time_routine_beside_old(name + ", one weight 10^4 times the rest", {routine}, sizes,
                          calls_of<T>(request, [](ModuleTask<T>& task, const Request& r) {
                            pooled_buffers(task, r);
                            task.reals(QLX_SS_ID_WEIGHTS, one_far_weight(r.n));
                          }));
  for (const test::WeightFamily& family : timed_weight_families<T>()) {
    time_routine_beside_old(name + ", " + label(family) + " weights", {routine}, sizes,
                            calls_of<T>(request, [family](ModuleTask<T>& task, const Request& r) {
                              pooled_buffers(task, r);
                              task.reals(QLX_SS_ID_WEIGHTS, weights_of_family(family, r.n));
                            }));
  }
}

// The weighted median of each of 4 variables, in double, and in float as `precision` says.
template <class T>
void weighted_median(const std::string& precision, const char* routine) {
  const Request request = {routine, 0, 0, kByObservation};
  for (const test::WeightFamily& family : timed_weight_families()) {
    // Weights near 10^-300 and 10^300 have no float.
    const bool beyond_float =
        family.kind == test::WeightKind::kAllTiny || family.kind == test::WeightKind::kAllHuge;
    if (std::is_same_v<T, float> && beyond_float) continue;
    time_routine_beside_old("weighted median" + precision + ", " + label(family) + " weights",
                            {routine}, {sized(4, 3), sized(4, 5)},
                            calls_of<T>(request, [family](ModuleTask<T>& task, const Request& r) {
                              task.reals(QLX_SS_ID_WEIGHTS, weights_of_family(family, r.n));
                              task.reals(QLX_SS_ID_QUANT_ORDERS, {0.5});
                              task.result(QLX_SS_ID_QUANTS, r.p);
                            }));
  }
}

// A twentieth of the values missing; two imputations of five steps each.
constexpr double kMissingShare = 0.05;
constexpr i64 kImputations = 2, kSteps = 5;

void imputation() {
  time_routine_beside_old(
      "imputation", {"_qlxdSSMissingValues"}, {sized(4, 3), sized(4, 4), sized(4, 5)},
      calls_of(
          {"_qlxdSSMissingValues", 0, QLX_SS_METHOD_IMPUTATION, kByObservation},
          [](ModuleTask<double>& task, const Request& request) {
            const std::vector<double> data = normal_data(request.p * request.n, kMissingShare);
            const i64 missing = std::ranges::count_if(data, [](double x) { return x != x; });
            task.integers(QLX_SS_ID_MISSING_PARAM_COUNT, {5});
            task.reals(QLX_SS_ID_MISSING_PARAMS,
                       {0, double(kSteps), 0, double(kImputations), double(missing)});
            task.integers(QLX_SS_ID_MISSING_VALUES_SIZE, {kImputations * missing});
            task.result(QLX_SS_ID_MISSING_VALUES, kImputations * missing);
          },
          kMissingShare));
}

// The buffers of the variance and covariance: the mean, the moments, and the full matrix.
template <class T>
void estimate_buffers(ModuleTask<T>& task, const Request& request) {
  task.integers(QLX_SS_ID_COV_STORAGE, {QLX_SS_MATRIX_FULL});
  for (const int id : {QLX_SS_ID_MEAN, QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2})
    task.result(id, request.p);
  task.result(QLX_SS_ID_COV, request.p * request.p);
}

// The same with the weights given.
template <class T>
void weighted_buffers(ModuleTask<T>& task, const Request& request,
                      const std::vector<double>& weights) {
  task.reals(QLX_SS_ID_WEIGHTS, weights);
  estimate_buffers(task, request);
}

// The weighted variance by each method that makes a pass, of weights spread from 10^-4 to 2,
// whose least falls as the count grows and which no heavy weight outweighs: those keep the plain
// sums too. And the weighted mean of one variable in a first call with the sums of weights, which
// a task that goes on in chunks makes.
void weighted_basic() {
  const auto spread = [](ModuleTask<double>& task, const Request& request) {
    weighted_buffers(task, request, weights_of(request.n, -4, std::log10(2.0)));
  };
  for (const auto& [name, method] :
       {std::pair{"running", QLX_SS_METHOD_RUNNING}, {"power sums", QLX_SS_METHOD_POWER_SUMS}}) {
    time_routine_beside_old(
        std::string("weighted variance, weights spread 10^-4 to 2, ") + name, {"_qlxdSSBasic"},
        {sized(16, 4), sized(16, 5)},
        calls_of({"_qlxdSSBasic", QLX_SS_CENTRAL2, u64(method), kByVariable}, spread));
  }
  time_routine_beside_old(
      "weighted mean, first call with accumWeights", {"_qlxdSSBasic"}, {sized(1, 5), sized(1, 6)},
      calls_of({"_qlxdSSBasic", QLX_SS_MEAN, QLX_SS_METHOD_POWER_SUMS, kByVariable},
               [](ModuleTask<double>& task, const Request& request) {
                 task.reals(QLX_SS_ID_WEIGHTS, weights_of(request.n));
                 task.result(QLX_SS_ID_MEAN, request.p);
                 task.zeroed(QLX_SS_ID_ACCUM_WEIGHTS, 2);
               }));
}

// The buffers of a task that goes on in chunks, each call after the first going on from the last:
// where weighted, the weights over n, so that the total of many calls stays near their count, in
// the band of either precision.
template <class T>
void going_on(ModuleTask<T>& task, const Request& request, bool weighted) {
  if (weighted) {
    std::vector<double> weights = weights_of(request.n);
    for (double& weight : weights) weight /= double(request.n);
    task.reals(QLX_SS_ID_WEIGHTS, weights);
  }
  task.result(QLX_SS_ID_MEAN, request.p);
  if (request.estimates & QLX_SS_CENTRAL2) {
    for (const int id : {QLX_SS_ID_RAW2, QLX_SS_ID_CENTRAL2}) task.result(id, request.p);
  }
  task.result(QLX_SS_ID_ACCUM_WEIGHTS, 2);
}

// The mean, and the mean and variance, of one variable in calls that go on from earlier ones,
// weighted and unweighted, in both precisions.
template <class T>
void going_on_in(const char* precision, const char* routine) {
  for (const bool weighted : {true, false}) {
    for (const auto& [method_name, method] :
         {std::pair{"running", QLX_SS_METHOD_RUNNING}, {"power sums", QLX_SS_METHOD_POWER_SUMS}}) {
      for (const auto& [estimate_name, estimates] :
           {std::pair{"mean", QLX_SS_MEAN}, {"variance", QLX_SS_MEAN | QLX_SS_CENTRAL2}}) {
        time_routine_beside_old(
            std::string(weighted ? "weighted " : "") + estimate_name + ", call that goes on, " +
                method_name + ", " + precision,
            {routine}, {sized(1, 5), sized(1, 6)},
            calls_of<T>({routine, estimates, u64(method), kByVariable},
                        [weighted](ModuleTask<T>& task, const Request& request) {
                          going_on(task, request, weighted);
                        }));
      }
    }
  }
}

// Every call of the basic estimates' shapes reads this many values, spread over 1, 2, 4 and 16
// variables.
constexpr i64 kBasicValues = 400000;

// How a shape of the basic estimates weighs its observations: by no weights or by a family of them,
// in a call without the pair of sums of weights or in a first call with it; and whether it is
// timed in both layouts, or only in the one its estimate is usually given (the variance by
// variable, the covariance by observation).
struct Weighing {
  std::optional<test::WeightFamily> family;
  bool pair, both_layouts;
};

// Both layouts without weights and with uniform ones, and the pair with each; every other family of
// weights in the usual layout.
template <class T>
std::vector<Weighing> weighings() {
  std::vector<Weighing> all = {{{}, false, true}, {{}, true, false}};
  for (const test::WeightFamily& family : timed_weight_families<T>()) {
    const bool uniform = family.kind == test::WeightKind::kUniform;
    all.push_back({family, false, uniform});
    if (uniform) all.push_back({family, true, false});
  }
  return all;
}

// "weighted covariance by observation, uniform weights, running, with accumWeights, float"
std::string shape_name(const char* estimate, bool by_variable, const char* method,
                       const Weighing& weighing, const char* precision) {
  std::string name = weighing.family ? "weighted " : "";
  name += std::string(estimate) + (by_variable ? " by variable, " : " by observation, ");
  if (weighing.family) name += label(*weighing.family) + " weights, ";
  return name + method + (weighing.pair ? ", with accumWeights, " : ", ") + precision;
}

// The variance and the covariance by each method, at every shape of 400,000 values, with and
// without weights, in T.
template <class T>
void basic_shapes(const char* precision, const char* routine) {
  const std::vector<RoutineSize> sizes = {
      spread_over(1, kBasicValues), spread_over(2, kBasicValues), spread_over(4, kBasicValues),
      spread_over(16, kBasicValues)};
  const std::pair<const char*, u64> methods[] = {{"running", QLX_SS_METHOD_RUNNING},
                                                 {"power sums", QLX_SS_METHOD_POWER_SUMS},
                                                 {"given mean", QLX_SS_METHOD_GIVEN_MEAN}};
  const std::pair<const char*, SSEstimateMask> estimates[] = {{"variance", QLX_SS_CENTRAL2},
                                                              {"covariance", QLX_SS_COV}};
  for (const Weighing& weighing : weighings<T>()) {
    const Buffers<T> buffers = [weighing](ModuleTask<T>& task, const Request& request) {
      if (weighing.family)
        task.reals(QLX_SS_ID_WEIGHTS, weights_of_family(*weighing.family, request.n));
      estimate_buffers(task, request);
      if (weighing.pair) task.zeroed(QLX_SS_ID_ACCUM_WEIGHTS, 2);
    };
    for (const auto& [estimate_name, estimate] : estimates) {
      for (const bool by_variable : {true, false}) {
        if (!weighing.both_layouts && by_variable != (estimate == QLX_SS_CENTRAL2)) continue;
        for (const auto& [method_name, method] : methods) {
          time_routine_beside_old(
              shape_name(estimate_name, by_variable, method_name, weighing, precision), {routine},
              sizes,
              calls_of<T>({routine, estimate, method, by_variable ? kByVariable : kByObservation},
                          buffers));
        }
      }
    }
  }
}

const Suite suite([] {
  robust_covariance();
  outlier_detection("outlier detection", QLX_SS_OUTLIER_START_MEDIAN);
  outlier_detection("outlier detection from the Mahalanobis start",
                    QLX_SS_OUTLIER_START_MAHALANOBIS);
  pooled_covariance<double>("", "_qlxdSSPooledCovariance");
  pooled_covariance<float>(" in float", "_qlxsSSPooledCovariance");
  weighted_median<double>("", "_qlxdSSWMedian");
  weighted_median<float>(" in float", "_qlxsSSWMedian");
  imputation();
  weighted_basic();
  going_on_in<double>("double", "_qlxdSSBasic");
  going_on_in<float>("float", "_qlxsSSBasic");
  basic_shapes<double>("double", "_qlxdSSBasic");
  basic_shapes<float>("float", "_qlxsSSBasic");
});

}  // namespace
}  // namespace zeb::bench
