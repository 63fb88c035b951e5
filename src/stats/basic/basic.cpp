// The basic estimates: by a pass over the data, or from sums that the caller already holds.
#include "stats/basic/basic.h"

#include <algorithm>
#include <cmath>

#include "stats/basic/chunks.h"
#include "stats/basic/finish.h"
#include "stats/basic/observation_pass.h"

namespace zeb::stats {
namespace {

template <class T>
void copy_selected(const Request& request, const T* source, Estimate estimate) {
  T* buffer = request.buffer<T>(estimate);
  if (buffer != source) request.for_each_selected([&](i64 j) { buffer[j] = source[j]; });
}

// The span of the weights of earlier calls where the task keeps it, and otherwise their total
// counted as one weight; and the binary exponent of that total at the caller's scale. A pass
// without weights takes a total of which the task keeps nothing as a count of ones, as one call on
// all the data would, so that it needs no scale.
template <class T>
WeightSpan carried_span(const Request& request, int& total_exponent) {
  WeightSpan total;
  if (const auto kept = kept_total<T>(request)) {
    total.add(kept->first);
    // A total that is not finite sets no span, and stays so.
    if (kept->first > 0 && std::isfinite(kept->first))
      total = {total.least - kept->second, total.largest - kept->second};
  } else if (const T* pair = reals<T>(request.task.accumWeights)) {
    total.add(pair[0]);
  }
  total_exponent = total.largest;
  if (const auto kept = kept_span<T>(request)) return *kept;
  const bool counts_ones = !request.from_sums && !request.task.weights && !kept_total<T>(request);
  return counts_ones ? WeightSpan{} : total;
}

// Whether the pass takes an origin of its data by their weights, as a first call does by the
// running method, or under a given mean where a later call may go on from it. The tally that
// serves it only saves a read of the weights, and an origin without it tallies them itself.
template <class T>
bool takes_origin_by_weight(const Request& request) {
  const T* pair = reals<T>(request.task.accumWeights);
  const bool by_data = request.method == Method::kRunning ||
                       (request.method == Method::kGivenMean && pair && request.needs_matrix());
  return by_data && request.origin != OriginRule::kZero && !request.from_sums &&
         request.task.weights && (!pair || pair[0] == 0);
}

// The plan of a call, from what the task keeps of the weights of earlier calls and one look at the
// weights of its pass, with the scaled copy of them where it scales them, and the tally of the
// weights that the pass reads where it takes their origin by weight.
template <class T>
bool plan_call(const Request& request, WeightPlan<T>& plan, Scratch<T>& scaled, BlockTally& tally) {
  int carried_exponent = 0;
  const WeightSpan span = carried_span<T>(request, carried_exponent);
  const T* weights = request.from_sums ? nullptr : reals<T>(request.task.weights);
  const i64 n = request.from_sums ? 0 : observations<T>(request.task).n;
  const auto carried_at = [&](int scale) { return carried_weights_at<T>(request, scale); };
  const bool tallies = takes_origin_by_weight<T>(request);
  if (tallies && !tally.start_with_room(n)) return false;
  return plan_weights(weights, n, span, carried_exponent, carried_at, WeightPlan<T>::kPowersOfSums,
                      plan, scaled, tallies ? &tally : nullptr);
}

// The kernels add weights to the total and the squares alone, which costs a weight less. Where
// the divisors need the sum of each weight times those before it, as where one weight outweighs
// the rest, it is formed from the weights once more, after those of the earlier calls, keeping what
// its additions round off: after a heavy weight the light ones' terms are nearly alike, and plain
// additions would round them all the same way. Kernels that formed it as they went, as the plan
// foresaw, leave it in the state, the same sum.
template <class T>
void complete_earlier(const Request& request, WeightSums<T> carried, const Accumulators<T>& state,
                      WeightSums<T>& sums) {
  if (!sums.cancels()) return;
  const T* weights = reals<T>(request.task.weights);
  const i64 n = observations<T>(request.task).n;
  if (!weights) {
    carried.add_ones(T(n));
    sums.earlier = carried.earlier;
    return;
  }
  if (state.forms_earlier) {
    sums.earlier = state.earlier.kept().earlier;
    return;
  }
  WeightAccumulator<T, true> accumulator = {carried};
  add_in_runs_without_squares(accumulator, weights, n,
                              rounds_to_nearest_keeping_subnormals(read_mxcsr()));
  sums.earlier = accumulator.kept().earlier;
}

// Without a positive total the power sums leave the raw moments undivided, as sums of the weighted
// values, which are those of the caller's weights.
template <class T>
void undivided_to_callers_scale(const Request& request, WeightSums<T> weights) {
  if (request.method != Method::kPowerSums || weights.total > 0 || request.scale == 0) return;
  for (const Estimate raw : kRawMoments) {
    if (!request.needs(raw)) continue;
    T* moment = request.buffer<T>(raw);
    request.for_each_selected([&](i64 j) { moment[j] = std::ldexp(moment[j], -request.scale); });
  }
}

// One pass over the data, whose kernels keep what their sums round off where the plan says.
template <class T>
QlxStatus accumulate(Request& request, Threads threads, const WeightPlan<T>& plan) {
  SSBasicContext<T> pass(request, threads);
  if (!pass.ready()) return QLX_SS_NO_MEMORY;
  Accumulators<T>& state = pass.state();

  // The pass writes every cross-product, so it may use the caller's matrix only if all are wanted.
  Scratch<T> own_matrix;
  if (request.needs_matrix()) {
    const SymmetricMatrix<T> carrier = request.matrix<T>(carrying_matrix(request));
    const bool in_place = carrier.form == MatrixForm::kFull && !request.task.indices;
    if (!in_place) own_matrix = Scratch<T>(request.p * request.p);
    state.cross = in_place ? carrier.cells : own_matrix.get();
    if (!state.cross) return QLX_SS_NO_MEMORY;
  }

  const T* previous_mean = resume(request, pass.kept(), state);
  const WeightSums<T> carried = state.weights;
  if (plan.keep_bits && request.task.weights) {
    pass.keep_bits();
    // The running kernels leave `earlier` to complete_earlier().
    if (plan.cancels && request.method != Method::kRunning) pass.form_earlier(carried);
  }
  pass.run(previous_mean);
  complete_earlier(request, carried, state, state.weights);
  if (request.method == Method::kGivenMean && state.cross)
    settle_deviations(request, carried.total, state);
  const QlxStatus suspended = suspend(request, pass.kept(), state);
  pass.to_callers_terms();
  const QlxStatus stored = store_matrices(request, state.cross, state.weights);

  request.needed |= carrying_buffers(request, pass.kept());
  for (const Estimate moment : kMoments) {
    if (is_central(moment) && request.method == Method::kPowerSums) break;
    if (request.needs(sum_of(moment))) copy_selected(request, state.moment[moment], sum_of(moment));
    if (request.needs(moment)) copy_selected(request, state.moment[moment], moment);
  }
  finish_moments(request, state.weights);
  undivided_to_callers_scale(request, state.weights);
  return stored ? stored : suspended;
}

template <class T>
WeightSums<T> weights_without_pass(const Request& request) {
  const SSTask& task = request.task;
  if (task.accumWeights) return carried_weights<T>(task, request.p, request.scale);
  const T n = T(read_integer(task, task.nObservations));
  return WeightSums<T>::from_pair(n, n);
}

// The sums are only read. A mean whose sum is not needed, as for the variation, stays as it is.
template <class T>
void moments_from_sums(Request& request, WeightSums<T> weights) {
  for (const Estimate moment : kMoments) {
    const T* sum = request.buffer<T>(sum_of(moment));
    if (!request.needs(moment)) continue;
    if (is_central(moment)) {
      if (request.method != Method::kPowerSums) copy_selected(request, sum, moment);
    } else if (request.needs(sum_of(moment))) {
      T* mean = request.buffer<T>(moment);
      request.for_each_selected([&](i64 j) { mean[j] = sum[j] * (1 / weights.total); });
    }
  }
  for (const Estimate moment : kMoments) request.needed &= ~set_of(sum_of(moment));
  finish_moments(request, weights);
}

template <class T>
QlxStatus estimate_from_sums(Request& request) {
  const WeightSums<T> weights = weights_without_pass<T>(request);
  Scratch<T> unpacked;
  T* cross = nullptr;
  if (request.needs_matrix()) {
    const SymmetricMatrix<T> products = request.matrix<T>(kCrossProduct);
    cross = products.cells;
    if (products.form != MatrixForm::kFull) {
      unpacked = Scratch<T>(request.p * request.p);
      if (!unpacked) return QLX_SS_NO_MEMORY;
      products.unpack(cross = unpacked.get());
    }
  }
  moments_from_sums(request, weights);
  return store_matrices(request, cross, weights);
}

// The buffers of sums of weighted values that the estimates read or write.
EstimateSet weighted_sums(const Request& request) {
  EstimateSet sums = request.needed & set_of(kCrossProduct);
  const EstimateSet kept = request.from_sums ? 0 : moments_to_keep(request);
  for (const Estimate moment : kMoments) {
    const Estimate sum = sum_of(moment);
    if (request.field(sum) && (request.needs(sum) || kept & set_of(moment))) sums |= set_of(sum);
  }
  return sums;
}

// Runs estimate() on the task with its weights multiplied by 2^shift, `weights` where that is not
// 0, and with them the weight sums and the sums of weighted values that it carries. What it leaves
// in the task is moved back.
template <class T>
QlxStatus with_shifted_weights(Request& request, int shift, const T* weights, auto estimate) {
  SSTask& task = request.task;
  SSTask shifted_task = task;
  Request shifted = {shifted_task,   request.p, request.method,   request.from_sums,
                     request.needed, shift,     task.accumWeights};
  shifted.origin = request.origin;
  shifted.weight_tally = request.weight_tally;
  const EstimateSet sums = weighted_sums(request);

  if (weights) shifted_task.weights = weights;
  T shifted_pair[2];
  if (task.accumWeights) shifted_task.accumWeights = shifted_pair;
  scale_carried_sums<T>(request, sums, shift, shifted_pair);
  const QlxStatus status = estimate(shifted);
  task.workBuffer = shifted_task.workBuffer;
  const QlxStatus kept = unscale_carried_sums<T>(request, sums, shift, shifted_pair);
  return status ? status : kept;
}

// One plan for the weights answers before anything is read or written whether they are scaled,
// judged over every weight so far where the task keeps their span, so that one call and the same
// data in any chunks share the scale, and whether the sums keep their bits. No weight is refused.
// Sums that the task keeps exactly are read at a scale of their own.
template <class T>
QlxStatus estimate_request(Request& request, Threads threads, bool may_go_on) {
  const SSTask& task = request.task;
  WeightPlan<T> plan;
  Scratch<T> scaled_weights;
  BlockTally tally;
  if (!plan_call(request, plan, scaled_weights, tally)) return QLX_SS_NO_MEMORY;
  if (takes_origin_by_weight<T>(request)) request.weight_tally = &tally;
  const bool scaled = plan.scale != 0 || kept_total<T>(request);
  const auto estimate = [&](Request& request) {
    if (request.from_sums) return estimate_from_sums<T>(request);
    return accumulate<T>(request, threads, plan);
  };
  const QlxStatus status =
      scaled ? with_shifted_weights<T>(request, plan.scale, scaled_weights.get(), estimate)
             : estimate(request);
  const bool goes_on = may_go_on && task.weights && task.accumWeights && !request.from_sums;
  return status || !goes_on ? status : keep_span<T>(request, plan.span);
}

template <class T>
QlxStatus basic_estimates(SSTask& task, SSEstimateMask estimates, u64 method, Threads threads,
                          bool may_go_on = true, OriginRule origin = OriginRule::kSample) {
  Request request = {task};
  request.origin = origin;
  if (const QlxStatus status = decode(request, estimates, method)) return status;
  forget_unless_as_left<T>(request);
  const QlxStatus status = estimate_request<T>(request, threads, may_go_on);
  if (status == QLX_SS_OK) note_as_left<T>(request);
  return status;
}

}  // namespace

// The mean is the only moment kept and has its buffer, so the task gets a work buffer only for
// the exact sums of weights far from 1, or for what the pair of sums of weights cannot give.
template <class T>
QlxStatus mean_and_covariance(const Observations<T>& data, const T* weights, u64 method,
                              Threads threads, T* mean, T* covariance, WeightSums<T>* sums,
                              OriginRule origin) {
  const i64 layout = data.by_variable ? QLX_SS_STORAGE_BY_VARIABLE : QLX_SS_STORAGE_BY_OBSERVATION;
  const i64 full = QLX_SS_MATRIX_FULL;
  T accumulated[2] = {};
  SSTask task = {};
  task.int64Flag = true;
  task.dimension = &data.p;
  task.nObservations = &data.n;
  task.x = data.x;
  task.xStorage = &layout;
  task.weights = weights;
  task.mean = mean;
  task.cov = covariance;
  task.covStorage = &full;
  task.accumWeights = accumulated;
  const QlxStatus status = basic_estimates<T>(task, covariance ? QLX_SS_COV : QLX_SS_MEAN, method,
                                              threads, false, origin);
  if (sums) *sums = carried_weights<T>(task, data.p, 0);
  deallocate(task.workBuffer);  // what it keeps of the weights, which no later call reads
  return status;
}

template QlxStatus mean_and_covariance(const Observations<float>&, const float*, u64, Threads,
                                       float*, float*, WeightSums<float>*, OriginRule);
template QlxStatus mean_and_covariance(const Observations<double>&, const double*, u64, Threads,
                                       double*, double*, WeightSums<double>*, OriginRule);

}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSBasic(SSTask* task, SSEstimateMask estimates, u64 method,
                       const ThreadingTable* threading) {
  return stats::basic_estimates<double>(*task, estimates, method, Threads(threading));
}

QlxStatus _qlxsSSBasic(SSTask* task, SSEstimateMask estimates, u64 method,
                       const ThreadingTable* threading) {
  return stats::basic_estimates<float>(*task, estimates, method, Threads(threading));
}
