// The spectral repair of a correlation matrix. With C = V Λ Vᵀ, the eigenvalues are raised to a
// small positive floor, and each row of B = V √Λ is scaled to length 1. Then B Bᵀ is positive
// semidefinite and has a unit diagonal.
#include <algorithm>

#include "numeric/vector_functions.h"
#include "platform/blas.h"
#include "platform/memory.h"
#include "stats/symmetric.h"

namespace zeb::stats {
namespace {

template <class T>
constexpr T kLeastEigenvalue = by_precision<T>(1e-6f, 1e-14);

template <class T>
void copy_with_unit_diagonal(const auto& source, SymmetricMatrix<T> destination) {
  destination.fill([&](i64 i, i64 j) { return i == j ? T{1} : source(i, j); });
}

template <class T>
class SpectralRepair {
 public:
  explicit SpectralRepair(i64 p) : p_(p), memory_(solver_length() + p + 2 * p * p) {}

  QlxStatus run(SymmetricMatrix<const T> input, SymmetricMatrix<T> result) {
    if (!memory_) return QLX_SS_NO_MEMORY;
    if (!decompose(input)) return QLX_SS_COR_EIGENVALUES_FAILED;
    const i64 raised = raise_eigenvalues();
    if (raised == p_) return QLX_SS_BAD_COR;

    if (raised > 0) {
      copy_with_unit_diagonal(rebuild(), result);
    } else if (input.cells != result.cells) {
      copy_with_unit_diagonal(input, result);
    } else if (input.form != result.form) {
      input.unpack(vectors());
      copy_with_unit_diagonal(SymmetricMatrix<T>{vectors(), p_}, result);
    }
    return QLX_SS_OK;
  }

 private:
  i64 solver_length() const { return 50 * p_; }

  // These follow the solver's workspace.
  T* eigenvalues() const { return &memory_[solver_length()]; }
  T* vectors() const { return eigenvalues() + p_; }
  T* rebuilt() const { return vectors() + p_ * p_; }

  bool decompose(SymmetricMatrix<const T> input) {
    if (input.form == MatrixForm::kUpperPacked) {
      input.unpack(vectors());  // of this form alone, the stored diagonal counts
    } else {
      copy_with_unit_diagonal<T>(input, {vectors(), p_});
    }
    return lapack::syev('V', 'U', p_, vectors(), p_, eigenvalues(), memory_.get(),
                        solver_length()) == 0;
  }

  // Returns how many were too small.
  i64 raise_eigenvalues() {
    const auto too_small = [](T eigenvalue) { return eigenvalue < kLeastEigenvalue<T>; };
    const i64 count = std::count_if(eigenvalues(), eigenvalues() + p_, too_small);
    std::replace_if(eigenvalues(), eigenvalues() + p_, too_small, kLeastEigenvalue<T>);
    return count;
  }

  SymmetricMatrix<T> rebuild() {
    const i64 p = p_;
    T *v = vectors(), *lambda = eigenvalues();

    // These reuse the workspace. The squared row lengths of V √Λ lie just before the eigenvalues,
    // so that one call takes the roots of both.
    T *squares = lambda - p, *root_lambda = squares - p, *lengths = root_lambda - p;
    T* scales = lengths - p;
    std::fill_n(squares, p, T{0});
    for (i64 j = 0; j < p; ++j) {
      for (i64 i = 0; i < p; ++i) squares[i] += lambda[j] * (v[j * p + i] * v[j * p + i]);
    }
    numeric::kernel::sqrt.in_slot(ARQ_SLOT_LA, i32(2 * p), squares, lengths);
    numeric::kernel::inv.in_slot(ARQ_SLOT_LA, i32(p), lengths, scales);

    for (i64 j = 0; j < p; ++j) {
      for (i64 i = 0; i < p; ++i) v[j * p + i] *= scales[i] * root_lambda[j];
    }
    blas::syrk<T>('U', 'N', p, p, 1, v, p, 0, rebuilt(), p);
    return {rebuilt(), p};
  }

  i64 p_;
  Scratch<T> memory_;
};

QlxStatus check_parametrization(const SSTask& task, u64 method) {
  if (!at_least(task, task.dimension, 1)) return QLX_SS_BAD_DIMENSION;
  if (!task.cor) return QLX_SS_NO_COR;
  if (const QlxStatus status = check_matrix_storage(task, task.corStorage)) return status;
  if (!task.paramCor) return QLX_SS_NO_PARAMETRIZED_COR;
  if (const QlxStatus status = check_matrix_storage(task, task.paramCorStorage)) return status;
  const bool grows = equals(task, task.paramCorStorage, QLX_SS_MATRIX_FULL) &&
                     !equals(task, task.corStorage, QLX_SS_MATRIX_FULL);
  if (grows && task.cor == task.paramCor) return QLX_SS_BAD_STORAGE;
  return method & QLX_SS_METHOD_SPECTRAL ? QLX_SS_OK : QLX_SS_BAD_METHOD;
}

template <class T>
QlxStatus parametrize(const SSTask& task, u64 method) {
  if (const QlxStatus status = check_parametrization(task, method)) return status;
  const i64 p = read_integer(task, task.dimension);
  return SpectralRepair<T>(p).run(stored_matrix<const T>(reals<T>(task.cor), p, task.corStorage),
                                  stored_matrix(reals<T>(task.paramCor), p, task.paramCorStorage));
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSCorParametrization(SSTask* task, SSEstimateMask, u64 method,
                                    const ThreadingTable*) {
  return stats::parametrize<double>(*task, method);
}

QlxStatus _qlxsSSCorParametrization(SSTask* task, SSEstimateMask, u64 method,
                                    const ThreadingTable*) {
  return stats::parametrize<float>(*task, method);
}
