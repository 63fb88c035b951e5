// Quantiles of data that arrive in chunks: the state that a task keeps for them between calls.
#include "platform/memory.h"
#include "stats/order/quantiles.h"
#include "stats/order/summary.h"

namespace zeb::stats {
namespace {

// Their sizes double, so a stream is too long to count before it has opened this many.
constexpr int kMostSubstreams = 64;

// The first call fixes the dimension, the accuracy and the selection.
struct SSStreamQuantilesState {
  i64 p;
  // Wide enough to hold a float accuracy exactly, so that later calls can be compared with it for
  // equality.
  double eps;
  // Owned by the state, and freed with it in end_stream.
  i64* variables;  // the selected ones, ascending
  i64 variable_count;
  int substream_count;
  SSStreamQuantilesSubstream substreams[kMostSubstreams];

  std::span<SSStreamQuantilesSubstream> opened() { return std::span(substreams, substream_count); }
};

using State = SSStreamQuantilesState;

// Call only once the pointer and the count have been checked.
template <class T>
std::span<const T> orders_of(const SSTask& task) {
  return std::span(reals<T>(task.sqOrders), read_integer(task, task.sqOrderN));
}

QlxStatus check_chunk(const SSTask& task) {
  if (!at_least(task, task.nObservations, 0)) return QLX_SS_BAD_COUNT;
  // An empty chunk needs neither data nor a layout, so a call may ask for answers alone.
  if (read_integer(task, task.nObservations) == 0) return QLX_SS_OK;
  if (!task.x) return QLX_SS_NO_DATA;
  if (!task.xStorage) return QLX_SS_NO_STORAGE;
  return has_layout_bit(read_code(task.xStorage)) ? QLX_SS_OK : QLX_SS_BAD_STORAGE;
}

template <class T>
QlxStatus check_request(const SSTask& task, u64 method) {
  if (const QlxStatus status = check_chunk(task)) return status;
  if (!task.sqQuants) return QLX_SS_NO_STREAM_QUANTS;
  if (!task.sqOrders) return QLX_SS_NO_STREAM_ORDERS;
  if (!at_least(task, task.sqOrderN, 0)) return QLX_SS_BAD_STREAM_ORDERS;
  if (!task.sqParamN) return QLX_SS_NO_STREAM_PARAM_COUNT;
  if (read_integer(task, task.sqParamN) != 1) return QLX_SS_BAD_STREAM_PARAM_COUNT;
  if (!are_valid_orders(orders_of<T>(task))) return QLX_SS_BAD_STREAM_ORDERS;
  if (!task.sqParams) return QLX_SS_NO_STREAM_PARAMS;
  if (!(method & (QLX_SS_METHOD_STREAM_ANSWER | QLX_SS_METHOD_STREAM_ABSORB))) {
    return QLX_SS_BAD_METHOD;
  }
  const T eps = *reals<T>(task.sqParams);
  // Written as a negation so that a NaN is refused too.
  if (!(eps > 0 && eps <= 1)) return QLX_SS_BAD_STREAM_ACCURACY;
  return at_least(task, task.dimension, 1) ? QLX_SS_OK : QLX_SS_BAD_DIMENSION;
}

QlxStatus begin_stream(SSTask& task, i64 p, double eps) {
  Scratch<State> state(1);
  Scratch<i64> variables(p);
  if (!state || !variables) return QLX_SS_NO_MEMORY;
  const i64 count = list_selected(task, p, variables.get());
  // No sub-stream is open yet; the first chunk opens what it needs. Until the two releases, a
  // failed allocation frees whatever the other one obtained.
  state[0] = {p, eps, variables.release(), count, 0, {}};
  task.sqState = state.release();

  // The list has room for this one routine, which is already there if the caller has called it.
  task.cleanupFns[0] = __qlxSQuantilesFreeBuffers;
  task.cleanupCount = 1;
  return QLX_SS_OK;
}

// A later call may leave out a selected variable, to no effect, but may not add one.
QlxStatus check_same_stream(const SSTask& task, const State& state, i64 p, double eps) {
  // Suppose the first call selected 0, 2 and 5. Selecting 0 and 5 now passes, and variable 2 is
  // still absorbed; selecting 0 and 3 fails. Null indices carry on with the first selection. The
  // binary search relies on the list being ascending.
  if (p != state.p) return QLX_SS_BAD_DIMENSION;
  if (eps != state.eps) return QLX_SS_BAD_STREAM_ACCURACY;
  if (!task.indices) return QLX_SS_OK;
  const std::span variables(state.variables, state.variable_count);
  for (i64 j = 0; j < p; ++j) {
    if (is_selected(task, j) && !std::ranges::binary_search(variables, j)) {
      return QLX_SS_BAD_INDICES;
    }
  }
  return variables.empty() ? QLX_SS_BAD_INDICES : QLX_SS_OK;
}

template <class T>
bool make_room(State& state, i64 n) {
  i64 room = 0;
  for (const auto& substream : state.opened()) room += substream.room();
  // The count rises only after a successful opening, so on failure it still covers just the
  // sub-streams that hold memory. Those opened before the failure stay, and their room counts at
  // the next call. With eps = 0.5 the sizes run 4, 8, 16: a first chunk of 10 opens two and leaves
  // room for 2, and a chunk of 5 then opens the third.
  for (; room < n; ++state.substream_count) {
    auto& next = state.substreams[state.substream_count];
    if (!open_substream(next, state.substream_count, T(state.eps), state.variable_count)) {
      return false;
    }
    room += next.room();
  }
  return true;
}

// Only making room can fail, so a chunk is absorbed whole or not at all.
template <class T>
QlxStatus absorb_chunk(State& state, const Observations<T>& data, Threads threads) {
  if (!make_room<T>(state, data.n)) return QLX_SS_NO_MEMORY;
  i64 done = 0;
  for (auto& substream : state.opened()) {
    // Sub-streams fill in order, and full ones get an empty pass. In the example of make_room, the
    // chunk of 5 gives its first 2 observations to the second sub-stream and the other 3 to the
    // third.
    const Range pass = {done, std::min(done + substream.room(), data.n)};
    if (pass.size() == 0) continue;
    constexpr i64 kTableChooses = 0;
    // Each slot writes only its own rows of the sub-stream, so the slots need no locking.
    threads.parallel_for(state.variable_count, kTableChooses, [&](i64 slot, i64) {
      absorb(substream, slot, data, state.variables[slot], pass);
    });
    // Raised only after the loop: every slot derives its fill and its full blocks from this count,
    // and a slot that saw it raised early would put its values in the wrong place.
    substream.absorbed += pass.size();
    done = pass.end;
  }
  return QLX_SS_OK;
}

template <class T>
QlxStatus stream_quantiles(SSTask& task, u64 method, Threads threads) {
  if (const QlxStatus status = check_request<T>(task, method)) return status;
  const i64 p = read_integer(task, task.dimension);
  const T eps = *reals<T>(task.sqParams);
  const auto* earlier = static_cast<State*>(task.sqState);
  // A new stream stays in the task even if absorbing its first chunk then fails, so the next call
  // must match its dimension and accuracy.
  if (const QlxStatus status =
          earlier ? check_same_stream(task, *earlier, p, eps) : begin_stream(task, p, eps)) {
    return status;
  }

  State& state = *static_cast<State*>(task.sqState);
  // The chunk is absorbed whichever method bit is set; only the answer depends on its bit. With no
  // variable selected nothing is absorbed, and the answer then writes nothing.
  if (state.variable_count > 0 && at_least(task, task.nObservations, 1)) {
    if (const QlxStatus status = absorb_chunk(state, observations<T>(task), threads)) return status;
  }
  if (!(method & QLX_SS_METHOD_STREAM_ANSWER)) return QLX_SS_OK;
  // Estimates follow the slots of the first call's selection, with all the orders of one variable
  // together, even if this call selects fewer variables.
  return answer(state.opened(), state.variable_count, orders_of<T>(task), reals<T>(task.sqQuants));
}

void end_stream(SSTask& task) {
  // The task's pointer is cleared first, so a second call finds null and does nothing, and a later
  // chunk begins a new stream.
  State* state = static_cast<State*>(std::exchange(task.sqState, nullptr));
  if (!state) return;
  // Only opened sub-streams own memory. They and the list are reached through the state, which
  // therefore goes last.
  for (auto& substream : state->opened()) release_substream(substream);
  deallocate(state->variables);
  deallocate(state);
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSStreamQuantiles(SSTask* task, SSEstimateMask, u64 method,
                                 const ThreadingTable* threading) {
  return stats::stream_quantiles<double>(*task, method, Threads(threading));
}

QlxStatus _qlxsSSStreamQuantiles(SSTask* task, SSEstimateMask, u64 method,
                                 const ThreadingTable* threading) {
  return stats::stream_quantiles<float>(*task, method, Threads(threading));
}

void __qlxSQuantilesFreeBuffers(SSTask* task) { stats::end_stream(*task); }
