// The searches by name. The forms of a method differ only in the width of what they write.
#include <algorithm>

#include "fit/search/cell_search.h"

namespace zeb::fit {
namespace {

DFStatus ask_user(const auto& search, i64 n, const auto* site, i64* cell, i32* flag) {
  return search.ask_user(n, site, cell, flag);
}

// The user's routine always writes 64-bit cells, so 32-bit ones pass through a buffer.
DFStatus ask_user(const auto& search, i64 n, const auto* site, i32* cell, i32* flag) {
  constexpr i64 kChunk = 1024;
  for (i64 first = 0;; first += kChunk) {
    const i64 count = std::min(n - first, kChunk);
    i64 answers[kChunk];
    std::fill_n(answers, count, 0);
    const DFStatus status = search.ask_user(count, site + first, answers, flag + first);
    if (status < 0) return status;
    std::copy_n(answers, count, cell + first);
    if (first + count == n) return status;
  }
}

template <class T, class State, class Cell>
DFStatus run(CellSearch<T> search, i64 n, const T* site, State* state, Cell* cell, i64, i32* flag) {
  if (search.asks_user()) return ask_user(search, n, site, cell, flag);
  const bool has_state = search.method == DFSearchMethod::Sorted;
  if (has_state) search.running_cell = *state;
  search.find(n, site, cell);
  if (has_state) *state = search.running_cell;
  return FIT_OK;
}

// The plain form.
template <class T>
DFStatus run(CellSearch<T> search, i64 n, const T* site, i64* state, void* cell, i64 flags,
             i32* flag) {
  const bool narrow = (flags & FIT_NARROW_CELLS) && !(flags & FIT_INT64);
  if (narrow) return run(search, n, site, state, static_cast<i32*>(cell), flags, flag);
  return run(search, n, site, state, static_cast<i64*>(cell), flags, flag);
}

}  // namespace
}  // namespace zeb::fit

using namespace zeb::fit;

// The common parameter list has two entries that no method reads.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#define ZEB_FIT_DEFINE_SEARCH(name, T, Callback, State, Cell, method)                           \
  DFStatus name(ZEB_FIT_SEARCH_PARAMETERS(T, Callback, State, Cell)) {                          \
    const Bin* table = reinterpret_cast<const Bin*>(bins);                                      \
    return run(CellSearch<T>{DFSearchMethod::method, nx, x, scale, table, {cb, params}, extra}, \
               nsite, site, state, cell, flags, flag);                                          \
  }

ZEB_FIT_SEARCHES(ZEB_FIT_DEFINE_SEARCH, d, double)
ZEB_FIT_SEARCHES(ZEB_FIT_DEFINE_SEARCH, s, float)
