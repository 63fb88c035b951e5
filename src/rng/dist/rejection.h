// The shape that the rejection methods share. A batch of pairs of uniform numbers is drawn, sorted
// by the region of the hat into which each falls so that a region's logarithms take one kernel
// call, and judged. What is accepted goes out in the order in which it was drawn.
#pragma once

#include "rng/dist/arrays.h"

namespace zeb::rng {

inline constexpr i32 kMaxPairs = 1024;

// The candidate that each pair of a batch has given, and its fate.
template <class Result>
class Verdicts {
 public:
  void set(i32 pair, Result value, bool accepted) {
    values_[pair] = value;
    accepted_[pair] = accepted;
  }

  void reject(i32 pair) { set(pair, 0, false); }

  // Writes the accepted candidates among the first `count` and returns their number.
  i32 deliver(i32 count, Result* r) {
    i32 kept = 0;
    for (i32 i = 0; i < count; ++i) {  // without a branch, which could not be predicted
      values_[kept] = values_[i];
      kept += accepted_[i];
    }
    std::copy_n(values_, kept, r);
    return kept;
  }

  // Writes every candidate, judged or not.
  i32 deliver_all(i32 count, Result* r) {
    std::copy_n(values_, count, r);
    return count;
  }

 private:
  Result values_[kMaxPairs];
  bool accepted_[kMaxPairs];
};

// The pairs (u, v) of one region, and their places in the batch.
template <class T>
struct Region {
  i32 count = 0;
  T u[kMaxPairs], v[kMaxPairs];
  u16 place[kMaxPairs];

  // Takes no branch on `wanted`.
  void append(i32 pair, T first, T second, bool wanted = true) {
    const i32 entry = count;
    count = entry + wanted;
    u[entry] = first;
    v[entry] = second;
    place[entry] = pair;
  }

  // visit(place, u, v)
  void for_each(auto visit) const {
    for (i32 i = 0; i < count; ++i) visit(place[i], u[i], v[i]);
  }

  // visit(place, u, v, ln v)
  void for_each_with_ln(auto visit) const {
    if (count == 0) return;
    T ln_v[kMaxPairs];
    kernel::ln(count, v, ln_v);
    for (i32 i = 0; i < count; ++i) visit(place[i], u[i], v[i], ln_v[i]);
  }
};

// region_of(u) is an index into `regions`, which start out empty.
template <class T>
void sort_into_regions(i32 count, const auto* pairs, Region<T>* regions, auto region_of) {
  for (i32 i = 0; i < count; ++i) {
    const T u = pairs[2 * i], v = pairs[2 * i + 1];
    regions[region_of(u)].append(i, u, v);
  }
}

// No hat accepts so seldom that a random stream would have this many candidates rejected in a row.
// A stream that does has stopped being random (it may give one number over and over), and from then
// on every candidate is taken as it stands, so that the call returns.
inline constexpr i64 kHopelessRejections = 1 << 16;

// Counts the candidates rejected since the last that was accepted, until there are too many.
class RejectionRun {
 public:
  bool is_hopeless() const { return rejected_ >= kHopelessRejections; }

  void add(i32 candidates, i32 accepted) {
    if (!is_hopeless()) rejected_ = accepted ? 0 : rejected_ + candidates;
  }

 private:
  i64 rejected_ = 0;
};

// Fills r by sampler.judge(count, pairs, verdicts), which may overwrite the pairs. A batch has no
// more pairs than results are missing, so nothing is left over. Its greatest size, Sampler::kPairs,
// decides how far the stream moves and so is part of the method.
// A caller that draws a few variates at a time keeps one `run` over them all.
template <class Uniform, class Sampler, class Result>
QlxStatus sample_by_rejection(const Sampler& sampler, StreamState* stream, i32 n, Result* r,
                              RejectionRun& run) {
  static_assert(Sampler::kPairs <= kMaxPairs);
  Uniform pairs[2 * Sampler::kPairs];
  Verdicts<Result> verdicts;
  for (i32 done = 0; done < n;) {
    const i32 count = std::min(n - done, Sampler::kPairs);
    if (const QlxStatus status = draw_uniform(stream, 2 * count, pairs)) return status;
    sampler.judge(count, pairs, verdicts);
    const i32 accepted = run.is_hopeless() ? verdicts.deliver_all(count, r + done)
                                           : verdicts.deliver(count, r + done);
    run.add(count, accepted);
    done += accepted;
  }
  return QLX_OK;
}

template <class Uniform, class Sampler, class Result>
QlxStatus sample_by_rejection(const Sampler& sampler, StreamState* stream, i32 n, Result* r) {
  RejectionRun run;
  return sample_by_rejection<Uniform>(sampler, stream, n, r, run);
}

}  // namespace zeb::rng
