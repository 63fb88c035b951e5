// The weighted sum and the scatter matrix of the observations that bear one label.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "stats/arrays.h"
#include "stats/observations.h"
#include "stats/origin.h"
#include "stats/symmetric.h"
#include "stats/variable_group.h"
#include "stats/weight_sums.h"

namespace zeb::stats {

template <class T>
struct Group {
  const SSTask& task;
  Observations<T> data;
  i64 label;
  T* buffer;                // p values
  const T* scaled_weights;  // the task's times a power of two, or null

  // body(x, weight) for each member in turn, where x points at its p values.
  void for_each_member(auto body) const {
    for_each_index([&](i64 i, T w) { body(data.by_variable ? gathered(i) : &data(i, 0), w); });
  }

  // The sum of each member's weight times those before it, from the first positive one on where
  // `from_first_positive`, keeping what its additions round off: after a heavy weight the light
  // ones' terms are nearly alike, and plain additions round them all the same way.
  T earlier_keeping_bits(bool from_first_positive) const {
    WeightAccumulator<T, true> sums;
    bool started = !from_first_positive;
    for_each_index([&](i64, T w) {
      started = started || w > 0;
      if (started) sums.add(w);
    });
    return sums.kept().earlier;
  }

 private:
  // body(i, weight) for each member i in turn.
  void for_each_index(auto body) const {
    if (task.int64Flag) return for_each_index(static_cast<const i64*>(task.groupIndices), body);
    for_each_index(static_cast<const i32*>(task.groupIndices), body);
  }

  // The width of the labels is known before the scan, which reads all n of them.
  template <class Label>
  void for_each_index(const Label* labels, auto body) const {
    const T* weights = scaled_weights ? scaled_weights : reals<T>(task.weights);
    const i64 n = data.n, wanted = label;
    for (i64 i = 0; i < n; ++i) {
      if (labels[i] == wanted) body(i, weights ? weights[i] : T{1});
    }
  }

  // The values of an observation of variable-major data, stored a register at a time, so that
  // loads of whole registers find them.
  const T* gathered(i64 i) const {
    i64 j = 0;
    for (; j + kLanes<T> <= data.p; j += kLanes<T>)
      store(buffer + j, VariableGroup<T>{j, data.p - 1}.load(&data(i, 0), data.n));
    for (; j < data.p; ++j) buffer[j] = data(i, j);
    return buffer;
  }
};

// Both kernels take each member less the group's `Origin`. Sums of products of the values
// themselves cancel as the mean grows beside the spread, losing twice the digits that the mean
// takes, and a running mean of them rounds at the size of the mean at every step; deviations from a
// point among the data lose only what the data's own rounding loses.

// Whether a member of weight w outweighs those before it, which weigh `before` in all, so far that
// they fall below the last bit of the total. An origin taken from them is then no longer where the
// weight lies, and the running forms take the member's values as the origin from there on; the
// sums of products about it cancel, and give the group to the running form.
template <class T>
bool buries(T before, T w) {
  // The total moves with nearly every member: that test comes first, alone.
  if (before + w != w) [[likely]]
    return false;
  return before != 0 && std::isfinite(w);
}

// Whether weights of this span may bury one another, as those of the same sign do only where they
// lie as many binades apart as T has digits.
template <class T>
bool may_bury(WeightSpan span) {
  return !span.is_empty() && i64{span.largest} - span.least >= std::numeric_limits<T>::digits;
}

// Both kernels start from zeros, and return the sums of the weights. They leave Σ w x in `sum` and,
// unless it is null, Σ w (x - mean)(x - mean)ᵀ in the triangle of SymmetricMatrix in `scatter`.

// Beyond this many times a variance, the sums of products before their centring lose more than a
// few ε of it: as where one member's weight holds nearly all of the group's, and its product with
// its deviation from the origin outgrows the scatter as much as its weight outgrows the others'.
constexpr double kMostCancellingOfSums = 16;

// Σ w y and the triangle of Σ w y yᵀ over a group's members, added a block of them at a time, each
// block's sums to the group's as one. Plain sums of many like terms round alike at every step, each
// at the size of all before it, so that their errors grow as their count; in blocks each term
// rounds at the size of its block, and each block at the group's.
template <class T>
class BlockSums {
 public:
  static constexpr i64 kMembersInABlock = 32;

  // The sums of the block.
  static i64 size(i64 p) { return p + p * p; }

  // `sums` holds Σ w y and then, where `scatter`, the p × p matrix whose triangle is Σ w y yᵀ.
  BlockSums(T* sums, bool scatter, T* area, i64 p)
      : sums_(sums), block_(area), p_(p), size_(scatter ? size(p) : p) {
    std::fill_n(area, size_, T{0});
  }

  void add(const T* y, T w) {
    add_multiple(block_, y, w, p_);
    for (i64 j = 0; size_ > p_ && j < p_; ++j)
      add_multiple(block_ + p_ + j * p_, y, y[j] * w, j + 1);
    if (++count_ == kMembersInABlock) add_block();
  }

  // Adds the members of the last block.
  void finish() {
    if (count_ > 0) add_block();
  }

 private:
  void add_block() {
    add_and_clear(sums_, block_, size_);
    count_ = 0;
  }

