// What outlier detection and the robust covariance share, as searches that weigh observations by
// their Mahalanobis distances: how they take their parameters, and how threads share out the
// observations whose distances they measure.
#pragma once

#include <atomic>

#include "platform/threads.h"
#include "simd/classify.h"
#include "stats/arrays.h"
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

// Observations copied in their layout less the origin of those that count: those whose weight is
// not 0, or all where there are no weights. A search on the copy takes its medians, scales, sums
// and distances at the size of the data's spread, however far from zero the data lie, and so loses
// no more than their own rounding; a location that it finds lies near 0, and the origin is added
// back where it is written.
template <class T>
class MovedObservations {
 public:
  // Every observation. Whether the copy is all finite is found in the same sweep as the copy, so
  // that the data are read once.
  MovedObservations(const Observations<T>& data, const T* weights, OriginRule origin)
      : rule_(origin), origin_(data.p) {
    copy(data, weights, data.n, [](i64) { return true; });
  }

  // Copies again those for which kept(i) holds alone, the copy of all freed first.
  void keep_only(const Observations<T>& data, const T* weights, auto kept) {
    copy(data, weights, count_of(data.n, kept), kept);
  }

  // False if memory ran short.
  bool ready() const { return origin_ && (moved_.n == 0 || moved_.x); }

  const Observations<T>& data() const { return moved_; }

  // Whether every value of the copy is finite. A finite value more than the largest number from
  // its origin is not.
  bool all_finite() const { return all_finite_; }

  // A location of the copy as one of the data.
  void add_origin(const T* location, T* out) const {
    for (i64 j = 0; j < moved_.p; ++j) out[j] = location[j] + origin_[j];
  }

  // Takes `location`, one of the copy, from every observation of the copy, and adds it to the
  // origin. A copy without an origin so becomes the data less `location` by one rounding.
  void move_to(const T* location) {
    Mask<Vec<T>> spoilt = {};
    T* values = copy_.get();
    if (moved_.by_variable) {
      for (i64 j = 0; j < moved_.p; ++j)
        spoilt |= subtract_noting_spoilt(&values[j * moved_.n], &values[j * moved_.n], location[j],
                                         moved_.n);
    } else {
      for (i64 i = 0; i < moved_.n; ++i)
        spoilt |= subtract_noting_spoilt(&values[i * moved_.p], &values[i * moved_.p], location,
                                         moved_.p);
    }
    all_finite_ = all_finite_ && !any(spoilt);
    add_origin(location, origin_.get());
  }

 private:
  void copy(const Observations<T>& data, const T* weights, i64 count, auto kept) {
    copy_ = Scratch<T>();
    copy_ = Scratch<T>(count * data.p);
    moved_ = {nullptr, data.p, count, data.by_variable};
    if (!origin_ || (count > 0 && !copy_) || !take_origin(data, weights, count, kept)) return;
    const Mask<Vec<T>> spoilt =
        data.by_variable ? copy_by_variable(data, kept, count) : copy_by_observation(data, kept);
    all_finite_ = !any(spoilt);
    moved_.x = copy_.get();
  }

  // False if memory ran short. Where all are copied, the sample of a weighted copy lies where the
  // weight lies, as that of the basic estimates does.
  bool take_origin(const Observations<T>& data, const T* weights, i64 count, auto kept) {
    if (weights && count == data.n)
      return stats::take_origin(rule_, data, origin_.get(), false, NonzeroWeights<T>{weights});
    const auto counts = [&](i64 i) {
      return kept(i) && (!weights || counts_for_origin(weights[i]));
    };
    return stats::take_origin(rule_, data, origin_.get(), !weights && count == data.n, counts);
  }

  static i64 count_of(i64 n, auto kept) {
    i64 count = 0;
    for (i64 i = 0; i < n; ++i) count += kept(i);
    return count;
  }

  // Each in one pass along the data; the lanes where a value of the copy is not finite.
  Mask<Vec<T>> copy_by_variable(const Observations<T>& data, auto kept, i64 count) {
    Mask<Vec<T>> spoilt = {};
    for (i64 j = 0; j < data.p; ++j) {
      const T* from = &data(0, j);
      T* to = &copy_[j * count];
      if (count == data.n) {
        spoilt |= subtract_noting_spoilt(to, from, origin_[j], count);
        continue;
      }
      for (i64 i = 0; i < data.n; ++i) {
        if (!kept(i)) continue;
        *to = from[i] - origin_[j];
        spoilt[0] |= std::isfinite(*to++) ? 0 : -1;
      }
    }
    return spoilt;
  }

  Mask<Vec<T>> copy_by_observation(const Observations<T>& data, auto kept) {
    Mask<Vec<T>> spoilt = {};
    T* to = copy_.get();
    for (i64 i = 0; i < data.n; ++i) {
      if (!kept(i)) continue;
      spoilt |= subtract_noting_spoilt(to, &data(i, 0), origin_.get(), data.p);
      to += data.p;
    }
    return spoilt;
  }

  // The origin of the k-th value, one for all or one for each.
  static Vec<T> origin_lanes(T origin, i64) { return splat<Vec<T>>(origin); }
  static Vec<T> origin_lanes(const T* origin, i64 k) { return load(origin + k); }
  static T origin_value(T origin, i64) { return origin; }
  static T origin_value(const T* origin, i64 k) { return origin[k]; }

  // to[k] = from[k] − origin of k, for `count` values, a register at a time; the lanes where a
  // difference is not finite.
  static Mask<Vec<T>> subtract_noting_spoilt(T* to, const T* from, auto origin, i64 count) {
    Mask<Vec<T>> spoilt = {};
    i64 k = 0;
    for (; k + kLanes<T> <= count; k += kLanes<T>) {
      const Vec<T> difference = load(from + k) - origin_lanes(origin, k);
      store(to + k, difference);
      spoilt |= not_finite(difference);
    }
    for (; k < count; ++k) {
      to[k] = from[k] - origin_value(origin, k);
      spoilt[0] |= std::isfinite(to[k]) ? 0 : -1;
    }
    return spoilt;
  }

  OriginRule rule_;
  Scratch<T> origin_, copy_;
  Observations<T> moved_ = {};
  bool all_finite_ = false;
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

  // visit(thread, piece, distances) for each block, as measure_in_blocks() gives them, the blocks
  // in any order and each on any thread below thread_count(), which no other visit running at once
  // shares; the status of a block that failed, after which the distances may be incomplete.
  QlxStatus measure(Metric<T> metric, auto visit) const {
    std::atomic<QlxStatus> failure = QLX_SS_OK;
    const i64 count = shares_.thread_count * blocks_in_a_share_;
    threads_.parallel_for_dynamic(count, shares_.thread_count, [&](i64 item, i64 thread) {
      const auto visit_of_thread = [&](Range piece, std::span<const T> distances) {
        visit(thread, piece, distances);
      };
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
