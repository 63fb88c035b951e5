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

// The total of the weights of earlier calls, as the task keeps it.
template <class T>
void add_carried_total(const Request& request, WeightRange<T>& range) {
  if (const auto kept = kept_total<T>(request)) {
    range.add(kept->first, kept->second);
  } else if (const T* pair = reals<T>(request.task.accumWeights)) {
    range.add(pair[0]);
  }
}

// The weights of the pass and those behind the task's weight sums, the earlier calls' total as one
// weight. A pass without weights adds ones, which cannot be moved.
template <class T>
WeightRange<T> weights_in(const Request& request) {
  const T* weights = reals<T>(request.task.weights);
  WeightRange<T> range;
  if (!request.from_sums) {
    if (!weights) return range;
    range = range_of_weights(weights, observations<T>(request.task).n);
  }
  add_carried_total(request, range);
  return range;
}

// The weights of a pass and of the earlier calls two ways: as weights_in() gives them, which sets
// their scale, and with each counted as it came where the task keeps their range, which is what
// one call on all the data sees, however the data were cut into chunks.
template <class T>
struct JudgedWeights {
  WeightRange<T> in_call, so_far;
};

// Of `own`, the range of the pass's weights.
template <class T>
JudgedWeights<T> judged_weights(const Request& request, const WeightRange<T>& own) {
  JudgedWeights<T> judged = {own, own};
  add_carried_total(request, judged.in_call);
  if (const auto kept = kept_range<T>(request)) {
    judged.so_far.merge(*kept);
  } else {
    judged.so_far = judged.in_call;
  }
  return judged;
}

template <class T>
JudgedWeights<T> judged_weights(const Request& request) {
  return judged_weights<T>(
      request, range_of_weights(reals<T>(request.task.weights), observations<T>(request.task).n));
}

// The sum of each weight times those before it, over the earlier calls' and these.
template <bool kKeepBits, class T>
T earlier_after(WeightSums<T> carried, const T* weights, i64 n) {
  KeptWeightSums<T, kKeepBits> sums = {carried};
  for (i64 i = 0; i < n; ++i) sums.add(weights[i]);
  return sums.kept().earlier;
}

// The kernels add weights to the total and the squares alone, which costs a weight less. Where
// the divisors need the sum of each weight times those before it, it is formed from the weights
// once more, after those of the earlier calls, keeping what its additions round off where the
// kernels' total does.
template <class T>
void complete_earlier(const Request& request, const Accumulators<T>& state, WeightSums<T> carried,
                      WeightSums<T>& sums) {
  if (!sums.cancels()) return;
  const T* weights = reals<T>(request.task.weights);
  const i64 n = observations<T>(request.task).n;
  if (!weights) {
    carried.add_ones(T(n));
    sums.earlier = carried.earlier;
    return;
  }
  sums.earlier = state.keep_bits ? earlier_after<true>(carried, weights, n)
                                 : earlier_after<false>(carried, weights, n);
}

// Not a status: the pass went out of range, and would not with the weights moved.
constexpr QlxStatus kMoveWeights = 1;

// Whether the sums of weights, or the moments or cross-products, went where a pass on ordinary
// weights cannot take them. That may be the data's doing.
template <class T>
bool left_the_range(const Accumulators<T>& state, EstimateSet kept, i64 p) {
  if (!(state.weights.total > 0)) return false;
  if (!in_range(state.weights)) return true;
  const auto finite = [](const T* values, i64 count) {
    return std::all_of(values, values + count, [](T x) { return std::isfinite(x); });
  };
  for (const Estimate moment : kMoments) {
    if (kept & set_of(moment) && !finite(state.moment[moment], p)) return true;
  }
  for (i64 i = 0; state.cross && i < p; ++i) {
    if (!finite(state.cross + i * p, i + 1)) return true;
  }
  return false;
}

// Short of memory, weights far apart are still refused first, as a look before the pass would.
template <class T>
QlxStatus short_of_memory(const Request& request, const JudgedWeights<T>* judged_after) {
  const bool refused = judged_after && judged_weights<T>(request).so_far.leaves_some_below();
  return refused ? QLX_SS_BAD_WEIGHTS : QLX_SS_NO_MEMORY;
}

// The range of the pass's weights, from the bounds that its kernels gathered. Bounds that may hold
// a weight of 0 or less or an infinity are not those that the range keeps, which a look at every
// weight then gives.
template <class T>
WeightRange<T> range_of_pass(const Request& request, const WeightBounds<T>& bounds) {
  const i64 n = observations<T>(request.task).n;
  return bounds.exact ? bounds.range(n) : range_of_weights(reals<T>(request.task.weights), n);
}

