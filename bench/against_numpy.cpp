// Our side of the comparisons with numpy and scipy. tools/reports/beside_numpy.py runs `zeb_bench
// --serve`, times each case's numpy or scipy counterpart in Python, and asks for ours in turn, so
// that both see the same load. A request is a line
//   THREADS ITEMS JOB ARGUMENTS...
// and the answer the best time in nanoseconds for each of the items, or "unknown".
#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/blas.h"
#include "platform/types.h"
#include "rng_stream.h"
#include "zeb/fit.h"
#include "zeb/stats.h"

namespace zeb::bench {
namespace {

int64_t threads_asked = 1;

const ThreadingTable* threading() {
  static ThreadingTable table = [] {
    ThreadingTable made = *zeb_core_threading_table();
    made.max_threads = [] { return threads_asked; };
    return made;
  }();
  return &table;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Under each array of 4 MiB or more, numpy's own arrays lie on huge pages where the system grants
// them on request (as /proc/self/smaps_rollup shows). The arrays on our side are placed alike, so
// that both sides read the same kind of memory.
template <class T>
struct LikeNumpy {
  using value_type = T;
  static constexpr size_t kPage = 4096, kHugePage = size_t{2} << 20, kLeastHuge = size_t{4} << 20;

  LikeNumpy() = default;
  template <class U>
  LikeNumpy(const LikeNumpy<U>&) {}

  T* allocate(size_t count) {
    const bool huge = count * sizeof(T) >= kLeastHuge;
    const size_t alignment = huge ? kHugePage : kPage;
    const size_t bytes = (count * sizeof(T) + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, bytes);
    check(block != nullptr);
    if (huge) madvise(block, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { std::free(block); }

  template <class U>
  bool operator==(const LikeNumpy<U>&) const {
    return true;
  }
};

template <class T>
using Array = std::vector<T, LikeNumpy<T>>;

template <class T>
Array<T> uniform(int64_t count, double low, double high, unsigned seed = 1) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(low, high);
  Array<T> values(count);
  for (T& value : values) value = T(draw(random));
  return values;
}

// JOB vm: sExp HA COUNT LOW HIGH [LOW HIGH], the second interval for a second argument.
template <class T>
Work vector_function(const std::string& symbol, int32_t n, std::istream& intervals) {
  double a_low, a_high, b_low, b_high;
  intervals >> a_low >> a_high;
  const bool binary = static_cast<bool>(intervals >> b_low >> b_high);
  void* entry = dlsym(RTLD_DEFAULT, symbol.c_str());
  if (!entry) return nullptr;
  auto a = std::make_shared<Array<T>>(uniform<T>(n, a_low, a_high, 1));
  auto b = std::make_shared<Array<T>>(binary ? uniform<T>(n, b_low, b_high, 2) : *a);
  auto r = std::make_shared<Array<T>>(n);
  if (binary) {
    const auto function = reinterpret_cast<void (*)(int32_t, const T*, const T*, T*)>(entry);
    return [=] { function(n, a->data(), b->data(), r->data()); };
  }
  const auto function = reinterpret_cast<void (*)(int32_t, const T*, T*)>(entry);
  return [=] { function(n, a->data(), r->data()); };
}

Work vector_function(std::istream& in) {
  std::string name, accuracy;
  int32_t n;
  in >> name >> accuracy >> n;
  const bool is_float = name[0] == 's';
  const char* suffix = accuracy == "HA"   ? "_HA"
                       : accuracy == "LA" ? (is_float ? "_21" : "_50")
                                          : (is_float ? "_11" : "_26");
  const std::string symbol = "_arq" + name + suffix;
  return is_float ? vector_function<float>(symbol, n, in) : vector_function<double>(symbol, n, in);
}

// JOB rng: uniform|box-muller|inverse COUNT, doubles from MT19937, the last two Gaussian by those
// methods, or multinomial COUNT, vectors of the counts of 10 trials in 5 equally likely categories.
Work draws(std::istream& in) {
  std::string law;
  int32_t n;
  in >> law >> n;
  if (law == "multinomial") {
    constexpr int32_t kTrials = 10, kCategories = 5;
    static constexpr double kEqual[kCategories] = {0.2, 0.2, 0.2, 0.2, 0.2};
    auto counts = std::make_shared<Array<int32_t>>(int64_t{n} * kCategories);
    auto stream = new_stream(QLX_BRNG_MT19937, 1);
    return [=] {
      check(_qlxiRngMultinomial(QLX_METHOD_DEFAULT, stream.get(), n, counts->data(), kTrials,
                                kCategories, kEqual) == QLX_OK);
    };
  }
  auto r = std::make_shared<Array<double>>(n);
  auto stream = new_stream(QLX_BRNG_MT19937, 1);
  if (law == "uniform") return [=] { _qlxdRngUniform(0, stream.get(), n, r->data(), 0, 1); };
  if (law != "box-muller" && law != "inverse") return nullptr;
  const int32_t method = law == "inverse" ? QLX_GAUSSIAN_INVERSE : QLX_GAUSSIAN_BOX_MULLER;
  return [=] { _qlxdRngGaussian(method, stream.get(), n, r->data(), 0, 1); };
}

// A branch that follows the data is learnt by the processor when the same few thousand values come
// again and again, as they would not in use: a selection in 10,000 values took a quarter of its
// time on one set of data repeated. Such work goes round several sets, each of its own seed, until
// one set is too long to be learnt.
constexpr int kDataSets = 4;
constexpr int64_t kLongestLearnt = 1'000'000;

Work in_turn(int64_t n, const std::function<Work(unsigned seed)>& make) {
  const int count = n <= kLongestLearnt ? kDataSets : 1;
  auto works = std::make_shared<std::vector<Work>>();
  for (int set = 0; set < count; ++set) works->push_back(make(set + 1));
  auto next = std::make_shared<size_t>(0);
  return [=] { (*works)[(*next)++ % works->size()](); };
}

// A task of p variables and n observations of normal values, with weights between 0 and 1 where
// asked, and room for what is asked.
template <class T>
struct Statistics : NonCopyable {
  Statistics(int64_t p, int64_t n, int64_t layout, bool weighted, int64_t order_count,
             unsigned seed)
      : p(p),
        n(n),
        layout(layout),
        x(p * n),
        weights(weighted ? uniform<T>(n, 0, 1, seed + 100) : Array<T>()),
        mean(p),
        raw2(p),
        variance(p),
        cov(p * p),
        quants(p * order_count),
        order_count(order_count) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    for (T& value : x) value = T(normal(random));
    for_type<T>(__qlxsSSNewTask, __qlxdSSNewTask)(&task, &this->p, &this->n, &this->layout,
                                                  x.data(), weighted ? weights.data() : nullptr,
                                                  nullptr, true);
    const auto edit = for_type<T>(__qlxsSSEditTask, __qlxdSSEditTask);
    edit(task, QLX_SS_ID_MEAN, mean.data());
    edit(task, QLX_SS_ID_RAW2, raw2.data());  // power sums find the variance from it
    edit(task, QLX_SS_ID_CENTRAL2, variance.data());
    edit(task, QLX_SS_ID_COV, cov.data());
    task->covStorage = &kFull;
    for_type<T>(__qlxsSSEditQuantiles, __qlxdSSEditQuantiles)(task, &this->order_count, orders,
                                                              quants.data(), nullptr, nullptr);
  }
  ~Statistics() { __qlxSSDeleteTask(&task); }

  static constexpr int64_t kFull = QLX_SS_MATRIX_FULL;
  int64_t p, n, layout;
  Array<T> x, weights, mean, raw2, variance, cov, quants;
  int64_t order_count;
  T orders[3] = {0.5, 0.25, 0.75};
  SSTask* task = nullptr;
};

// The basic estimates, their method and their data, as a request names them.
struct Basic {
  SSEstimateMask estimates = QLX_SS_MEAN;
  uint64_t method = QLX_SS_METHOD_POWER_SUMS;
  int64_t p = 1, n = 1, layout = QLX_SS_STORAGE_BY_VARIABLE;
  bool weighted = false;
};

template <class T>
Work basic_estimates(const Basic& asked) {
  const auto data =
      std::make_shared<Statistics<T>>(asked.p, asked.n, asked.layout, asked.weighted, 1, 1);
  SSCompute* const routine = for_type<T>(_qlxsSSBasic, _qlxdSSBasic);
  return
      [=] { check(routine(data->task, asked.estimates, asked.method, threading()) == QLX_SS_OK); };
}

// JOB stats: mean|variance|covariance P N obs|var float|double sums|running [weighted], the mean
// alone, with the variance or with the covariance matrix; or quartiles|wmedian N, of doubles, the
// weighted median with equal weights.
Work statistics(std::istream& in) {
  std::string what;
  int64_t n;
  if (in >> what >> n; what == "quartiles" || what == "wmedian") {
    SSCompute* routine = what == "quartiles" ? _qlxdSSQuantiles : _qlxdSSWMedian;
    return in_turn(n, [=](unsigned seed) -> Work {
      const auto data = std::make_shared<Statistics<double>>(
          1, n, QLX_SS_STORAGE_BY_VARIABLE, false, what == "quartiles" ? 3 : 1, seed);
      return [=] {
        check(routine(data->task, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT, threading()) == QLX_SS_OK);
      };
    });
  }
  std::string layout, type, method, weights;
  Basic asked;
  asked.p = n;
  if (!(in >> asked.n >> layout >> type >> method) || (layout != "var" && layout != "obs") ||
      (type != "float" && type != "double") || (method != "sums" && method != "running") ||
      (what != "mean" && what != "variance" && what != "covariance")) {
    return nullptr;
  }
  asked.weighted = in >> weights && weights == "weighted";
  asked.layout = layout == "obs" ? QLX_SS_STORAGE_BY_OBSERVATION : QLX_SS_STORAGE_BY_VARIABLE;
  asked.method = method == "running" ? QLX_SS_METHOD_RUNNING : QLX_SS_METHOD_POWER_SUMS;
  asked.estimates = what == "mean"       ? QLX_SS_MEAN
                    : what == "variance" ? QLX_SS_MEAN | QLX_SS_CENTRAL2
                                         : QLX_SS_MEAN | QLX_SS_COV;
  // The moments take no branch on a value.
  return type == "float" ? basic_estimates<float>(asked) : basic_estimates<double>(asked);
}

// A spline of random values on a general partition with steps between 0.5 and 1.5: linear, or a
// natural or Akima cubic.
struct Spline : NonCopyable {
  enum Kind { kLinear, kNatural, kAkima };

  Spline(int64_t nx, Kind kind, unsigned seed = 1)
      : x(uniform<double>(nx, 0.5, 1.5, 2 * seed + 1)),
        y(uniform<double>(nx, 0.5, 1.5, 2 * seed + 2)),
        coefficients((kind == kLinear ? 2 : 4) * nx),
        kind(kind) {
    x[0] = 0;
    std::partial_sum(x.begin(), x.end(), x.begin());
    zeb_df_kernel_dNewTask1D(&task, nx, x.data(), FIT_GENERAL, 1, y.data(), FIT_BY_FUNCTION,
                             FIT_INT64);
    const int64_t order = kind == kLinear ? FIT_ORDER_LINEAR : FIT_ORDER_CUBIC;
    const int64_t type = kind == kAkima     ? FIT_TYPE_AKIMA
                         : kind == kNatural ? FIT_TYPE_NATURAL
                                            : FIT_TYPE_DEFAULT;
    zeb_df_kernel_dEditPPSpline1D(task, order, type, FIT_BC_FREE_ENDS, nullptr, FIT_IC_NONE,
                                  nullptr, coefficients.data(), FIT_BY_FUNCTION);
  }
  ~Spline() { zeb_df_kernel_DeleteTask(&task); }

  DFStatus construct() const {
    switch (kind) {
      case kLinear: return zeb_df_kernel_dDFLinearSpline1D(task, 0, nullptr, threading());
      case kNatural: return zeb_df_kernel_dDFNaturalCubicSpline1D(task, 0, nullptr, threading());
      case kAkima: return zeb_df_kernel_dDFAkimaCubicSpline1D(task, 0, nullptr, threading());
    }
    return FIT_OK;
  }

  Array<double> x, y, coefficients;
  Kind kind;
  DFTask* task = nullptr;
};

// Interpolation at n sites, or integration over n pairs of limits.
Work evaluation(const std::string& what, int64_t n, std::shared_ptr<Spline> spline, unsigned seed) {
  auto sites =
      std::make_shared<Array<double>>(uniform<double>(n, 0, spline->x.back(), 2 * seed + 3));
  auto r = std::make_shared<Array<double>>(n);
  if (what == "interpolate") {
    return [=] {
      check(zeb_df_kernel_dDFInterpolate1D(spline->task, FIT_VALUES, 0, n, sites->data(),
                                           FIT_NO_HINT, 0, nullptr, nullptr, r->data(), FIT_NO_HINT,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, threading()) == FIT_OK);
    };
  }
  // Each integral spans about five pieces.
  auto ends = std::make_shared<Array<double>>(uniform<double>(n, 0, 10, 2 * seed + 4));
  for (int64_t k = 0; k < n; ++k) (*ends)[k] += (*sites)[k];
  return [=] {
    check(zeb_df_kernel_dDFIntegrate1D(spline->task, 0, n, sites->data(), FIT_NO_HINT, ends->data(),
                                       FIT_NO_HINT, nullptr, nullptr, r->data(), FIT_BY_FUNCTION,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, threading()) == FIT_OK);
  };
}

// JOB fit: the construction of a spline of POINTS points,
//   linear|natural|akima POINTS,
// or interpolation at COUNT sites, or integration over COUNT pairs of limits, on a spline of POINTS
// points built once, a natural cubic or a linear one,
//   interpolate|integrate|interpolate-linear COUNT POINTS.
Work fitting(std::istream& in) {
  std::string what;
  int64_t n, points;
  in >> what >> n;
  const Spline::Kind kind = what == "akima"                                    ? Spline::kAkima
                            : what == "linear" || what == "interpolate-linear" ? Spline::kLinear
                                                                               : Spline::kNatural;
  if (what == "linear" || what == "natural" || what == "akima") {
    return in_turn(n, [=](unsigned seed) -> Work {
      auto spline = std::make_shared<Spline>(n, kind, seed);
      return [=] { check(spline->construct() == FIT_OK); };
    });
  }
  if (!(in >> points)) return nullptr;
  auto spline = std::make_shared<Spline>(points, kind);
  check(spline->construct() == FIT_OK);
  const std::string job = what == "integrate" ? "integrate" : "interpolate";
  return in_turn(n, [=](unsigned seed) { return evaluation(job, n, spline, seed); });
}

Work prepare(const std::string& request) {
  std::istringstream in(request);
  std::string job;
  in >> job;
  if (job == "vm") return vector_function(in);
  if (job == "rng") return draws(in);
  if (job == "stats") return statistics(in);
  if (job == "fit") return fitting(in);
  return nullptr;
}

double seconds(const Work& work, int64_t runs) {
  const auto start = std::chrono::steady_clock::now();
  for (int64_t run = 0; run < runs; ++run) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few samples, each of enough runs to last a few milliseconds, on the wall clock;
// of fewer for work that lasts longer than that.
double best_seconds(const Work& work) {
  constexpr double kSampleSeconds = 0.004, kLong = 0.05;
  const double once = seconds(work, 1);
  const int samples = once < kLong ? 5 : 2;
  const int64_t runs = std::max<int64_t>(1, kSampleSeconds / std::max(once, 1e-9));
  double best = std::numeric_limits<double>::infinity();
  for (int sample = 0; sample < samples; ++sample)
    best = std::min(best, seconds(work, runs) / runs);
  return best;
}

}  // namespace

int serve() {
  std::string current;
  Work work;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    int64_t items;
    in >> threads_asked >> items;
    std::string request;
    std::getline(in >> std::ws, request);
    if (request != current) {
      work = nullptr;  // the last case's data go first
      work = prepare(request);
      current = request;
    }
    if (!work) {
      std::puts("unknown");
    } else {
      std::printf("%.6g\n", best_seconds(work) * 1e9 / items);
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace zeb::bench
