// Short calls timed in plain loops, ours and the C library's alike, with nothing of the harness
// between one call and the next: independent calls, which the processor may overlap, or a chain
// in which each call's arguments wait for the last call's results.
#pragma once

#include <algorithm>

namespace zeb::bench {

enum class Calls { kIndependent, kChained };

// The calls of a loop, each on n elements of its own; their arrays stay in the first-level cache.
inline constexpr int kPlainCalls = 1024;
inline constexpr int kMostElements = 8;  // of a chained call

// x, once `last` is known: the bits of last, masked by a zero that the compiler cannot see
// through, or'd into those of x. The two instructions are the whole cost of the chain's link.
template <class T>
T after(T x, T last) {
  T zero = 0;
  asm("andps %1, %0\n\torps %2, %0" : "+x"(last) : "x"(zero), "x"(x));
  return last;
}

// Makes `calls` calls call(n, x, y, r) of n elements, going round the arrays as often as it takes,
// which hold `chunks` calls' elements. A chained call's arguments are those of x, each linked to
// the last call's result in its place; the first call takes the last of the arrays.
template <Calls kCalls, class T, class Call>
void plain_calls(int calls, int chunks, int n, const T* x, const T* y, T* r, Call call) {
  T linked[kMostElements];
  const T* last = r + (chunks - 1) * n;
  for (int done = 0; done < calls;) {
    for (int chunk = 0; chunk < chunks && done < calls; ++chunk, ++done) {
      const int at = chunk * n;
      if constexpr (kCalls == Calls::kIndependent) {
        call(n, x + at, y + at, r + at);
      } else {
        for (int i = 0; i < n; ++i) linked[i] = after(x[at + i], last[i]);
        call(n, linked, y + at, r + at);
        last = r + at;
      }
    }
  }
}

}  // namespace zeb::bench
