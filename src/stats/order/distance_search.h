// What outlier detection and the robust covariance share, as searches that weigh observations by
// their Mahalanobis distances: how they take their parameters, and how threads share out the
// observations whose distances they measure.
#pragma once

#include <atomic>

#include "platform/threads.h"
#include "stats/covariance/arrays.h"
#include "stats/order/distances.h"
#include "stats/origin.h"

namespace zeb::stats {

// The caller's parameters if both the array and its count are given, and the count is `count`;
// else null, and every parameter takes its default. Each is then taken where it passes a test of
// its range, which a NaN fails, so that a NaN takes the default too.
template <class T>
const T* given_parameters(const SSTask& task, const void* values, const void* count_cell,
                          i64 count) {
  return values && equals(task, count_cell, count) ? reals<T>(values) : nullptr;
}

// Some observations, copied in their layout less the origin of those that count. A search on the
// copy takes its medians, scales, sums and distances at the size of the data's spread, however far
// from zero the data lie, and so loses no more than their own rounding; a location that it finds
// lies near 0, and the origin is added back where it is written.
template <class T>
class MovedObservations {
 public:
  // kept(i) tells whether observation i is copied, and counts(i) whether it counts for the origin.
  MovedObservations(const Observations<T>& data, auto kept, auto counts) : origin_(data.p) {
    i64 count = 0;
    for (i64 i = 0; i < data.n; ++i) count += kept(i);
    moved_ = {nullptr, data.p, count, data.by_variable};
    copy_ = Scratch<T>(count * data.p);
    if (!origin_ || (count > 0 && !copy_)) return;
    find_origin(data, origin_.get(), [&](i64 i) { return kept(i) && counts(i); });
    if (data.by_variable) {
      copy_by_variable(data, kept);
    } else {
      copy_by_observation(data, kept);
    }
    moved_.x = copy_.get();
  }

  // False if memory ran short.
  bool ready() const { return origin_ && (moved_.n == 0 || moved_.x); }

  const Observations<T>& data() const { return moved_; }

  // A location of the copy as one of the data.
  void add_origin(const T* location, T* out) const {
    for (i64 j = 0; j < moved_.p; ++j) out[j] = location[j] + origin_[j];
  }

 private:
  // Each in one pass along the data.
  void copy_by_variable(const Observations<T>& data, auto kept) {
    for (i64 j = 0; j < data.p; ++j) {
      const T *from = &data(0, j), origin = origin_[j];
      T* to = &copy_[j * moved_.n];
      for (i64 i = 0; i < data.n; ++i) {
        if (kept(i)) *to++ = from[i] - origin;
      }
    }
  }

  void copy_by_observation(const Observations<T>& data, auto kept) {
    T* to = copy_.get();
    for (i64 i = 0; i < data.n; ++i) {
      if (!kept(i)) continue;
      subtract(to, &data(i, 0), origin_.get(), data.p);
      to += data.p;
    }
  }

  Scratch<T> origin_, copy_;
  Observations<T> moved_ = {};
};

// How the observations are cut into one share for each thread. A distance found by a matrix product
// may round as the block that it lies in, so that each search's results rest on its cut.
enum class Cut {
  kLastTakesTheRest,  // n / threads for each, rounded down, and the rest to the last
  kRoundedUp,         // n / threads for each, rounded up, on as many threads as that needs
};

// The distances of all observations. They are cut into one share for each thread, and each share
// into blocks as one thread would measure it in its slice of one work area; the blocks go to the
// threads as they fall idle, so that a thread that other work slows holds up its block alone. A
// block's distances rest only on its bounds, and are the same whichever thread measures it. On
// fewer than kLeastParallelWork values one thread measures them all.
template <class T>
class SharedDistances {
 public:
  static constexpr i64 kLeastParallelWork = 10'000;

  SharedDistances(const Observations<T>& data, Threads threads, i64 area_bytes, Cut cut)
      : data_(data),
        cut_(cut),
        threads_(threads),
        shares_(shares(data, threads, cut)),
        blocks_(data.p, shares_.thread_count, area_bytes),
        blocks_in_a_share_(blocks_in_the_longest_share()) {}

  // False if memory ran short.
  bool ready() const { return blocks_.ready(); }

  i64 thread_count() const { return shares_.thread_count; }

  // visit(thread, i, distance) for each observation, a block at a time, the blocks in any order
  // and each on any thread below thread_count(), which no other visit running at once shares; the
  // status of a block that failed, after which the distances may be incomplete.
  QlxStatus measure(Metric<T> metric, auto visit) const {
    std::atomic<QlxStatus> failure = QLX_SS_OK;
    const i64 count = shares_.thread_count * blocks_in_a_share_;
    threads_.parallel_for_dynamic(count, shares_.thread_count, [&](i64 item, i64 thread) {
      const auto visit_of_thread = [&](i64 i, T distance) { visit(thread, i, distance); };
      if (const QlxStatus status =
              blocks_.measure(thread, data_, metric, block(item), visit_of_thread)) {
        failure = status;
      }
    });
    return failure;
  }

 private:
  struct Shares {
    i64 length;  // of each share but the last
    i64 thread_count;
  };

  // Of `length` each, to hold `count`.
  static i64 pieces(i64 count, i64 length) { return (count + length - 1) / length; }

  static Shares shares(const Observations<T>& data, Threads threads, Cut cut) {
    const i64 n = data.n, requested = data.p * n < kLeastParallelWork ? 1 : threads.max_count();
    if (cut == Cut::kLastTakesTheRest) return {n / requested, requested};
    const i64 length = pieces(n, requested);
    return {length, n % requested ? n / length + 1 : requested};
  }

  Range share(i64 thread) const {
    if (cut_ == Cut::kLastTakesTheRest) return share_of(thread, shares_.thread_count, data_.n);
    const i64 first = std::min(thread * shares_.length, data_.n);
    return {first, std::min(first + shares_.length, data_.n)};
  }

  i64 blocks_in_the_longest_share() const {
    i64 longest = 0;
    for (i64 thread = 0; thread < shares_.thread_count; ++thread)
      longest = std::max(longest, share(thread).size());
    return pieces(longest, blocks_.block_length());
  }

  // The item-th block, the blocks of each share in turn; those past a shorter share's end are
  // empty.
  Range block(i64 item) const {
    const Range whole = share(item / blocks_in_a_share_);
    const i64 first =
        std::min(whole.first + item % blocks_in_a_share_ * blocks_.block_length(), whole.end);
    return {first, std::min(first + blocks_.block_length(), whole.end)};
  }

  Observations<T> data_;
  Cut cut_;
  Threads threads_;
  Shares shares_;
  DistanceBlocks<T> blocks_;
  i64 blocks_in_a_share_;
};

}  // namespace zeb::stats
