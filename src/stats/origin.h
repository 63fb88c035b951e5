// The origin that every routine that takes data takes its deviations about: for each variable, the
// median of its values in a sample of the observations, so that deviations keep their digits
// however far the data lie from zero.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <span>
#include <type_traits>

#include "numeric/sort.h"
#include "platform/memory.h"
#include "platform/types.h"
#include "simd/lanes.h"
#include "simd/unrolled.h"
#include "stats/arrays.h"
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

// Into `fractions`, in increasing order, frac(k φ) for k below kOriginSample, φ the golden ratio:
// where the sample lies within the observations that count, by their count or by their weight.
// Those lie nearly evenly over the unit interval, and unlike steps of one length they line up with
// no period of the data: steps of count/32 would take every one from outliers at every fifth of
// 160 observations.
inline void sample_fractions(double* fractions) {
  constexpr double kGoldenFraction = 0x1.3c6ef372fe95p-1;  // φ − 1
  for (i64 k = 0; k < kOriginSample; ++k) {
    const double place = double(k) * kGoldenFraction;
    fractions[k] = place - std::floor(place);
  }
  std::sort(fractions, fractions + kOriginSample);
}

// Into `ranks`, in increasing order, the ranks of the sample among `count` observations: all of
// them where there are no more than kOriginSample, and elsewhere count·frac(k φ). Two may be the
// same rank, which then counts twice. Returns how many there are.
inline i64 sample_ranks(i64 count, i64* ranks) {
  const i64 sampled = std::min(kOriginSample, count);
  if (sampled == count) {
    for (i64 k = 0; k < sampled; ++k) ranks[k] = k;
    return sampled;
  }
  double fractions[kOriginSample];
  sample_fractions(fractions);
  for (i64 k = 0; k < sampled; ++k)
    ranks[k] = std::min(count - 1, i64(fractions[k] * double(count)));
  return sampled;
}

// How many observations the scan for the sample passes over at once where it takes none of them.
inline constexpr i64 kSampleBlock = 32;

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

// Whether an observation of this weight counts for an origin: one of weight 0 adds nothing to any
// estimate but may hold any value, such as a filler. A NaN weight counts.
template <class T>
bool counts_for_origin(T weight) {
  return weight != 0;
}

// How many of some observations count for an origin, and the sum of the sizes of their weights.
struct Tally {
  i64 count = 0;
  double weight = 0;
};

// What a tally may take the weights to be: of any sign, none below 0 (but perhaps −0), or all
// positive and finite.
enum class Signs { kAny, kNotNegative, kPositive };

// The weights of one block of at most kSampleBlock, tallied in lanes a register at a time: each
// lane counts the zeros of its weights, which no lane's integer overflows, and adds their sizes in
// T, which add_to() adds in double, lane by lane. Weights of known signs need fewer steps: those
// that are not negative are their sizes, and those that are positive are none of them 0.
template <class T, Signs kSigns = Signs::kAny>
struct BlockLanes {
  using V = Vec<T>;
  Mask<V> zeros = {};
  V sizes = {};

  void add(V w) {
    if constexpr (kSigns != Signs::kPositive) zeros -= equal(w, T{0});
    sizes += kSigns == Signs::kAny ? abs(w) : w;
  }

  // `count` weights, all in lanes, to `tally`.
  void add_to(Tally& tally, i64 count) const {
    tally.count += count;
    unrolled<kLanes<T>>([&](int lane) {
      tally.count -= zeros[lane];
      tally.weight += double(sizes[lane]);
    });
  }
};

// The tally of weights a block of kSampleBlock at a time, from one read of them: that of all of
// them, and where `sizes` has room for them, the sizes of each block's weights alone, which place a
// sample by weight without reading the weights again.
class BlockTally {
 public:
  Tally whole;
  Scratch<double> sizes;

  static i64 blocks(i64 n) { return (n + kSampleBlock - 1) / kSampleBlock; }

  // A tally from nothing, with room for each block of n weights; false if memory is short.
  bool start_with_room(i64 n) {
    whole = {};
    sizes = n > 0 ? Scratch<double>(blocks(n)) : Scratch<double>();
    blocks_ = sizes ? blocks(n) : 0;
    return n == 0 || sizes;
  }

