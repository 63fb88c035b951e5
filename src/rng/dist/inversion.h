// Inversion of a discrete distribution function F, by a search of its table that starts at the
// mode. Below the mode a uniform number equal to F(k) gives k, and from there on k + 1.
#pragma once

#include "rng/dist/counts.h"

namespace zeb::rng {

struct CumulativeTable {
  const double* cdf;
  i32 length, mode;

  // The variate for u, or `length` if it lies past the table.
  i32 search(double u) const {
    if (u < cdf[0]) return 0;
    i32 k = mode;
    if (u < cdf[k]) {
      while (k > 0 && cdf[k - 1] >= u) --k;
    } else {
      while (k < length && cdf[k] <= u) ++k;
    }
    return k;
  }

  // Goes on past the table by f(k) = next_term(f(k - 1), k). Rounding may keep the sum from ever
  // passing u: then the variate is the last that added to it, and at most `largest`.
  i32 search(double u, i32 largest, auto next_term) const {
    const i32 k = search(u);
    return std::min(k < length ? k : walk_on(u, largest, next_term), largest);
  }

 private:
  i32 walk_on(double u, i32 largest, auto next_term) const {
    i32 k = length - 1;
    double sum = cdf[k], term = sum - cdf[k - 1];
    if (!(term > 0)) {
      while (k > 0 && cdf[k - 1] >= sum) --k;
      return k;
    }
    for (; sum <= u && k < largest; ++k) {
      term = next_term(term, k + 1);
      if (!(sum + term > sum)) break;
      sum += term;
    }
    return k;
  }
};

// The running sums of f(0) = first and f(k) = next_term(f(k - 1), k).
void accumulate_terms(double* cdf, i32 length, double first, auto next_term) {
  double term = cdf[0] = first;
  for (i32 k = 1; k < length; ++k) {
    term = next_term(term, k);
    cdf[k] = cdf[k - 1] + term;
  }
}

// r[i] = variate(u) for one double uniform number each, drawn kBlock at a time.
template <i32 kBlock>
QlxStatus sample_by_inversion(StreamState* stream, i32 n, i32* r, auto variate) {
  return in_blocks(n, kBlock, [=](i64 first, i32 count) -> QlxStatus {
    double u[kBlock];
    if (const QlxStatus status = draw_uniform(stream, count, u)) return status;
    for (i32 i = 0; i < count; ++i) r[first + i] = variate(u[i]);
    return QLX_OK;
  });
}

}  // namespace zeb::rng
