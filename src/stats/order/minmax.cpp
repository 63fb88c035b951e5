// Minima and maxima, folded into what the buffers hold. A value replaces an extreme only if it is
// strictly beyond it, so a NaN observation is passed over and a NaN in a buffer stays.
#include "stats/variable_group.h"

namespace zeb::stats {
namespace {

template <class T>
struct Extremes {
  Vec<T> lowest = {}, highest = {};

  // Passing the same values as `low` and `high` folds in observations; passing another
  // accumulator's two halves merges it.
  void fold(Vec<T> low, Vec<T> high) {
    lowest = min(low, lowest);
    highest = max(high, highest);
  }
};

// Either buffer is null if it is not wanted.
template <class T>
struct Buffers {
  T *min, *max;

  // The zeros that stand in for a null buffer never reach the caller, since fold_lane() tests the
  // same pointer before it writes.
  Extremes<T> load(VariableGroup<T> group) const {
    return {min ? group.load(min) : Vec<T>{}, max ? group.load(max) : Vec<T>{}};
  }

  // Compares with the buffer as it now stands, so several lanes may be folded into one variable in
  // turn and the most extreme wins.
  void fold_lane(i64 variable, const Extremes<T>& found, int lane) const {
    if (min && found.lowest[lane] < min[variable]) min[variable] = found.lowest[lane];
    if (max && found.highest[lane] > max[variable]) max[variable] = found.highest[lane];
  }
};

// Here the lanes hold successive observations of one variable.
template <class T>
void fold_variable(const T* x, i64 n, i64 variable, Buffers<T> buffers) {
  constexpr int kChains = 4, kStep = kChains * kLanes<T>;
  Extremes<T> chains[kChains];
  // Every chain starts from the buffer's extremes, so one that folds no observations, as when n <
  // kStep, brings in no false value.
  std::ranges::fill(chains, buffers.load({variable, variable}));
  i64 i = 0;
  // With four lanes kStep is 16: for n = 35 two rounds take observations 0 to 31, and the last
  // loop takes the other three.
  for (; i + kStep <= n; i += kStep) {
    unrolled<kChains>([&](int c) {
      const Vec<T> values = load(x + i + c * kLanes<T>);
      chains[c].fold(values, values);
    });
  }
  Extremes<T> found = chains[0];
  unrolled<kChains>([&](int c) { found.fold(chains[c].lowest, chains[c].highest); });
  for (; i < n; ++i) found.fold(splat<Vec<T>>(x[i]), splat<Vec<T>>(x[i]));
  for (int lane = 0; lane < kLanes<T>; ++lane) buffers.fold_lane(variable, found, lane);
}

template <class T>
void fold_observations(const SSTask& task, const Observations<T>& data, Buffers<T> buffers) {
  // The buffers carry the extremes from one tile to the next: each group loads them, folds its
  // part of the tile and writes them back.
  Range{0, data.n}.for_each_piece(kTileLength, [&](Range tile) {
    for_each_group<false>(data, [&](VariableGroup<T> group, auto values) {
      Extremes<T> found = buffers.load(group);
      for (i64 i = tile.first; i < tile.end; ++i) found.fold(values(i), values(i));
      for (int lane = 0; lane < kLanes<T>; ++lane) {
        const i64 variable = group.variable(lane);
        // A group's lanes are computed together, so an unselected variable is left out only here,
        // at the write.
        if (is_selected(task, variable)) buffers.fold_lane(variable, found, lane);
      }
    });
  });
}

template <class T>
QlxStatus minmax(const SSTask& task, SSEstimateMask estimates, u64 method) {
  if (const QlxStatus status = check_data(task, 0)) return status;
  if (!has_layout_bit(read_code(task.xStorage))) return QLX_SS_BAD_STORAGE;
  const bool want_min = estimates & QLX_SS_MIN, want_max = estimates & QLX_SS_MAX;
  if (want_min && !task.min) return QLX_SS_NO_MIN;
  if (want_max && !task.max) return QLX_SS_NO_MAX;
  // Tested before the empty request below, so a bad method is an error even if neither extreme is
  // wanted.
  if (!(method & (QLX_SS_METHOD_DEFAULT | QLX_SS_METHOD_RUNNING))) return QLX_SS_BAD_METHOD;
  if (!want_min && !want_max) return QLX_SS_OK;

  const Observations<T> data = observations<T>(task);
  // An extreme that was not requested gets a null pointer even if the task has a buffer for it,
  // which leaves that buffer untouched.
  const Buffers<T> buffers = {want_min ? reals<T>(task.min) : nullptr,
                              want_max ? reals<T>(task.max) : nullptr};
  if (data.by_variable) {
    for (i64 j = 0; j < data.p; ++j) {
      if (is_selected(task, j)) fold_variable(data.x + j * data.n, data.n, j, buffers);
    }
  } else {
    fold_observations(task, data, buffers);
  }
  return QLX_SS_OK;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSMinmax(SSTask* task, SSEstimateMask estimates, u64 method, const ThreadingTable*) {
  return stats::minmax<double>(*task, estimates, method);
}

QlxStatus _qlxsSSMinmax(SSTask* task, SSEstimateMask estimates, u64 method, const ThreadingTable*) {
  return stats::minmax<float>(*task, estimates, method);
}