  // The tally of the weights times 2^shift, where the sums of a tally of positive weights of type T
  // stay normal and finite at both scales, and so move by `shift` too; false elsewhere, where it is
  // left as it is.
  template <class T>
  bool times_power_of_two(int shift) {
    constexpr double kMost = double(std::numeric_limits<T>::max()) / 2;
    const double moved = std::ldexp(whole.weight, shift);
    if (!(whole.weight <= kMost && moved <= kMost)) return false;
    // Two factors, each exact, since 2^shift may lie beyond the doubles; the first takes each sum
    // between its two scales.
    const double first = std::ldexp(1.0, shift / 2), second = std::ldexp(1.0, shift - shift / 2);
    whole.weight = moved;
    for (i64 block = 0; block < blocks_; ++block) sizes[block] = sizes[block] * first * second;
    return true;
  }

  // The tally of a block, which was `own` alone.
  void add(i64 block, Tally own) {
    if (sizes) sizes[block] = own.weight;
  }

 private:
  i64 blocks_ = 0;
};

// The observations of nonzero weight, which a weighted routine's origin is taken from, counted in
// lanes; and their weights, which set where the sample lies among them. `blocks`, where given,
// holds their tally, so that the sample reads no weight twice.
template <class T>
struct NonzeroWeights {
  const T* weights;
  const BlockTally* blocks = nullptr;

  bool operator()(i64 i) const { return counts_for_origin(weights[i]); }

  i64 in(i64 first, i64 end) const { return tally(first, end).count; }

  Tally tally(i64 first, i64 end) const {
    Tally tally;
    for (i64 start = first; start < end; start += kSampleBlock)
      add_block(start, std::min(start + kSampleBlock, end), tally);
    return tally;
  }

  // The tally of n weights, with each block's from `first_block` on, where the blocks before are
  // in `tallies` already, and the weights of the signs that kSigns says.
  template <Signs kSigns = Signs::kAny>
  void tally_blocks(i64 n, BlockTally& tallies, i64 first_block = 0) const {
    for (i64 block = first_block; block * kSampleBlock < n; ++block) {
      const i64 start = block * kSampleBlock;
      Tally own;
      add_block<kSigns>(start, std::min(start + kSampleBlock, n), tallies.whole, own);
      tallies.add(block, own);
    }
  }

  // The sizes of the weights of the block from `start` on, of those up to n.
  double block_weight(i64 start, i64 n) const {
    if (blocks && blocks->sizes) return blocks->sizes[start / kSampleBlock];
    return tally(start, std::min(start + kSampleBlock, n)).weight;
  }

