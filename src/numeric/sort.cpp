// Quicksort and selection around a median of three. The comparisons are written so that every scan
// stops inside its range even when some elements are NaN.
#include "numeric/sort.h"

#include <utility>

#include "zeb/numeric.h"

namespace zeb::numeric {
namespace {

template <class T>
struct Strided {
  T* data;
  i64 step;
  T& operator[](i64 i) const { return data[i * step]; }
};

// Both ends are included.
struct Range {
  i64 first, last;
  i64 size() const { return last - first + 1; }
};

// What is left to do on either side of a pivot.
struct Split {
  Range lower, upper;
};

template <class T>
void put_in_order(T& a, T& b) {
  if (a > b) std::swap(a, b);
}

template <class Array>
void insertion_sort(Array x, Range range) {
  for (i64 p = range.first + 1; p <= range.last; ++p) {
    const auto value = x[p];
    i64 q = p - 1;
    for (; q >= range.first && !(value >= x[q]); --q) x[q + 1] = x[q];
    x[q + 1] = value;
  }
}

// Needs three elements. The two that lose the choice of the pivot stop the scans.
template <class Array>
Split partition(Array x, Range range) {
  const auto [first, last] = range;
  std::swap(x[(first + last) / 2], x[first + 1]);
  put_in_order(x[first], x[last]);
  put_in_order(x[first + 1], x[last]);
  put_in_order(x[first], x[first + 1]);
  const auto pivot = x[first + 1];

  i64 i = first + 1, j = last;
  for (;;) {
    while (x[++i] < pivot) continue;
    while (x[--j] > pivot) continue;
    if (j < i) break;
    std::swap(x[i], x[j]);
  }
  x[first + 1] = x[j];
  x[j] = pivot;
  return {{first, j - 1}, {i, last}};
}

template <class Array>
void sort(Array x, Range range) {
  constexpr i64 kLargestInsertion = 7;
  Range pending[64];  // the larger side waits, so each entry halves what is left
  int depth = 0;
  for (;;) {
    while (range.size() > kLargestInsertion) {
      auto [smaller, larger] = partition(x, range);
      if (larger.size() < smaller.size()) std::swap(smaller, larger);
      pending[depth++] = larger;
      range = smaller;
    }
    insertion_sort(x, range);
    if (depth == 0) return;
    range = pending[--depth];
  }
}

}  // namespace

template <class T>
void quicksort(i64 n, T* x) {
  sort(x, {0, n - 1});
}

template <class T>
void quicksort(i64 n, T* x, i64 step) {
  sort(Strided<T>{x, step}, {0, n - 1});
}

template <class T>
T quickselect(i64 n, T* x, i64 k) {
  Range range = {0, n - 1};
  while (range.size() > 2) {
    const auto [lower, upper] = partition(x, range);
    const i64 pivot_place = lower.last + 1;
    if (pivot_place >= k) range.last = lower.last;
    if (pivot_place <= k) range.first = upper.first;
  }
  if (range.size() == 2) put_in_order(x[range.first], x[range.last]);
  return x[k];
}

template void quicksort(i64, double*);
template void quicksort(i64, float*);
template void quicksort(i64, Weighted<double>*);
template void quicksort(i64, Weighted<float>*);
template void quicksort(i64, double*, i64);
template void quicksort(i64, float*, i64);
template double quickselect(i64, double*, i64);
template float quickselect(i64, float*, i64);

}  // namespace zeb::numeric

using namespace zeb;

i32 __qlxdQSort(i64 n, double* x) { return numeric::quicksort(n, x), 0; }
i32 __qlxsQSort(i64 n, float* x) { return numeric::quicksort(n, x), 0; }
i32 __qlxdQSortStep(i64 n, double* x, i64 step) { return numeric::quicksort(n, x, step), 0; }
i32 __qlxsQSortStep(i64 n, float* x, i64 step) { return numeric::quicksort(n, x, step), 0; }
double __qlxdQSortSelect(i64 n, double* x, i64 k) { return numeric::quickselect(n, x, k); }
float __qlxsQSortSelect(i64 n, float* x, i64 k) { return numeric::quickselect(n, x, k); }
