// Mahalanobis distances, for the routines that build on them.
#pragma once

#include <span>

#include "platform/memory.h"
#include "stats/observations.h"

namespace zeb::stats {

// The distance of x is the root of (x - centre)ᵀ inverse (x - centre). Of the inverse covariance
// only the elements k·p + l with l >= k are read.
template <class T>
struct Metric {
  const T* centre;
  const T* inverse;
};

// The distances of a range of observations, the first to distances[0]. With 2p values of `work` for
// each observation they take one matrix product.
template <class T>
QlxStatus mahalanobis_distances(const Observations<T>& data, Metric<T> metric, Range range,
                                T* distances, std::span<T> work = {});

// The Euclidean distances of a range of observations from `centre`, the first to distances[0]: the
// root of Σ_j (x_j − centre_j)², j from 0 up.
template <class T>
void euclidean_distances(const Observations<T>& data, const T* centre, Range range, T* distances);

// visit(piece, distances) for consecutive pieces of a range, in order, with the distances of the
// piece's observations, the first first, which pass through `block`.
template <class T>
QlxStatus measure_in_blocks(const Observations<T>& data, Metric<T> metric, Range range,
                            std::span<T> block, std::span<T> work, auto visit) {
  for (i64 first = range.first; first < range.end; first += std::ssize(block)) {
    const Range piece = {first, std::min(first + std::ssize(block), range.end)};
    if (const QlxStatus status = mahalanobis_distances(data, metric, piece, block.data(), work)) {
      return status;
    }
    visit(piece, std::span<const T>(block.data(), piece.size()));
  }
  return QLX_SS_OK;
}

// The observations in a block of distances that are found without a work area.
inline constexpr i64 kPlainBlockLength = 2048;

// Memory for several threads to measure any number of observations, block by block.
template <class T>
class DistanceBlocks {
 public:
  // The work area has `area_bytes` in all, whatever the number of observations. A thread's slice of
  // it may be too small for even one.
  DistanceBlocks(i64 p, i64 threads, i64 area_bytes)
      : slice_(area_bytes / threads / i64{sizeof(T)}),
        block_length_(slice_ < 2 * p ? kPlainBlockLength : slice_ / p / 2),
        work_(area_bytes / i64{sizeof(T)}),
        distances_(threads * block_length_) {}

  // False if memory ran short.
  bool ready() const { return work_ && distances_; }

  // The observations of each block but a range's last.
  i64 block_length() const { return block_length_; }

  // measure_in_blocks() in one thread's memory.
  QlxStatus measure(i64 thread, const Observations<T>& data, Metric<T> metric, Range range,
                    auto visit) const {
    const std::span block(&distances_[thread * block_length_], block_length_);
    return measure_in_blocks(data, metric, range, block, std::span(&work_[thread * slice_], slice_),
                             visit);
  }

 private:
  i64 slice_;  // of the work area, for each thread
  i64 block_length_;
  Scratch<T> work_, distances_;
};

}  // namespace zeb::stats