// With `may_move_weights`, a pass from nothing that goes out of range returns kMoveWeights if the
// weights are the cause, before it writes anything. With `judged_after`, it judges the weights
// there, as judged_weights() would, from the bounds that its kernels gather, and before it writes
// anything refuses weights far apart, or returns kMoveWeights where a call that goes on has weights
// out of the band, which a look first would have moved. The kernels keep the bits of their sums
// with `keep_bits`, or where by the sums of the earlier calls' weights plain sums would lose them;
// a pass whose own sums show that only afterwards is made again so.
template <class T>
QlxStatus accumulate(Request& request, Threads threads, bool may_move_weights,
                     JudgedWeights<T>* judged_after = nullptr, bool keep_bits = false) {
  SSBasicContext<T> pass(request, threads);
  if (!pass.ready()) return short_of_memory(request, judged_after);
  if (judged_after) pass.gather_weight_bounds();
  Accumulators<T>& state = pass.state();

  // The pass writes every cross-product, so it may use the caller's matrix only if all are wanted,
  // and not with weights: they may yet be refused, or the pass made again.
  Scratch<T> own_matrix;
  if (request.needs_matrix()) {
    const SymmetricMatrix<T> carrier = request.matrix<T>(carrying_matrix(request));
    const bool in_place =
        carrier.form == MatrixForm::kFull && !request.task.indices && !request.task.weights;
    if (!in_place) own_matrix = Scratch<T>(request.p * request.p);
    state.cross = in_place ? carrier.cells : own_matrix.get();
    if (!state.cross) return short_of_memory(request, judged_after);
  }

  const T* previous_mean = resume(request, pass.kept(), state);
  const bool from_nothing = state.weights.total == 0;
  const i64 n = observations<T>(request.task).n;
  keep_bits = keep_bits || (request.task.weights && plain_sums_lose_bits(state.weights, n));
  if (keep_bits) pass.keep_bits();
  // A pass whose sums prove to lose their bits only once it has added its weights is made again.
  const bool may_run_again = request.task.weights && !keep_bits;
  const WeightSums<T> carried = state.weights;
  pass.run(previous_mean);
  if (judged_after) {
    *judged_after = judged_weights<T>(request, range_of_pass(request, state.bounds.merged()));
    if (judged_after->so_far.leaves_some_below()) return QLX_SS_BAD_WEIGHTS;
    if (!from_nothing && judged_after->in_call.moves()) return kMoveWeights;
  }
  if (may_move_weights && from_nothing && request.task.weights &&
      left_the_range(state, pass.kept(), request.p) &&
      (judged_after ? judged_after->in_call : weights_in<T>(request)).moves()) {
    return kMoveWeights;
  }
  if (may_run_again && plain_sums_lose_bits(state.weights, n))
    return accumulate<T>(request, threads, may_move_weights, judged_after, true);
  complete_earlier(request, state, carried, state.weights);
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

// Runs estimate() on the task with its weights multiplied by 2^shift, and with them the weight sums
// and the sums of weighted values that it carries. What it leaves in the task is moved back.
template <class T>
QlxStatus with_shifted_weights(Request& request, int shift, auto estimate) {
  SSTask& task = request.task;
  SSTask shifted_task = task;
  Request shifted = {shifted_task,      request.p,      request.method,
                     request.from_sums, request.needed, shift};
  const EstimateSet sums = weighted_sums(request);

  Scratch<T> weights;
  if (task.weights && !request.from_sums) {
    weights = shifted_weights(reals<T>(task.weights), observations<T>(task).n, shift);
    if (!weights) return QLX_SS_NO_MEMORY;
    shifted_task.weights = weights.get();
  }
  T shifted_pair[2];
  if (task.accumWeights) shifted_task.accumWeights = shifted_pair;
  scale_carried_sums<T>(request, sums, shift, shifted_pair);
  const QlxStatus status = estimate(shifted);
  task.workBuffer = shifted_task.workBuffer;
  const QlxStatus kept = unscale_carried_sums<T>(request, sums, shift, shifted_pair);
  return status ? status : kept;
}

// Whether the scale of the weights must be known before the pass, as for sums that the task keeps
// exactly or that lie out of range.
template <class T>
bool looks_first(const Request& request) {
  WeightRange<T> carried;
  add_carried_total(request, carried);
  return request.from_sums || kept_total<T>(request) || carried.moves();
}

// Runs estimate() with the weights moved to the scale of `range`, those of the pass and the earlier
// calls' total. Where that total counted as one weight is refused, but their weights counted as
// they came are not, the scale of those leaves none below.
template <class T>
QlxStatus at_the_scale_of(Request& request, const WeightRange<T>& range,
                          const JudgedWeights<T>* judged, auto estimate) {
  if (!range.leaves_some_below()) return with_shifted_weights<T>(request, range.shift(), estimate);
  if (!judged || judged->so_far.leaves_some_below()) return QLX_SS_BAD_WEIGHTS;
  return with_shifted_weights<T>(request, judged->so_far.shift(), estimate);
}

// Weights are moved when the sums of weights that the task carries lie out of range, when a pass
// from nothing goes out of range and they are the cause, or when a call that goes on from earlier
// ones has weights out of the band. Sums that the task keeps exactly are read at a scale of their
// own. A pass given `judged_after` judges the weights itself.
template <class T>
QlxStatus estimate_at_a_scale(Request& request, Threads threads, const JudgedWeights<T>* judged,
                              JudgedWeights<T>* judged_after = nullptr) {
  const auto estimate = [&](Request& request) {
    return request.from_sums ? estimate_from_sums<T>(request)
                             : accumulate<T>(request, threads, false);
  };
  if (looks_first<T>(request)) {
    const bool kept = kept_total<T>(request).has_value();
    const WeightRange<T> range = judged ? judged->in_call : weights_in<T>(request);
    if (!range.moves() && !kept) return estimate(request);
    return at_the_scale_of<T>(request, range, judged, estimate);
  }
  const QlxStatus status = accumulate<T>(request, threads, true, judged_after);
  if (status != kMoveWeights) return status;
  if (judged_after)
    return at_the_scale_of<T>(request, judged_after->in_call, judged_after, estimate);
  const WeightRange<T> range = weights_in<T>(request);
  if (range.leaves_some_below()) return QLX_SS_BAD_WEIGHTS;
  return with_shifted_weights<T>(request, range.shift(), estimate);
}

// A task that carries its sums of weights may go on in chunks. It refuses positive weights too far
// apart for one scale before anything is written, whether or not the sums must be scaled, and
// before a weight that is a NaN or an infinity turns the estimates into NaNs: judged over all the
// data so far, they give one call on all of it and the same data in any chunks one status. A task
// without the sums, or one that will not go on, refuses them only where a pass shows that the sums
// must be scaled, which spares it a look at every weight first. A task with them needs no such look
// either, unless the scale must be known first: its pass writes nothing before its kernels' bounds
// of the weights are judged, and runs again at the weights' scale where that must move.
template <class T>
QlxStatus estimate_request(Request& request, Threads threads, bool may_go_on) {
  const SSTask& task = request.task;
  if (!may_go_on || !task.weights || !task.accumWeights || request.from_sums) {
    return estimate_at_a_scale<T>(request, threads, nullptr);
  }
  if (!looks_first<T>(request)) {
    JudgedWeights<T> judged;
    const QlxStatus status = estimate_at_a_scale<T>(request, threads, nullptr, &judged);
    return status ? status : keep_range<T>(request, judged.so_far);
  }
  const JudgedWeights<T> judged = judged_weights<T>(request);
  if (judged.so_far.leaves_some_below()) return QLX_SS_BAD_WEIGHTS;
  const QlxStatus status = estimate_at_a_scale<T>(request, threads, &judged);
  return status ? status : keep_range<T>(request, judged.so_far);
}

template <class T>
QlxStatus basic_estimates(SSTask& task, SSEstimateMask estimates, u64 method, Threads threads,
                          bool may_go_on = true) {
  Request request = {task};
  if (const QlxStatus status = decode(request, estimates, method)) return status;
  if (!request.needs_matrix()) return estimate_request<T>(request, threads, may_go_on);
  forget_deviations_unless_as_left<T>(request);
  const QlxStatus status = estimate_request<T>(request, threads, may_go_on);
  if (status == QLX_SS_OK) note_matrix_as_left<T>(request);
  return status;
}

}  // namespace

// The mean is the only moment kept and has its buffer, so the task gets a work buffer only for
// the exact sums of weights far from 1, or for what the pair of sums of weights cannot give.
template <class T>
QlxStatus mean_and_covariance(const Observations<T>& data, const T* weights, u64 method,
                              Threads threads, T* mean, T* covariance, WeightSums<T>* sums) {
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
  const QlxStatus status =
      basic_estimates<T>(task, covariance ? QLX_SS_COV : QLX_SS_MEAN, method, threads, false);
  if (sums) *sums = carried_weights<T>(task, data.p, 0);
  deallocate(task.workBuffer);  // what it keeps of the weights, which no later call reads
  return status;
}

template QlxStatus mean_and_covariance(const Observations<float>&, const float*, u64, Threads,
                                       float*, float*, WeightSums<float>*);
template QlxStatus mean_and_covariance(const Observations<double>&, const double*, u64, Threads,
                                       double*, double*, WeightSums<double>*);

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
