// Which buffers each basic estimate needs, and the checks of a request.
#include "stats/basic/request.h"

#include <bit>
#include <initializer_list>

namespace zeb::stats {
namespace {

// Turns a caller's estimate mask and method bits into a checked request. decode() drives it: it
// settles the method, expands the mask through the table kEstimates into the set of buffers
// needed, then runs the checks one after another and returns the first failing status. Sets of
// estimates are bit masks indexed by Estimate, so a set's bit, a table row and a buffer's field
// share one index. What a call reads is worked out last, because it depends on the method and the
// needed set already stored in the request.
constexpr u64 kPassMethods =
    QLX_SS_METHOD_POWER_SUMS | QLX_SS_METHOD_RUNNING | QLX_SS_METHOD_GIVEN_MEAN;
// Either bit lets decode() accept a method with no pass bit; one pass bit may also stand beside
// them.
constexpr u64 kFromSumsMethods = QLX_SS_METHOD_FROM_SUMS | QLX_SS_METHOD_FROM_SUMS_2;

// A buffer that no task has. It is reported after all the real ones.
constexpr EstimateSet kUnavailable = set_of(kEstimateCount);

constexpr EstimateSet kNothing = 0;
constexpr EstimateSet kOnlyMean = set_of(kMean);
constexpr EstimateSet kUpToRaw2 = set_of(kMean, kRaw2);
constexpr EstimateSet kUpToRaw3 = set_of(kMean, kRaw2, kRaw3);
constexpr EstimateSet kUpToRaw4 = set_of(kMean, kRaw2, kRaw3, kRaw4);
constexpr EstimateSet kForKurtosis = set_of(kMean, kCentral2, kCentral4);
constexpr EstimateSet kForSkewness = set_of(kMean, kCentral2, kCentral3);
constexpr EstimateSet kForVariation = set_of(kMean, kCentral2);

// One row per estimate. The field is a pointer to a void* member, so one loop can test every
// buffer whatever its precision.
struct Description {
  SSEstimateMask mask;
  void* SSTask::*field;
  QlxStatus if_missing;
  // What else it needs: about a running or given mean, from power sums, and with no pass.
  EstimateSet about_mean, power_sums, from_sums;
};

// Rows must stay in the order of Estimate, since the loops and Request::field() index by it.
// Dependencies are not followed from row to row, so each row has to list all that its estimate
// rests on.
constexpr Description kEstimates[kEstimateCount] = {
    {QLX_SS_MEAN, &SSTask::mean, QLX_SS_NO_MEAN, kNothing, kNothing, set_of(kSum)},
    {QLX_SS_RAW2, &SSTask::raw2, QLX_SS_NO_RAW2, kNothing, kNothing, set_of(kRaw2Sum)},
    {QLX_SS_RAW3, &SSTask::raw3, QLX_SS_NO_RAW3, kNothing, kNothing, set_of(kRaw3Sum)},
    {QLX_SS_RAW4, &SSTask::raw4, QLX_SS_NO_RAW4, kNothing, kNothing, set_of(kRaw4Sum)},
    {QLX_SS_CENTRAL2, &SSTask::central2, QLX_SS_NO_CENTRAL2, kUpToRaw2, kUpToRaw2,
     set_of(kCentral2Sum)},
    {QLX_SS_CENTRAL3, &SSTask::central3, QLX_SS_NO_CENTRAL3, kUpToRaw3, kUpToRaw3,
     set_of(kCentral3Sum)},
    {QLX_SS_CENTRAL4, &SSTask::central4, QLX_SS_NO_CENTRAL4, kUpToRaw4, kUpToRaw4,
     set_of(kCentral4Sum)},
    {QLX_SS_COV, &SSTask::cov, QLX_SS_NO_COV, kOnlyMean, kOnlyMean, set_of(kCrossProduct)},
    {QLX_SS_COR, &SSTask::cor, QLX_SS_NO_COR, kOnlyMean, kOnlyMean, set_of(kCrossProduct)},
    {QLX_SS_KURTOSIS, &SSTask::kurtosis, QLX_SS_NO_KURTOSIS, kUpToRaw4 | kForKurtosis,
     kUpToRaw4 | kForKurtosis, kForKurtosis},
    {QLX_SS_SKEWNESS, &SSTask::skewness, QLX_SS_NO_SKEWNESS, kUpToRaw3 | kForSkewness,
     kUpToRaw3 | kForSkewness, kForSkewness},
    {QLX_SS_VARIATION, &SSTask::variation, QLX_SS_NO_VARIATION, kUpToRaw2 | kForVariation,
     kUpToRaw2 | kForVariation, kForVariation},
    {QLX_SS_SUM, &SSTask::sum, QLX_SS_NO_SUM, kNothing, kNothing, kUnavailable},
    {QLX_SS_RAW2_SUM, &SSTask::raw2Sum, QLX_SS_NO_RAW2_SUM, kNothing, kNothing, kUnavailable},
    {QLX_SS_RAW3_SUM, &SSTask::raw3Sum, QLX_SS_NO_RAW3_SUM, kNothing, kNothing, kUnavailable},
    {QLX_SS_RAW4_SUM, &SSTask::raw4Sum, QLX_SS_NO_RAW4_SUM, kNothing, kNothing, kUnavailable},
    {QLX_SS_CENTRAL2_SUM, &SSTask::central2Sum, QLX_SS_NO_CENTRAL2_SUM, kOnlyMean, kUpToRaw2,
     kUnavailable},
    {QLX_SS_CENTRAL3_SUM, &SSTask::central3Sum, QLX_SS_NO_CENTRAL3_SUM, kOnlyMean, kUpToRaw3,
     kUnavailable},
    {QLX_SS_CENTRAL4_SUM, &SSTask::central4Sum, QLX_SS_NO_CENTRAL4_SUM, kOnlyMean, kUpToRaw4,
     kUnavailable},
    {QLX_SS_CP, &SSTask::cp, QLX_SS_NO_CP, kOnlyMean, kOnlyMean, kUnavailable},
};

// Example: QLX_SS_CENTRAL2 by the running method gives the bits of kMean, kRaw2 and kCentral2, 1 +
// 2 + 16 = 19; from sums alone it gives kCentral2 and kCentral2Sum.
EstimateSet needed_for(SSEstimateMask estimates, u64 method) {
  const auto others = method & QLX_SS_METHOD_POWER_SUMS ? &Description::power_sums
                      : method & kPassMethods           ? &Description::about_mean
                                                        : &Description::from_sums;
  EstimateSet needed = 0;
  for (int e = 0; e < kEstimateCount; ++e) {
    if (!(estimates & kEstimates[e].mask)) continue;
    const EstimateSet rests_on = kEstimates[e].*others;
    // An unavailable estimate leaves out its own bit, so its missing buffer is not reported, only
    // the bad method.
    needed |= rests_on == kUnavailable ? kUnavailable : rests_on | set_of(e);
  }
  return needed;
}

QlxStatus check_buffers(const SSTask& task, EstimateSet wanted) {
  for (int e = 0; e < kEstimateCount; ++e) {
    // The lowest missing estimate wins, which makes the order of Estimate the order of reporting.
    if (wanted & set_of(e) && !(task.*kEstimates[e].field)) return kEstimates[e].if_missing;
  }
  return wanted & kUnavailable ? QLX_SS_BAD_METHOD : QLX_SS_OK;
}

QlxStatus check_pass_inputs(const SSTask& task) {
  if (!at_least(task, task.nObservations, 1)) return QLX_SS_BAD_COUNT;
  if (!task.x) return QLX_SS_NO_DATA;
  if (!task.xStorage) return QLX_SS_NO_STORAGE;
  return has_layout_bit(read_code(task.xStorage)) ? QLX_SS_OK : QLX_SS_BAD_STORAGE;
}

QlxStatus check_total_weight(const SSTask& task) {
  // Without weights the number of observations gives the total; with them, only the accumulated
  // weights can.
  const bool known = task.accumWeights || (task.nObservations && !task.weights);
  return known ? QLX_SS_OK : QLX_SS_NO_ACCUM_WEIGHTS;
}

// The buffers that a call reads, whether or not it fills them.
EstimateSet inputs_of(const Request& request) {
  if (!request.from_sums) return request.method == Method::kGivenMean ? kOnlyMean : kNothing;
  EstimateSet inputs = request.needs_matrix() ? set_of(kCrossProduct) : kNothing;
  // Kurtosis, skewness and variation from sums list central moments but not their sums, so the
  // sums are added here: kCentral2 (4) brings in kCentral2Sum (4 + 12 = 16).
  for (const Estimate moment : kCentralMoments) {
    if (request.needs(moment) && request.method != Method::kPowerSums) {
      inputs |= set_of(sum_of(moment));
    }
  }
  return inputs;
}

QlxStatus check_matrix_storage(const Request& request, EstimateSet used) {
  for (const Estimate matrix : {kCrossProduct, kCovariance, kCorrelation}) {
    if (used & set_of(matrix) && !request.storage_field(matrix)) return QLX_SS_NO_STORAGE;
  }
  return QLX_SS_OK;
}

}  // namespace

void* Request::field(Estimate estimate) const { return task.*kEstimates[estimate].field; }

// Anything but a covariance or correlation gets the cross-product's storage, so pass only
// matrices.
const void* Request::storage_field(Estimate matrix) const {
  return matrix == kCovariance    ? task.covStorage
         : matrix == kCorrelation ? task.corStorage
                                  : task.cpStorage;
}

QlxStatus decode(Request& request, SSEstimateMask estimates, u64 method) {
  const SSTask& task = request.task;
  // Two pass bits contradict each other, and none is valid only with a from-sums bit.
  const int passes = std::popcount(method & kPassMethods);
  request.from_sums = method & kFromSumsMethods;
  if (passes > 1 || (passes == 0 && !request.from_sums)) return QLX_SS_BAD_METHOD;
  // The running bit sets nothing: it relies on the request's default method, so the request must
  // come in fresh.
  if (method & QLX_SS_METHOD_POWER_SUMS) request.method = Method::kPowerSums;
  if (method & QLX_SS_METHOD_GIVEN_MEAN) request.method = Method::kGivenMean;

  request.needed = needed_for(estimates, method);
  if (const QlxStatus status = check_buffers(task, request.needed)) return status;
  // The checks rely on QLX_SS_OK being zero, as any other status ends the decoding.
  if (const QlxStatus status = passes ? check_pass_inputs(task) : check_total_weight(task)) {
    return status;
  }
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  request.p = read_integer(task, task.dimension);

  // Must follow the assignments to method, from_sums and needed, all of which inputs_of() reads.
  const EstimateSet inputs = inputs_of(request);
  if (const QlxStatus status = check_buffers(task, inputs)) return status;
  // The inputs count too: a covariance from sums reads the cross-product, so both storages must be
  // given.
  return check_matrix_storage(request, request.needed | inputs);
}

}  // namespace zeb::stats
