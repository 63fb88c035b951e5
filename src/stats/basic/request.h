// What one call for basic estimates asks for, once it has been checked against the task.
#pragma once

#include "stats/origin.h"
#include "stats/symmetric.h"

namespace zeb::stats {

// In the order in which missing buffers are reported.
enum Estimate {
  kMean,
  kRaw2,
  kRaw3,
  kRaw4,
  kCentral2,
  kCentral3,
  kCentral4,
  kCovariance,
  kCorrelation,
  kKurtosis,
  kSkewness,
  kVariation,
  kSum,
  kRaw2Sum,
  kRaw3Sum,
  kRaw4Sum,
  kCentral2Sum,
  kCentral3Sum,
  kCentral4Sum,
  kCrossProduct,
  kEstimateCount
};

// Each of the seven moments has a sum, and one accumulator serves both.
inline constexpr Estimate kMoments[] = {kMean,     kRaw2,     kRaw3,    kRaw4,
                                        kCentral2, kCentral3, kCentral4};
inline constexpr Estimate kRawMoments[] = {kMean, kRaw2, kRaw3, kRaw4};
inline constexpr Estimate kCentralMoments[] = {kCentral2, kCentral3, kCentral4};
inline constexpr int kMomentCount = kCentral4 + 1;

constexpr Estimate sum_of(Estimate moment) { return Estimate(moment + int{kSum}); }
constexpr bool is_central(Estimate moment) { return moment >= kCentral2; }

using EstimateSet = u32;

constexpr EstimateSet set_of(auto... estimates) { return (0u | ... | (1u << estimates)); }

enum class Method { kRunning, kPowerSums, kGivenMean };

struct Request {
  SSTask& task;
  i64 p = 0;
  Method method = Method::kRunning;
  bool from_sums = false;  // no pass over the data; `method` may still affect the last formulas
  EstimateSet needed = 0;  // those asked for and those they rest on
  int scale = 0;           // the weights and the sums of weights are 2^scale times the caller's
  // Where they are scaled, the caller's pair of sums of weights, at the caller's scale.
  const void* caller_pair = nullptr;
  // That of a sample of the data, or kZero where they are already moved to their origin.
  OriginRule origin = OriginRule::kSample;
  // Where the plan's look tallied them, the tally of the weights that the pass reads, by which
  // their origin is placed.
  const BlockTally* weight_tally = nullptr;

  bool needs(auto... any_of) const { return needed & set_of(any_of...); }
  bool needs_matrix() const { return needs(kCovariance, kCorrelation, kCrossProduct); }

  // Null if it is not registered.
  void* field(Estimate estimate) const;
  const void* storage_field(Estimate matrix) const;

  template <class T>
  T* buffer(Estimate estimate) const {
    return reals<T>(field(estimate));
  }

  template <class T>
  SymmetricMatrix<T> matrix(Estimate estimate) const {
    return stored_matrix(buffer<T>(estimate), p, storage_field(estimate));
  }

  void for_each_selected(auto body) const {
    for (i64 j = 0; j < p; ++j) {
      if (is_selected(task, j)) body(j);
    }
  }
};

// Fills in a request that so far only names its task. Writes nothing else.
QlxStatus decode(Request& request, SSEstimateMask estimates, u64 method);

}  // namespace zeb::stats
