// The three ways to store a symmetric matrix.
#pragma once

#include <type_traits>

#include "stats/task.h"

namespace zeb::stats {

enum class MatrixForm { kFull, kLowerPacked, kUpperPacked };

// Only the two lowest bits of a storage code count, and the upper form wins.
inline MatrixForm matrix_form(u32 code) {
  if (code & QLX_SS_MATRIX_UPPER_PACKED) return MatrixForm::kUpperPacked;
  return code & QLX_SS_MATRIX_LOWER_PACKED ? MatrixForm::kLowerPacked : MatrixForm::kFull;
}

// For the routines that compare the whole code.
inline QlxStatus check_matrix_storage(const SSTask& task, const void* storage) {
  if (!storage) return QLX_SS_NO_STORAGE;
  const i64 code = read_integer(task, storage);
  return code >= QLX_SS_MATRIX_FULL && code <= QLX_SS_MATRIX_UPPER_PACKED ? QLX_SS_OK
                                                                          : QLX_SS_BAD_STORAGE;
}

// T is const for a matrix that is only read. The lower triangle by rows, j <= i at i·p + j, is the
// one that counts in the full form: to BLAS, which goes by columns, it is the upper one.
template <class T>
struct SymmetricMatrix {
  T* cells;
  i64 p;
  MatrixForm form = MatrixForm::kFull;

  i64 size() const { return form == MatrixForm::kFull ? p * p : p * (p + 1) / 2; }

  // For j <= i.
  T& operator()(i64 i, i64 j) const {
    switch (form) {
      case MatrixForm::kLowerPacked: return cells[i * (i + 1) / 2 + j];
      case MatrixForm::kUpperPacked: return cells[j * p - j * (j - 1) / 2 + (i - j)];
      default: return cells[i * p + j];
    }
  }

  // Sets element (i, j), j <= i, and in the full form its mirror image.
  void set(i64 i, i64 j, T value) const {
    (*this)(i, j) = value;
    if (form == MatrixForm::kFull) cells[j * p + i] = value;
  }

  // Sets each element (i, j), j <= i, to element(i, j).
  void fill(auto element) const {
    for (i64 i = 0; i < p; ++i) {
      for (i64 j = 0; j <= i; ++j) set(i, j, element(i, j));
    }
  }

  // Fills all of a p × p array.
  void unpack(std::remove_const_t<T>* full) const {
    SymmetricMatrix<std::remove_const_t<T>>{full, p}.fill(*this);
  }
};

// The matrix in a buffer of a task, given the address of its storage code.
template <class T>
SymmetricMatrix<T> stored_matrix(T* cells, i64 p, const void* storage) {
  return {cells, p, matrix_form(read_code(storage))};
}

}  // namespace zeb::stats
