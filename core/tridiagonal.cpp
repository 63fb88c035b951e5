// Tridiagonal systems, by elimination without pivoting.
//
// The factors are A = L D U with unit bidiagonal L and U. Keeping D apart takes the divisions out
// of the chain of dependent steps in a solve.
#include "zeb/core.h"

namespace {

// Returns 0, or the number from 1 of the first pivot that is zero.
template <class T>
int64_t factor(int64_t n, T* lower, T* diagonal, T* upper) {
  if (n < 1) return 0;
  T pivot = diagonal[0];
  for (int64_t i = 1; i < n; ++i) {
    if (pivot == 0) return i;
    const T multiplier = lower[i - 1] / pivot;
    const T above = upper[i - 1];
    lower[i - 1] = multiplier;
    upper[i - 1] = above / pivot;
    diagonal[i] = pivot = diagonal[i] - multiplier * above;
  }
  return pivot == 0 ? n : 0;
}

// Each step of a column waits for the one before, so neighbouring columns advance together.
template <int kColumns, class T>
void substitute(int64_t n, const T* lower, const T* diagonal, const T* upper, T* b, int64_t ldb) {
  T carried[kColumns];
  const auto each_column = [&](int64_t row, auto step) {
#pragma GCC unroll 2
    for (int c = 0; c < kColumns; ++c) {
      T& entry = b[c * ldb + row];
      entry = carried[c] = step(entry, carried[c]);
    }
  };
  for (int c = 0; c < kColumns; ++c) carried[c] = b[c * ldb];
  for (int64_t i = 1; i < n; ++i) {
    each_column(i, [l = lower[i - 1]](T entry, T previous) { return entry - l * previous; });
  }
  each_column(n - 1, [d = diagonal[n - 1]](T entry, T) { return entry / d; });
  for (int64_t i = n - 2; i >= 0; --i) {
    each_column(i,
                [d = diagonal[i], u = upper[i]](T entry, T next) { return entry / d - u * next; });
  }
}

template <class T>
int64_t solve(char trans, int64_t n, int64_t columns, const T* lower, const T* diagonal,
              const T* upper, T* b, int64_t ldb) {
  if (trans != 'N' && trans != 'n') return -1;
  if (n < 1) return 0;
  int64_t c = 0;
  for (; c + 2 <= columns; c += 2) substitute<2>(n, lower, diagonal, upper, b + c * ldb, ldb);
  if (c < columns) substitute<1>(n, lower, diagonal, upper, b + c * ldb, ldb);
  return 0;
}

template <class T>
int64_t factor_and_solve(int64_t n, int64_t columns, T* lower, T* diagonal, T* upper, T* b,
                         int64_t ldb) {
  if (const int64_t info = factor(n, lower, diagonal, upper)) return info;
  return solve('N', n, columns, lower, diagonal, upper, b, ldb);
}

}  // namespace

void sdttrfb_4dfl(const int64_t* n, float* dl, float* d, float* du, int64_t* info) {
  *info = factor(*n, dl, d, du);
}

void ddttrfb_4dfl(const int64_t* n, double* dl, double* d, double* du, int64_t* info) {
  *info = factor(*n, dl, d, du);
}

void sdttrsb_4dfl(const char* trans, const int64_t* n, const int64_t* nrhs, const float* dl,
                  const float* d, const float* du, float* b, const int64_t* ldb, int64_t* info) {
  *info = solve(*trans, *n, *nrhs, dl, d, du, b, *ldb);
}

void ddttrsb_4dfl(const char* trans, const int64_t* n, const int64_t* nrhs, const double* dl,
                  const double* d, const double* du, double* b, const int64_t* ldb, int64_t* info) {
  *info = solve(*trans, *n, *nrhs, dl, d, du, b, *ldb);
}

void sdtsvb_4dfl(const int64_t* n, const int64_t* nrhs, float* dl, float* d, float* du, float* b,
                 const int64_t* ldb, int64_t* info) {
  *info = factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb);
}

void ddtsvb_4dfl(const int64_t* n, const int64_t* nrhs, double* dl, double* d, double* du,
                 double* b, const int64_t* ldb, int64_t* info) {
  *info = factor_and_solve(*n, *nrhs, dl, d, du, b, *ldb);
}
