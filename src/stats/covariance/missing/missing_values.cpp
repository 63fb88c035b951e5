// Multiple imputation under a normal model, after Schafer. EM gives a first mean and covariance.
// From there one chain of data augmentation draws in turn the missing values given the parameters,
// and the parameters given the completed data. Every so many steps it delivers an imputation.
#include <initializer_list>

#include "stats/covariance/missing/em.h"
#include "stats/covariance/missing/impute.h"
#include "stats/covariance/missing/posterior.h"

namespace zeb::stats {
namespace {

constexpr i64 kParameterCount = 5;

// With more variables than this a matrix could not even be counted, let alone allocated.
constexpr i64 kMostVariables = i64{1} << 30;

// None if it overflows.
std::optional<i64> product_of(std::initializer_list<i64> factors) {
  i64 product = 1;
  for (const i64 factor : factors) {
    if (__builtin_mul_overflow(product, factor, &product)) return std::nullopt;
  }
  return product;
}

i64 read_or_zero(const SSTask& task, const void* cell) {
  return cell ? read_integer(task, cell) : 0;
}

// The means and a triangle of covariances.
i64 estimate_size(i64 p) { return p * (p + 3) / 2; }

template <class T>
struct Job {
  Table<T> data;
  i64 em_iterations = 50, steps = 30;
  T tolerance = T(0.001);
  i64 imputations = 0, missing_count = 0;

