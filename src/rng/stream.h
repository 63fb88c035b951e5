// Drawing from a stream of any generator, through its row.
#pragma once

#include "rng/registry.h"

namespace zeb::rng {

// n numbers uniform between a and b. Either end can occur.
inline QlxStatus draw_uniform(StreamState* stream, i32 n, float* r, float a = 0, float b = 1) {
  return registration(stream).properties().sBRng(stream, n, r, a, b);
}

inline QlxStatus draw_uniform(StreamState* stream, i32 n, double* r, double a = 0, double b = 1) {
  return registration(stream).properties().dBRng(stream, n, r, a, b);
}

// n integer outputs, each of the row's WordBytes.
inline QlxStatus draw_bits(StreamState* stream, i32 n, u32* r) {
  return registration(stream).properties().iBRng(stream, n, r);
}

// A stream with a head and a state of zeros.
inline QlxStatus allocate_stream(StreamState** stream, i32 id) {
  const auto [table, row, member] = registration(id);
  return __qlxAllocateStream(stream, table, id, row, member);
}

}  // namespace zeb::rng
