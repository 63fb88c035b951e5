// Loops over a distribution's arrays.
#pragma once

#include <algorithm>
#include <limits>

#include "rng/dist/kernels.h"
#include "rng/stream.h"

namespace zeb::rng {

// Calls block(first, count) for consecutive parts of n items, until one fails.
QlxStatus in_blocks(i64 n, i32 size, auto block) {
  for (i64 first = 0; first < n; first += size) {
    if (const QlxStatus status = block(first, i32(std::min<i64>(n - first, size)))) return status;
  }
  return QLX_OK;
}

// The same, but the last block is always a partial one, and may be empty.
QlxStatus in_full_blocks_and_rest(i64 n, i32 size, auto block) {
  const i32 rest = n % size;
  if (const QlxStatus status = in_blocks(n - rest, size, block)) return status;
  return block(n - rest, rest);
}

// r[i] = f(sources[i]...), where f takes scalars and registers alike. r may be one of the sources.
template <class T>
void elementwise(i32 n, T* r, auto f, const auto*... sources) {
  i64 i = 0;
  for (; i + kLanes<T> <= n; i += kLanes<T>) store(r + i, f(load(sources + i)...));
  for (; i < n; ++i) r[i] = f(sources[i]...);
}

// x[i] = f(x[i]).
template <class T>
void update(i32 n, T* x, auto f) {
  elementwise(n, x, f, x);
}

template <class T>
void multiply(i32 n, T* x, T factor) {
  update(n, x, [=](auto value) { return value * factor; });
}

template <class T>
void scale_and_shift(i32 n, T* x, T scale, T shift) {
  update(n, x, [=](auto value) { return value * scale + shift; });
}

// x[i] = min(x[i], the largest number); a NaN stays NaN.
template <class T>
void cap_at_largest(i32 n, T* x) {
  constexpr T kLargest = std::numeric_limits<T>::max();
  update(n, x,
         [=]<class V>(V value) { return select(value > kLargest, splat<V>(kLargest), value); });
}

// x[i] = x[i]^exponent, through the logarithm.
template <class T>
void raise_to_power(i32 n, T* x, T exponent) {
  kernel::ln(n, x, x);
  multiply(n, x, exponent);
  kernel::exp(n, x, x);
}

// The members of n consecutive pairs, each in an array of its own.
template <class T, class Member>
void split_pairs(i32 n, const T* pairs, Member* first, Member* second) {
  for (i64 i = 0; i < n; ++i) {
    first[i] = pairs[2 * i];
    second[i] = pairs[2 * i + 1];
  }
}

// What a parameter outside its domain gives, where the law has no value for it.
template <class T>
QlxStatus fill_not_a_number(i32 n, T* r) {
  std::fill_n(r, n, std::numeric_limits<T>::quiet_NaN());
  return QLX_OK;
}

// Brings the results into their support if the method asks for that. A NaN stays.
template <class T>
void clamp_if_accurate(i32 method, i32 n, T* r, T lower, T upper = kInfinity<T>) {
  if (!(method & QLX_METHOD_ACCURATE)) return;
  update(n, r, [=]<class V>(V x) {
    const V raised = select(x < lower, splat<V>(lower), x);
    return select(raised > upper, splat<V>(upper), raised);
  });
}

}  // namespace zeb::rng