  // Adds the weights of [start, stop), no more than kSampleBlock, to each of `tallies`: those of
  // whole registers in lanes, then the others one at a time.
  template <Signs kSigns = Signs::kAny>
  [[gnu::always_inline]] void add_block(i64 start, i64 stop, auto&... tallies) const {
    BlockLanes<T, kSigns> lanes;
    i64 i = start;
    for (; i + kLanes<T> <= stop; i += kLanes<T>) lanes.add(load(weights + i));
    (lanes.add_to(tallies, i - start), ...);
    for (; i < stop; ++i) {
      const bool counts = (*this)(i);
      const double size = std::fabs(double(weights[i]));
      ((tallies.count += counts ? 1 : 0, tallies.weight += size), ...);
    }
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

// Into `rows`, the sample of two or more weighted observations, whose sizes add up to `total`:
// where the sample's fractions of the total fall, at frac(k φ) of it, observation i where the
// weights before it come to no more than that share and its own take their sum past it. So the
// sample lies where the weight lies, and a few heavy observations among many light ones far away
// give the origin, which the light ones would otherwise set; a heavy one may be taken more than
// once, and counts as often in the median. Ones and zeros, more of them than kOriginSample, give
// the ranks that sample_ranks() gives among those of weight 1. Returns how many there are.
template <class T>
i64 spread_by_weight(i64 n, const NonzeroWeights<T>& weights, double total, i64* rows) {
  double shares[kOriginSample];
  sample_fractions(shares);
  for (double& share : shares) share *= total;
  i64 k = 0, last = 0;
  double before = 0;
  for (i64 start = 0; start < n && k < kOriginSample; start += kSampleBlock) {
    const i64 end = std::min(start + kSampleBlock, n);
    if (const double in_block = weights.block_weight(start, n); before + in_block <= shares[k]) {
      before += in_block;
      continue;
    }
    for (i64 i = start; i < end && k < kOriginSample; ++i) {
      if (!weights(i)) continue;
      before += std::fabs(double(weights.weights[i]));
      while (k < kOriginSample && shares[k] < before) rows[k++] = i;
      last = i;
    }
  }
  // Shares that the rounded sums of the blocks left beyond the last weight.
  while (k < kOriginSample) rows[k++] = last;
  return kOriginSample;
}

// Into `rows`, the sample of the observations that count, by their weight where two or more of
// them are weighted and their weights add up to a finite number, as they do unless a weight is
// infinite or a NaN, and elsewhere by their count: fewer than the sample takes are taken by their
// weight too, since one heavy observation among a few light ones is where the weight lies, and
// sums about a light one would round the heavy one's deviation at its weight. Returns how many
// there are.
template <class T>
i64 sample_of(const Observations<T>& data, const auto& counts, i64* rows) {
  if constexpr (std::is_same_v<std::decay_t<decltype(counts)>, NonzeroWeights<T>>) {
    if (!counts.blocks) {
      BlockTally tallies;
      counts.tally_blocks(data.n, tallies);
      return sample_of(data, NonzeroWeights<T>{counts.weights, &tallies}, rows);
    }
    const Tally tally = counts.blocks->whole;
    if (tally.count > 1 && tally.weight > 0 && std::isfinite(tally.weight))
      return spread_by_weight(data.n, counts, tally.weight, rows);
    return spread_sample(data.n, tally.count, counts, rows);
  } else {
    return spread_sample(data.n, count_in(counts, 0, data.n), counts, rows);
  }
}

// The origin of one variable of the table: the lower middle of its finite values at `rows` (any
// value between the two middle ones serves), gathered into `values`, which holds as many as `rows`;
// or where none is finite there, the first finite value of those that count, or 0 if there is none.
// Where `near` is given, its value of the variable where that lies in the middle half of those
// values, between their lower and upper quartiles: deviations from it are then of the size of the
// data's spread, as those from the median are, and far from zero as exact.
template <class T>
T origin_of_variable(const Observations<T>& data, i64 j, auto&& rows, auto counts, T* values,
                     const T* near = nullptr) {
  i64 count = 0;
  for (const i64 i : rows) {
    if (std::isfinite(data(i, j))) values[count++] = data(i, j);
  }
  for (i64 i = 0; count == 0 && i < data.n; ++i) {
    if (counts(i) && std::isfinite(data(i, j))) values[count++] = data(i, j);
  }
  if (count == 0) return 0;
  const T median = numeric::quickselect(count, values, (count - 1) / 2);
  if (!near) return median;
  const T lower = numeric::quickselect(count, values, count / 4);
  const T upper = numeric::quickselect(count, values, count - 1 - count / 4);
  return lower <= near[j] && near[j] <= upper ? near[j] : median;
}

// The origin of each of the table's variables, into `origin`, from the sample at `rows`, and where
// none of a variable's values there is finite, from the observations for which counts(i) holds;
// or `near`'s value where it lies in the middle half of the variable's sample.
template <class T>
void origin_of_sample(const Observations<T>& data, std::span<const i64> rows, T* origin,
                      auto counts, const T* near = nullptr) {
  T values[kOriginSample];
  for (i64 j = 0; j < data.p; ++j)
    origin[j] = origin_of_variable(data, j, rows, counts, values, near);
}

// The origin of each of the table's variables, into `origin`, from the observations for which
// counts(i) holds; or `near`'s value, where given, as origin_of_variable() takes it.
template <class T>
void find_origin(const Observations<T>& data, T* origin, const auto& counts,
                 const T* near = nullptr) {
  i64 rows[kOriginSample];
  origin_of_sample(data, std::span(rows, sample_of(data, counts, rows)), origin, counts, near);
}

// The same where every observation counts, whose sample is known without a pass to count them.
template <class T>
void find_origin_of_every(const Observations<T>& data, T* origin, const T* near = nullptr) {
  i64 rows[kOriginSample];
  const i64 sampled = sample_ranks(data.n, rows);
  origin_of_sample(
      data, std::span(rows, sampled), origin, [](i64) { return true; }, near);
}

// The origin of each of the table's variables, into `origin`, with every observation for which
// counts(i) holds as its sample: the lower middle of all their finite values. Outliers take the
// median of a sample of kOriginSample wherever they hold half of it, as those on the sampled ranks
// do, and as those drawn at random on a good part of the data now and then do; a search that must
// find the inliers among outliers of any size takes all the observations as its sample, whose
// median outliers on fewer than half of them cannot take, at the price of a selection among all of
// them. False if memory ran short.
template <class T>
bool find_origin_of_all(const Observations<T>& data, T* origin, auto counts) {
  const Scratch<T> values(std::max<i64>(data.n, 1));
  if (!values) return false;
  auto counted = std::views::iota(i64{0}, data.n) | std::views::filter(counts);
  for (i64 j = 0; j < data.p; ++j)
    origin[j] = origin_of_variable(data, j, counted, counts, values.get());
  return true;
}

// Which origin a routine takes its data about.
enum class OriginRule {
  kSample,  // the median of the sample that find_origin() takes, which costs little
  kAll,     // the median of all of them, which outliers on fewer than half cannot take
  kZero,    // 0: the data are already moved to an origin, or a search moves them itself
};

// The origin by `rule` of the table's variables, into `origin`, of the observations for which
// counts(i) holds, or of all where `all_count`, whose sample is then known without a pass to count
// them. False if memory ran short.
template <class T>
bool take_origin(OriginRule rule, const Observations<T>& data, T* origin, bool all_count,
                 auto counts) {
  switch (rule) {
    case OriginRule::kZero: std::fill_n(origin, data.p, T{0}); return true;
    case OriginRule::kAll: return find_origin_of_all(data, origin, counts);
    case OriginRule::kSample: break;
  }
  if (all_count) {
    find_origin_of_every(data, origin);
  } else {
    find_origin(data, origin, counts);
  }
  return true;
}

// The origin of members that arrive one at a time, as a group's do in a scan of all the labels:
// that of the kHeld from the first that counts on, which are held back until it is known, as
// find_origin() takes that of a table of them, by their weight where they are `weighted`. A sample
// spread over the members would need their count, and so another scan of the labels, before the
// first of them could be added.
template <class T>
class Origin {
 public:
  static constexpr i64 kHeld = kOriginSample;

  // The origin, x less the origin, and the members held back with their weights.
  static i64 size(i64 p) { return (2 + kHeld) * p + kHeld; }

  Origin(T* area, i64 p, bool weighted)
      : values_(area),
        moved_(area + p),
        held_(area + 2 * p),
        held_weights_(held_ + kHeld * p),
        p_(p),
        weighted_(weighted) {
    std::fill_n(values_, p, T{0});
  }

  // body(x - origin, w, x) for each member in their order: the first ones once the origin is
  // known.
  // Members that do not count before the first that does are not held, so that the origin is taken
  // from members that count wherever there are some: their products are 0 about any origin, and
  // they pass about 0, as they are.
  void add(const T* x, T w, auto body) {
    if (count_ == kHeld || (count_ == 0 && !counts_for_origin(w))) return body(moved(x), w, x);
    std::copy_n(x, p_, held_ + count_ * p_);
    held_weights_[count_++] = w;
    if (count_ == kHeld) release(body);
  }

  // Gives the members still held back.
  void finish(auto body) {
    if (count_ < kHeld) release(body);
  }

  // Turns Σ w (x - origin) into Σ w x.
  void restore(T* sum, T total) const { add_multiple(sum, values_, total, p_); }

  // Moves the origin to the finite values of x, the member that body() was last given, whose x -
  // origin then holds 0 there, and `point`, a point less the origin, with it: for a member beside
  // which all those before it weigh nothing, and the first members' origin, taken where they lie,
  // may lie far from where the weight does. Inline: a call in the running kernels' loop would
  // take their sums out of registers, since it may change every register of floating point.
  void move_to_member(const T* x, T* point) {
    for (i64 j = 0; j < p_; ++j) {
      if (!std::isfinite(x[j])) continue;
      point[j] += values_[j] - x[j];
      values_[j] = x[j];
      moved_[j] = 0;
    }
  }

 private:
  void release(auto body) {
    if (count_ == 0) return;
    find_origin_of_held();
    for (i64 k = 0; k < count_; ++k) {
      const T* member = held_ + k * p_;
      body(moved(member), held_weights_[k], member);
    }
  }

  // Out of line, so that the kernels' loop over the members keeps its registers: inlined there, it
  // made the pooled covariance of 10^4 observations 1 to 4 % slower.
  [[gnu::noinline]] void find_origin_of_held() {
    const Observations<T> held = {held_, p_, count_, false};
    if (weighted_) return find_origin(held, values_, NonzeroWeights<T>{held_weights_});
    find_origin_of_every(held, values_);
  }

  const T* moved(const T* x) {
    subtract(moved_, x, values_, p_);
    return moved_;
  }

  T *values_, *moved_, *held_, *held_weights_;
  i64 p_;
  bool weighted_;
  i64 count_ = 0;
};

}  // namespace zeb::stats
