// The origin that every routine that takes data takes its deviations about: for each variable, the
// median of its values in a sample of the observations, so that deviations keep their digits
// however far the data lie from zero.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "numeric/sort.h"
#include "platform/types.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"
#include "stats/observations.h"

namespace zeb::stats {

// How many observations an origin is the median of, spread over those that count, or all of them
// where there are fewer. A median, and not a mean, as the data may hold outliers of any size,
// which would take a mean along with them, and the inliers' differences from it would round at the
// outliers' size; and it is a value of the data, so that far from zero each difference from it is
// exact. Spread over the data, it lies among the inliers unless about half of those are outliers,
// wherever they lie, and in the middle of data sorted by a variable; and so few cost little beside
// even a short pass over the data.
inline constexpr i64 kOriginSample = 32;

// Into `ranks`, in increasing order, the ranks of the sample among `count` observations: all of
// them where there are no more than kOriginSample, and elsewhere count·frac(k φ) for k below
// kOriginSample, φ the golden ratio. Those lie nearly evenly over the ranks, and unlike steps of
// one length they line up with no period of the data: steps of count/32 would take every one from
// outliers at every fifth of 160 observations. Two may be the same rank, which then counts twice.
// Returns how many there are.
inline i64 sample_ranks(i64 count, i64* ranks) {
  const i64 sampled = std::min(kOriginSample, count);
  if (sampled == count) {
    for (i64 k = 0; k < sampled; ++k) ranks[k] = k;
    return sampled;
  }
  constexpr double kGoldenFraction = 0x1.3c6ef372fe95p-1;  // φ − 1
  for (i64 k = 0; k < sampled; ++k) {
    const double place = double(k) * kGoldenFraction;
    ranks[k] = std::min(count - 1, i64((place - std::floor(place)) * double(count)));
  }
  std::sort(ranks, ranks + sampled);
  return sampled;
}

// How many observations the scan for the sample passes over at once where it takes none of them.
inline constexpr i64 kSampleBlock = 256;

// The observations that count for an origin, counted a block at a time: counts(i) tells whether
// observation i counts, and counts.in(first, end) how many of [first, end) do, where it has that;
// elsewhere each is asked in turn.
template <class Counts>
i64 count_in(const Counts& counts, i64 first, i64 end) {
  if constexpr (requires { counts.in(first, end); }) {
    return counts.in(first, end);
  } else {
    i64 count = 0;
    for (i64 i = first; i < end; ++i) count += counts(i) ? 1 : 0;
    return count;
  }
}

// The observations of nonzero weight, which a weighted routine's origin is taken from, counted in
// lanes.
template <class T>
struct NonzeroWeights {
  const T* weights;

  bool operator()(i64 i) const { return weights[i] != 0; }

  // Each lane of two registers counts the zeros of at most kSampleBlock weights, which no lane's
  // integer overflows.
  i64 in(i64 first, i64 end) const {
    using V = Vec<T>;
    constexpr int kRegisters = 2, kWidth = kRegisters * kLanes<T>;
    i64 count = 0;
    for (i64 start = first; start < end; start += kSampleBlock) {
      const i64 stop = std::min(start + kSampleBlock, end);
      Mask<V> zeros[kRegisters] = {};
      i64 i = start;
      for (; i + kWidth <= stop; i += kWidth) {
        unrolled<kRegisters>(
            [&](int r) { zeros[r] -= equal(load(weights + i + r * kLanes<T>), T{0}); });
      }
      count += i - start;
      unrolled<kRegisters * kLanes<T>>(
          [&](int lane) { count -= zeros[lane / kLanes<T>][lane % kLanes<T>]; });
      for (; i < stop; ++i) count += (*this)(i) ? 1 : 0;
    }
    return count;
  }
};

// Into `rows`, the observations of the sample: of the `count` below n that count, those of the
// ranks that sample_ranks() gives; returns how many. Observations that do not count have no part
// in it: data with one more give the same. Where all count, the ranks are the rows; elsewhere a
// block that holds none of the ranks left is passed over by its count.
i64 spread_sample(i64 n, i64 count, const auto& counts, i64* rows) {
  i64 ranks[kOriginSample];
  const i64 sampled = sample_ranks(count, ranks);
  if (count == n) return std::copy_n(ranks, sampled, rows) - rows;
  i64 rank = 0, k = 0;
  for (i64 start = 0; start < n && k < sampled; start += kSampleBlock) {
    const i64 end = std::min(start + kSampleBlock, n);
    if (const i64 in_block = count_in(counts, start, end); rank + in_block <= ranks[k]) {
      rank += in_block;
      continue;
    }
    for (i64 i = start; i < end && k < sampled; ++i) {
      if (!counts(i)) continue;
      while (k < sampled && ranks[k] == rank) rows[k++] = i;
      ++rank;
    }
  }
  return sampled;
}

// The origin of one variable of the table: the lower middle of its finite values at `rows` (any
// value between the two middle ones serves), or where none is finite there, the first finite value
// of those that count, or 0 if there is none.
template <class T>
T origin_of_variable(const Observations<T>& data, i64 j, std::span<const i64> rows, auto counts) {
  T values[kOriginSample];
  i64 count = 0;
  for (const i64 i : rows) {
    if (std::isfinite(data(i, j))) values[count++] = data(i, j);
  }
  for (i64 i = 0; count == 0 && i < data.n; ++i) {
    if (counts(i) && std::isfinite(data(i, j))) values[count++] = data(i, j);
  }
  return count > 0 ? numeric::quickselect(count, values, (count - 1) / 2) : 0;
}

// The origin of each of the table's variables, into `origin`, from the sample at `rows`, and where
// none of a variable's values there is finite, from the observations for which counts(i) holds.
template <class T>
void origin_of_sample(const Observations<T>& data, std::span<const i64> rows, T* origin,
                      auto counts) {
  for (i64 j = 0; j < data.p; ++j) origin[j] = origin_of_variable(data, j, rows, counts);
}

// The origin of each of the table's variables, into `origin`, from the observations for which
// counts(i) holds.
template <class T>
void find_origin(const Observations<T>& data, T* origin, auto counts) {
  const i64 count = count_in(counts, 0, data.n);
  i64 rows[kOriginSample];
  origin_of_sample(data, std::span(rows, spread_sample(data.n, count, counts, rows)), origin,
                   counts);
}

// The same where every observation counts, whose sample is known without a pass to count them.
template <class T>
void find_origin(const Observations<T>& data, T* origin) {
  i64 rows[kOriginSample];
  const i64 sampled = sample_ranks(data.n, rows);
  origin_of_sample(data, std::span(rows, sampled), origin, [](i64) { return true; });
}

}  // namespace zeb::stats