  T *sums_, *block_;
  i64 p_, size_;
  i64 count_ = 0;
};

// Adds products of the deviations from the origin, in blocks in `area` of BlockSums<T>::size(p),
// and centres them at the end; `scatter`, unless it is null, follows `sum`. None where the centring
// cancels more than kMostCancellingOfSums allows and `may_cancel_out`: the group is then for the
// running form. So it does where a member buries those before it and the origin lies among them,
// whose products about the origin may even overflow.
template <class T>
[[gnu::flatten]] std::optional<WeightSums<T>> SSGroupSums(const Group<T>& group, T* sum, T* scatter,
                                                          Origin<T>& origin, bool may_cancel_out,
                                                          T* area) {
  const i64 p = group.data.p;
  WeightAccumulator<T, false> accumulator;
  BlockSums<T> blocks(sum, scatter != nullptr, area, p);
  const auto add = [&](const T* y, T w, const T*) {
    blocks.add(y, w);
    accumulator.add(w);
  };
  group.for_each_member([&](const T* x, T w) { origin.add(x, w, add); });
  origin.finish(add);
  blocks.finish();
  WeightSums<T> weights = accumulator.kept();
  const T inverse = 1 / weights.total;
  bool cancels = false;
  for (i64 j = 0; scatter && j < p; ++j) {
    const T before = scatter[j * p + j];
    add_multiple(scatter + j * p, sum, -(inverse * sum[j]), j + 1);
    // A sum that overflows before its centring cancels beyond any bound.
    cancels =
        cancels || std::isinf(before) || before > T(kMostCancellingOfSums) * scatter[j * p + j];
  }
  if (cancels && may_cancel_out) return std::nullopt;
  origin.restore(sum, weights.total);
  if (weights.cancels()) weights.earlier = group.earlier_keeping_bits(false);
  return weights;
}

// Defined in group_sums_f32.cpp and group_sums_f64.cpp, whose loops start where their build
// settings put them.
extern template std::optional<WeightSums<float>> SSGroupSums(const Group<float>&, float*, float*,
                                                             Origin<float>&, bool, float*);
extern template std::optional<WeightSums<double>> SSGroupSums(const Group<double>&, double*,
                                                              double*, Origin<double>&, bool,
                                                              double*);

// Adds products of the deviations from the running mean of the deviations from the origin, from the
// first positive weight on. kKeepBits is for weights far apart: the mean then moves by each
// deviation times w/(W + w) and keeps what that rounds off in `lost`, for a step of a light weight
// after a far heavier one falls below the mean's last bit, and the steps of many would otherwise be
// lost together; each deviation is from the mean with what it lost, so that the scatter keeps its
// bits too. Otherwise the mean is (W m + w x)/(W + w). kMayBury where the weights lie so far apart
// that a member may bury those before it: the origin then moves to that member.
template <bool kKeepBits, bool kMayBury, class T>
[[gnu::flatten]] WeightSums<T> SSGroupRun(const Group<T>& group, T* sum, T* scatter,
                                          Origin<T>& origin, T* deviations, T* lost) {
  const i64 p = group.data.p;
  T* mean = sum;
  std::fill_n(lost, p, T{0});
  WeightAccumulator<T, kKeepBits> weights;
  const auto add = [&](const T* y, T w, const T* x) {
    const T before = weights.total(), inverse = 1 / (before + w);
    const auto move_if_buried = [&] {
      if (!kMayBury || !buries(before, w)) [[likely]]
        return;
      for (i64 j = 0; kKeepBits && j < p; ++j) mean[j] += std::exchange(lost[j], T{0});
      origin.move_to_member(x, mean);
    };
    if (!kKeepBits) move_if_buried();
    if (kKeepBits || scatter) {
      for (i64 j = 0; j < p; ++j) deviations[j] = y[j] - mean[j];
      for (i64 j = 0; kKeepBits && j < p; ++j) deviations[j] -= lost[j];
    }
    if (scatter) {
      const T factor = w * before * inverse;
      for (i64 j = 0; j < p; ++j)
        add_multiple(scatter + j * p + j, deviations + j, factor * deviations[j], p - j);
    }
    if constexpr (kKeepBits) {
      // A weight that outweighs all those before it takes the mean to its own values, and their
      // difference from the mean before rounds at the size of that: the step then takes the mean
      // before times its share and adds its own, which rounds at the size of the new one. Only
      // such a weight buries those before it.
      const T share = w * inverse;
      if (share > T{0.5}) {
        move_if_buried();
        const T keep = before * inverse;
        for (i64 j = 0; j < p; ++j)
          mean[j] = (mean[j] + std::exchange(lost[j], T{0})) * keep + y[j] * share;
      } else {
        for (i64 j = 0; j < p; ++j) add_keeping_bits<true>(mean[j], lost[j], deviations[j] * share);
      }
    } else {
      for (i64 j = 0; j < p; ++j) mean[j] = (before * mean[j] + y[j] * w) * inverse;
    }
    weights.add(w);
  };
  bool started = false;
  group.for_each_member([&](const T* x, T w) {
    started = started || w > 0;
    if (started) origin.add(x, w, add);
  });
  origin.finish(add);
  const T total = weights.total();
  for (i64 j = 0; j < p; ++j) sum[j] = total * (kKeepBits ? mean[j] + lost[j] : mean[j]);
  origin.restore(sum, total);
  if (scatter)
    SymmetricMatrix<T>{scatter, p}.fill([&](i64 i, i64 j) { return scatter[j * p + i]; });
  WeightSums<T> sums = weights.kept();
  if (!kKeepBits && sums.cancels()) sums.earlier = group.earlier_keeping_bits(true);
  return sums;
}

}  // namespace zeb::stats
