// The spectral repair of correlation matrices.
#include "stats/covariance/matrix.h"

namespace zeb::test {
namespace {

constexpr Routine kParametrize = {_qlxsSSCorParametrization, _qlxdSSCorParametrization};

template <class T>
void prepare(Task<T>& task, const Matrix& input, i64 from, i64 to) {
  task.set_reals(QLX_SS_ID_COR, input.stored<T>(from));
  task.set_integers(QLX_SS_ID_COR_STORAGE, {from});
  task.add_result(QLX_SS_ID_PARAMETRIZED_COR, input.stored(to).size());
  task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {to});
}

template <class T>
std::vector<T> repaired(const Matrix& input, i64 from, i64 to, bool in_place = false) {
  Task<T> task(Sample<T>::random(input.p, 0));
  prepare(task, input, from, to);
  if (in_place) task->paramCor = task->cor;
  EXPECT_EQ(task.compute(kParametrize, 0, QLX_SS_METHOD_SPECTRAL), QLX_SS_OK);
  return task[in_place ? QLX_SS_ID_COR : QLX_SS_ID_PARAMETRIZED_COR];
}

Matrix with_diagonal(const Matrix& matrix, Float80 diagonal) {
  return Matrix::of(matrix.p, [&](i64 i, i64 j) { return i == j ? diagonal : matrix(i, j); });
}

template <class T>
class Parametrization : public testing::Test {};
TYPED_TEST_SUITE(Parametrization, Reals);

// The eigenvalues of the invalid matrix are 1.9, 1.9 and -0.8, the last along (1, -1, -1). What is
// left without it is a multiple of the projection on the plane across that direction.
TYPED_TEST(Parametrization, RepairsOrConvertsBetweenAllForms) {
  using T = TypeParam;
  const Matrix invalid = {3, {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1}};
  const Matrix nearest = {3, {1, 0.5, 0.5, 0.5, 1, -0.5, 0.5, -0.5, 1}};
  const Matrix valid = {3, {1, 0.5, 0.25, 0.5, 1, -0.125, 0.25, -0.125, 1}};
  for (int variant = 0; variant < 18; ++variant) {
    SCOPED_TRACE(variant);
    const i64 from = kForms[variant % 3], to = kForms[variant / 3 % 3];
    const bool in_place = variant >= 9;
    if (in_place && to == kFull && from != kFull) continue;
    expect_near(repaired<T>(invalid, from, to, in_place), nearest.stored(to), 50 * kEpsilon<T>);
    const Matrix odd = with_diagonal(valid, 7);
    expect_near(repaired<T>(odd, from, to, in_place),
                (in_place && from == to ? odd : valid).stored(to), 0);
  }
}

TYPED_TEST(Parametrization, AnyMatrixBecomesACorrelationMatrix) {
  using T = TypeParam;
  for (const i64 p : {1, 2, 9, 40}) {
    const Matrix input = Matrix::of(p, [](i64 i, i64 j) { return 1.2 * std::cos(i * j); });
    const std::vector<T> cells = repaired<T>(input, kLower, kFull);
    const Matrix result = {p, {cells.begin(), cells.end()}};
    EXPECT_EQ(Matrix::of(p, [&](i64 i, i64 j) { return i == j ? 1 : result(j, i); }).cells,
              result.cells);

    // With room for rounding on the diagonal, every pivot of the elimination is positive.
    Matrix rest = with_diagonal(result, 1 + 4 * p * kEpsilon<T>);
    for (i64 k = 0; k < p; rest = rest.given(k++)) ASSERT_GT(rest(k, k), 0) << p;
  }
}

// The eigenvalues raised to the floor are scaled with the rest back to a unit diagonal. For a
// singular matrix that scaling is within rounding of 1, so the floor is met; the invalid matrix
// above ends with 3 / 3.8 of it along (1, -1, -1). The cells' rounding allows an epsilon a row.
TYPED_TEST(Parametrization, RaisesTheSmallestEigenvaluesToAFloor) {
  using T = TypeParam;
  const double floor = sizeof(T) == 4 ? 1e-6 : 1e-14;
  const struct {
    Matrix input;
    Vector direction;
    double share;
  } cases[] = {
      {{2, {1, 1, 1, 1}}, {1, -1}, 1},
      {{3, {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1}}, {1, -1, -1}, 3 / 3.8},
  };
  for (const auto& c : cases) {
    const std::vector<T> cells = repaired<T>(c.input, kFull, kFull);
    const i64 p = c.input.p;
    Float80 along = 0;
    for (i64 k = 0; k < p * p; ++k) along += c.direction[k / p] * c.direction[k % p] * cells[k];
    const Float80 eigenvalue = along / p;
    EXPECT_NEAR(eigenvalue, c.share * floor, p * kEpsilon<T>) << p;
  }
}

TEST(Parametrization, Statuses) {
  const auto sample = Sample<double>::random(2, 0);
  const auto complete = [](Task<double>& task) { prepare(task, {2, {0, 0, 0, 0}}, kLower, kFull); };
  const auto call = [](Task<double>& task) {
    return task.compute(kParametrize, 0, QLX_SS_METHOD_SPECTRAL);
  };
  expect_statuses(sample, complete, call,
                  {
                      {with_integer<QLX_SS_ID_DIMENSION, 0>, QLX_SS_BAD_DIMENSION},
                      {without<&SSTask::cor>, QLX_SS_NO_COR},
                      {without<&SSTask::corStorage>, QLX_SS_NO_STORAGE},
                      {with_integer<QLX_SS_ID_COR_STORAGE, 3>, QLX_SS_BAD_STORAGE},
                      {without<&SSTask::paramCor>, QLX_SS_NO_PARAMETRIZED_COR},
                      {without<&SSTask::paramCorStorage>, QLX_SS_NO_STORAGE},
                      {with_integer<QLX_SS_ID_PARAMETRIZED_COR_STORAGE, -1>, QLX_SS_BAD_STORAGE},
                      {[](auto& task) { task->paramCor = task->cor; }, QLX_SS_BAD_STORAGE},
                      {with_integer<QLX_SS_ID_COR_STORAGE, kUpper>,
                       QLX_SS_BAD_COR},  // its zero diagonal counts
                  });

  Task<double> task(sample);
  complete(task);
  EXPECT_EQ(task.compute(kParametrize, 0, QLX_SS_METHOD_DEFAULT), QLX_SS_BAD_METHOD);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] { return call(task); });
}

}  // namespace
}  // namespace zeb::test