  // Each may be null.
  const T *start = nullptr, *prior = nullptr;
  T *imputed = nullptr, *estimates = nullptr;
};

template <class T>
QlxStatus read_parameters(const T* given, Job<T>& job) {
  const auto em_iterations = as_count(given[0]), steps = as_count(given[1]);
  const T tolerance = given[2];
  const auto imputations = as_count(given[3]), missing_count = as_count(given[4]);
  if (em_iterations > 0) job.em_iterations = *em_iterations;
  if (steps > 0) job.steps = *steps;
  if (!(tolerance <= 0)) job.tolerance = tolerance;  // a NaN is kept, and is never met

  const std::optional<i64> size = product_of({job.data.p, std::max<i64>(job.data.n, 0)});
  if (!size) return QLX_SS_BAD_COUNT;
  if (!missing_count) return QLX_SS_BAD_MISSING_PARAMS;
  if (*missing_count != std::count_if(job.data.x, job.data.x + *size, is_missing<T>))
    return QLX_SS_BAD_MISSING_COUNT;
  job.imputations = imputations.value_or(0);
  job.missing_count = *missing_count;
  return job.imputations > 0 && job.missing_count > 0 ? QLX_SS_OK : QLX_SS_BAD_MISSING_PARAMS;
}

template <class T>
QlxStatus read_arrays(const SSTask& task, Job<T>& job) {
  if (job.data.p > kMostVariables) return QLX_SS_NO_MEMORY;
  const i64 one_estimate = estimate_size(job.data.p);
  if (read_or_zero(task, task.mvInitEstN) == one_estimate) job.start = reals<T>(task.mvInitEst);
  if (read_or_zero(task, task.mvBuf1N) >= one_estimate + 2) job.prior = reals<T>(task.mvBuf1);

  job.imputed = reals<T>(task.mvBuf2);
  if (job.imputed &&
      read_or_zero(task, task.mvBuf2N) != product_of({job.imputations, job.missing_count}))
    return QLX_SS_BAD_MISSING_VALUES_SIZE;
  const i64 estimates_size = read_or_zero(task, task.mvBuf3N);
  if (estimates_size != 0) job.estimates = reals<T>(task.mvBuf3);
  if (job.estimates && estimates_size != product_of({job.imputations, job.steps, one_estimate}))
    return QLX_SS_BAD_MISSING_ESTIMATES_SIZE;
  return job.imputed || job.estimates ? QLX_SS_OK : QLX_SS_NO_MISSING_OUTPUT;
}

// The data say nothing of a variable that has no observed value: EM leaves it where the default
// start puts it, at mean 0 and variance 1, and the chain would draw its values from that alone.
template <class T>
bool some_variable_is_unobserved(const Table<T>& data) {
  for (i64 v = 0; v < data.p; ++v) {
    bool observed = false;
    for (i64 i = 0; i < data.n && !observed; ++i) observed = !is_missing(data(i, v));
    if (!observed) return true;
  }
  return false;
}

template <class T>
void store_estimate(const IncompleteData<T>& data, const Bordered<T>& theta, T* estimate) {
  theta.store(estimate);
  data.move_from_origin(estimate);
}

// The result also goes to the first of the estimates, where it stays if the chain fails at once.
template <class T>
QlxStatus estimate_by_em(const Job<T>& job, IncompleteData<T>& data, Bordered<T>& theta) {
  if (job.start) {
    theta.load(job.start);
  } else {
    theta.clear();
    for (i64 v = kConstant; v < theta.p(); ++v) theta(v, v) = v == kConstant ? -1 : 1;
  }
  data.move_to_origin(theta);
  if (const QlxStatus status =
          ExpectationMaximization<T>(data).run(theta, job.em_iterations, job.tolerance))
    return status;
  theta(kConstant, kConstant) = -1;  // n · (1/n) may have left it an ulp off
  if (job.estimates) store_estimate(data, theta, job.estimates);
  return QLX_SS_OK;
}

template <class T>
QlxStatus run_chain(const Job<T>& job, IncompleteData<T>& data, Bordered<T>& theta,
                    NormalSource& source) {
  Imputer<T> imputer(data, source);
  Posterior<T> posterior(job.data.p, source);
  if (!imputer.ready() || !posterior.ready()) return QLX_SS_NO_MEMORY;
  posterior.start_from(job.prior, data.origin.get());
  for (i64 i = 0; i < job.imputations; ++i) {
    T* imputed = job.imputed ? job.imputed + i * job.missing_count : nullptr;
    for (i64 step = 0; step < job.steps; ++step) {
      if (const QlxStatus status = imputer.SSMissingImpute(theta, imputed)) return status;
      if (const QlxStatus status =
              posterior.SSMissingDrawParams(imputer.completed(), job.data.n, theta))
        return status;
      if (job.estimates)
        store_estimate(data, theta,
                       job.estimates + (i * job.steps + step) * estimate_size(job.data.p));
    }
  }
  return QLX_SS_OK;
}

template <class T>
QlxStatus SSMissingValuesCore(const Job<T>& job) {
  NormalSource source;
  if (const QlxStatus status = source.open()) return status;
  IncompleteData<T> data(job.data);
  Bordered<T> theta(job.data.p);
  if (!data.ready() || !theta.ready()) return QLX_SS_NO_MEMORY;
  if (const QlxStatus status = estimate_by_em(job, data, theta)) return status;
  return run_chain(job, data, theta, source);
}

QlxStatus check_missing_values(const SSTask& task, u64 method) {
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  if (!task.nObservations) return QLX_SS_BAD_COUNT;
  if (!task.x && at_least(task, task.nObservations, 1)) return QLX_SS_NO_DATA;
  if (!is_exactly_a_layout(read_or_zero(task, task.xStorage))) return QLX_SS_BAD_STORAGE;
  if (!task.mvParams) return QLX_SS_NO_MISSING_PARAMS;
  if (!task.mvParamN) return QLX_SS_NO_MISSING_PARAM_COUNT;
  if (!equals(task, task.mvParamN, kParameterCount)) return QLX_SS_BAD_MISSING_PARAM_COUNT;
  if (task.mvBuf2 && !task.mvBuf2N) return QLX_SS_NO_MISSING_VALUES_SIZE;
  if (!task.mvBuf2 && task.mvBuf2N) return QLX_SS_NO_MISSING_VALUES;
  if (!(task.mvBuf3 && task.mvBuf3N) && read_or_zero(task, task.mvBuf2N) == 0)
    return QLX_SS_NO_MISSING_OUTPUT;
  return method & QLX_SS_METHOD_IMPUTATION ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

template <class T>
QlxStatus impute_missing_values(const SSTask& task, u64 method) {
  if (const QlxStatus status = check_missing_values(task, method)) return status;
  const auto [x, p, n, by_variable] = observations<T>(task);
  Job<T> job = {{const_cast<T*>(x), p, n, by_variable}};
  if (const QlxStatus status = read_parameters(reals<T>(task.mvParams), job)) return status;
  if (const QlxStatus status = read_arrays(task, job)) return status;
  if (!job.start && !job.prior && some_variable_is_unobserved(job.data))
    return QLX_SS_NO_MISSING_START;
  return SSMissingValuesCore(job);
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSMissingValues(SSTask* task, SSEstimateMask, u64 method, const ThreadingTable*) {
  return stats::impute_missing_values<double>(*task, method);
}

QlxStatus _qlxsSSMissingValues(SSTask* task, SSEstimateMask, u64 method, const ThreadingTable*) {
  return stats::impute_missing_values<float>(*task, method);
}
