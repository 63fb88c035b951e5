// The partial covariance of variables X given variables Y, Sxx - Sxy Syy⁻¹ Syx, from a covariance
// or correlation matrix that the caller already has.
#include "platform/blas.h"
#include "platform/memory.h"
#include "simd/lanes.h"
#include "stats/covariance/subset.h"
#include "stats/symmetric.h"
#include "stats/wide_product.h"

namespace zeb::stats {
namespace {

auto variables_marked(const SSTask& task, i64 mark) {
  const auto has_mark = [&task, mark](i64 j) {
    return read_integer(task, task.partialCovIdx, j) == mark;
  };
  return Subset{read_integer(task, task.dimension), has_mark};
}

// The task's covariances, from whichever of its two matrices serves.
template <class T>
class Covariances {
 public:
  explicit Covariances(const SSTask& task)
      : from_correlations_(!task.cov),
        matrix_(stored_matrix(reals<T>(task.cov ? task.cov : task.cor),
                              read_integer(task, task.dimension),
                              task.cov ? task.covStorage : task.corStorage)) {}

  // A correlation is scaled by the deviation of `first` and then by that of `second`.
  T operator()(Member first, Member second) const {
    const i64 u = first.variable, v = second.variable;
    const T value = stored(std::max(u, v), std::min(u, v));
    if (!from_correlations_ || u == v) return value;
    return value * square_root(stored(u, u)) * square_root(stored(v, v));
  }

 private:
  // For j <= i. Of a full matrix this routine reads the other triangle than the rest do.
  T stored(i64 i, i64 j) const {
    return matrix_.form == MatrixForm::kFull ? matrix_.cells[j * matrix_.p + i] : matrix_(i, j);
  }

  bool from_correlations_;
  SymmetricMatrix<T> matrix_;
};

// `yx` is stored by columns, one for each variable of X.
template <class T>
struct Blocks {
  SymmetricMatrix<T> xx, yy;
  T* yx;
};

template <class T>
void SSPartialCovBlocks(const SSTask& task, Blocks<T> blocks) {
  const Covariances<T> covariance(task);
  const auto x = variables_marked(task, QLX_SS_PARTIAL_OF);
  const auto y = variables_marked(task, QLX_SS_PARTIAL_GIVEN);
  x.for_each_pair([&](Member l, Member k) { blocks.xx.set(l.slot, k.slot, covariance(k, l)); });
  y.for_each_pair([&](Member b, Member a) { blocks.yy.set(b.slot, a.slot, covariance(a, b)); });
  x.for_each([&](Member k) {
    y.for_each([&](Member a) { blocks.yx[k.slot * blocks.yy.p + a.slot] = covariance(a, k); });
  });
}

// Leaves the partial covariance in `xx`. `regression` has room for Sxy Syy⁻¹.
template <class T>
QlxStatus subtract_explained(Blocks<T> blocks, T* regression) {
  const auto [xx, yy, yx] = blocks;
  const i64 qx = xx.p, qy = yy.p;
  if (lapack::potrf('u', qy, yy.cells, qy) != 0) return QLX_SS_PARTIAL_NOT_POSITIVE_DEFINITE;
  if (lapack::potri('u', qy, yy.cells, qy) != 0) return QLX_SS_PARTIAL_INVERSION_FAILED;
  yy.fill(yy);  // mirrors the triangle that holds the inverse
  blas::gemm<T>('t', 'n', qx, qy, qy, 1, yx, qy, yy.cells, qy, 0, regression, qx);
  blas::gemm<T>('n', 'n', qx, qx, qy, -1, regression, qx, yx, qy, 1, xx.cells, qx);
  return QLX_SS_OK;
}

// The variances stay on the diagonal, so the two may be one array.
template <class T>
void store_correlation(SymmetricMatrix<T> covariance, SymmetricMatrix<T> correlation) {
  correlation.fill([&](i64 l, i64 k) {
    if (k == l) return covariance(k, k);
    return T(covariance(l, k) / square_root(wide_product(covariance(k, k), covariance(l, l))));
  });
}

QlxStatus check_partial(const SSTask& task, SSEstimateMask estimates, u64 method) {
  if (!task.cov && !task.cor) return QLX_SS_NO_COV;
  if (!(task.cov ? task.covStorage : task.corStorage)) return QLX_SS_NO_STORAGE;
  if (!task.partialCovIdx) return QLX_SS_BAD_PARTIAL_INDICES;
  if (estimates & QLX_SS_PARTIAL_COV) {
    if (!task.partialCov) return QLX_SS_NO_PARTIAL_COV;
    if (!task.partialCovStorage) return QLX_SS_NO_STORAGE;
  }
  if (estimates & QLX_SS_PARTIAL_COR) {
    if (!task.partialCor) return QLX_SS_NO_PARTIAL_COR;
    if (!task.partialCorStorage) return QLX_SS_NO_STORAGE;
  }
  if (!(method & QLX_SS_METHOD_DEFAULT)) return QLX_SS_BAD_METHOD;
  return at_least(task, task.dimension, 1) ? QLX_SS_OK : QLX_SS_BAD_PARTIAL_GROUPS;
}

template <class T>
QlxStatus partial_covariance(const SSTask& task, SSEstimateMask estimates, u64 method) {
  if (const QlxStatus status = check_partial(task, estimates, method)) return status;
  const i64 qx = variables_marked(task, QLX_SS_PARTIAL_OF).size();
  const i64 qy = variables_marked(task, QLX_SS_PARTIAL_GIVEN).size();
  if (qx == 0 || qy == 0) return QLX_SS_BAD_PARTIAL_GROUPS;

  SymmetricMatrix<T> cov = {}, cor = {};
  if (estimates & QLX_SS_PARTIAL_COV)
    cov = stored_matrix(reals<T>(task.partialCov), qx, task.partialCovStorage);
  if (estimates & QLX_SS_PARTIAL_COR)
    cor = stored_matrix(reals<T>(task.partialCor), qx, task.partialCorStorage);
  const SymmetricMatrix<T> first_result = cov.cells ? cov : cor;
  if (!first_result.cells) return QLX_SS_OK;

  const bool in_result = first_result.form == MatrixForm::kFull;
  const Scratch<T> memory((qy + 2 * qx) * qy + (in_result ? 0 : qx * qx));
  if (!memory) return QLX_SS_NO_MEMORY;
  T *regression = memory.get(), *yy = regression + qx * qy, *yx = yy + qy * qy;
  const Blocks<T> blocks = {{in_result ? first_result.cells : yx + qy * qx, qx}, {yy, qy}, yx};

  SSPartialCovBlocks(task, blocks);
  if (const QlxStatus status = subtract_explained(blocks, regression)) return status;
  if (cov.cells) cov.fill(blocks.xx);
  if (cor.cells) store_correlation(blocks.xx, cor);
  return QLX_SS_OK;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb;

QlxStatus _qlxdSSPartialCovariance(SSTask* task, SSEstimateMask estimates, u64 method,
                                   const ThreadingTable*) {
  return stats::partial_covariance<double>(*task, estimates, method);
}

QlxStatus _qlxsSSPartialCovariance(SSTask* task, SSEstimateMask estimates, u64 method,
                                   const ThreadingTable*) {
  return stats::partial_covariance<float>(*task, estimates, method);
}
