// One pass over the observations, shared among threads.
#pragma once

#include "platform/memory.h"
#include "platform/threads.h"
#include "stats/basic/accumulators.h"

namespace zeb::stats {

// The moments that a pass for the request accumulates.
EstimateSet moments_to_keep(const Request& request);

// Plans a pass and owns all its memory, so that once it is ready nothing can fail.
template <class T>
class SSBasicContext {
 public:
  SSBasicContext(const Request& request, Threads threads);

  // False if memory ran short.
  bool ready() const { return memory_ && states_; }

  // The moments that the pass accumulates.
  EstimateSet kept() const { return moments_kept(choice_.method, choice_.level); }

  // The state that the pass continues from and ends in. Its moments start as zeros. The caller
  // supplies its weights and, if a matrix is needed, its cross-products.
  Accumulators<T>& state() { return states_[0]; }

  // Has the kernels keep what their sums round off, which plain sums would lose.
  void keep_bits() {
    for (i64 thread = 0; thread < thread_count_; ++thread) states_[thread].keep_bits = true;
  }

  // Has the kernels form `earlier` after the sums of weights `carried` as they add the weights,
  // where one thread takes them all.
  void form_earlier(WeightSums<T> carried) {
    if (thread_count_ > 1) return;
    state().forms_earlier = true;
    state().earlier = {carried};
  }

  // `previous_mean` is the one about which the state's cross-products were taken, where they are
  // taken as BLAS adds them (below).
  void run(const T* previous_mean);

  // Turns the state from the terms in which the pass keeps it, and the task keeps it between
  // calls, into the caller's: the running mean from about the origin, and, under a given mean g,
  // the products C about the mean of the data (settle_deviations()) with the sums of the
  // deviations from the origin, moved to s = Σ w (x - g), into Σ w x xᵀ - W g gᵀ =
  // C + s sᵀ / W + s gᵀ + g sᵀ. Formed so, that does not cancel however far the data lie from zero
  // or g from the data, whatever g the earlier calls took, and it is the centred products where g
  // is the mean.
  void to_callers_terms();

 private:
  // Who forms the cross-products. For power sums BLAS adds plain products x xᵀ, so W m mᵀ is added
  // to the centred sums beforehand and taken away afterwards; under a given mean it adds products
  // of the deviations from the origin.
  enum class Cross { kNone, kByKernel, kByBlocks, kWholeData };

  i64 block_length() const;
  Cross choose_cross() const;
  i64 workspace_size() const;
  void allocate_states(T* given_mean);
  void add_share(i64 thread, const T* previous_mean);
  void add_block_products(Range block, Accumulators<T>& state) const;
  void add_block_deviations(Range block, Accumulators<T>& state) const;
  void add_whole_data_products(T* cross) const;
  T beyond_range(i64 j, i64 k, T total, const T* given_mean) const;

  Observations<T> data_;
  const T* weights_;
  Threads threads_;
  KernelChoice choice_;
  i64 thread_count_;
  Cross cross_;
  Scratch<T> memory_;
  Scratch<Accumulators<T>> states_;
};

}  // namespace zeb::stats
