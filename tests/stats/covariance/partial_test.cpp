// Partial covariance and correlation, against the elimination of one variable after another.
#include "stats/covariance/matrix.h"

namespace zeb::test {
namespace {

constexpr Routine kPartial = {_qlxsSSPartialCovariance, _qlxdSSPartialCovariance};
constexpr SSEstimateMask kBoth = QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR;

// Variables marked 1 (0, 3 and 7) are kept and those marked -1 (1, 4 and 6) are conditioned on.
// The marks 0 and 2 leave variables 2 and 5 out of both groups, so neither may affect the result.
const std::vector<i64> kMarks = {1, -1, 0, 1, -1, 2, -1, 1};
const Matrix kCovariance = Normal::example(8).covariance;

// With the variances on the diagonal.
Matrix correlation_of(const Matrix& c) {
  // Keeping the variances beside the correlations loses nothing: c(i, j) is the cell times the
  // root of the two diagonal cells.
  return Matrix::of(
      c.p, [&](i64 i, i64 j) { return i == j ? c(i, i) : c(i, j) / std::sqrt(c(i, i) * c(j, j)); });
}

Matrix partial_of(const Matrix& c) {
  constexpr i64 kKept[] = {0, 3, 7};
  // Indices stay those of the full matrix after an elimination, so 4, 6 and the kept 7 need no
  // shifting.
  const Matrix rest = c.given(1).given(4).given(6);
  return Matrix::of(3, [&](i64 i, i64 j) { return rest(kKept[i], kKept[j]); });
}

// NaNs fill the half of a full input that is never read.
template <class T>
void set_input(Task<T>& task, int id, const Matrix& input, i64 form) {
  const auto half = [&](i64 i, i64 j) { return form == kFull && j < i ? NAN : input(i, j); };
  task.set_reals(id, Matrix::of(input.p, half).template stored<T>(form));
  // The storage of the other input stays unset, which the swapped case in Statuses relies on.
  task.set_integers(id == QLX_SS_ID_COV ? QLX_SS_ID_COV_STORAGE : QLX_SS_ID_COR_STORAGE, {form});
}

template <class T>
void add_results(Task<T>& task, i64 cov_form = kFull, i64 cor_form = kFull) {
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES, kMarks);
  task.set_integers(QLX_SS_ID_PARTIAL_COV_STORAGE, {cov_form});
  task.set_integers(QLX_SS_ID_PARTIAL_COR_STORAGE, {cor_form});
  // Three kept variables take 3 * 3 cells in full, or 3 * 4 / 2 = 6 packed.
  task.add_result(QLX_SS_ID_PARTIAL_COV, cov_form == kFull ? 9 : 6);
  task.add_result(QLX_SS_ID_PARTIAL_COR, cor_form == kFull ? 9 : 6);
}

template <class T>
class Partial : public testing::Test {};
TYPED_TEST_SUITE(Partial, Reals);

TYPED_TEST(Partial, FromEitherInputInEveryForm) {
  using T = TypeParam;
  const Matrix expected = partial_of(kCovariance);
  for (const SSEstimateMask estimates : {kBoth, QLX_SS_PARTIAL_COV, QLX_SS_PARTIAL_COR, u64{0}}) {
    // The variant's base-3 digits choose the input, covariance and correlation forms, and its
    // upper half switches to the correlation input. As 27 is odd, variants 5 and 32 share their
    // forms but differ in the task's last flag.
    for (int variant = 0; variant < 54; ++variant) {
      SCOPED_TRACE(testing::Message() << "estimates " << estimates << ", variant " << variant);
      const i64 cov_form = kForms[variant / 3 % 3], cor_form = kForms[variant / 9 % 3];
      Task<T> task(Sample<T>::random(8, 0), kByVariable, variant % 2);
      if (variant < 27) {
        set_input(task, QLX_SS_ID_COV, kCovariance, kForms[variant % 3]);
      } else {
        // The variances on the diagonal let this input lead to the same partial covariance as the
        // other.
        set_input(task, QLX_SS_ID_COR, correlation_of(kCovariance), kForms[variant % 3]);
      }
      add_results(task, cov_form, cor_form);
      ASSERT_EQ(task.compute(kPartial, estimates, QLX_SS_METHOD_DEFAULT), QLX_SS_OK);

      // A result that the mask leaves out must keep its filler, so a mask of 0 checks that neither
      // is written.
      const Matrix untouched = Matrix::of(3, [](i64, i64) { return kUntouched; });
      const Matrix cov = estimates & QLX_SS_PARTIAL_COV ? expected : untouched;
      const Matrix cor = estimates & QLX_SS_PARTIAL_COR ? correlation_of(expected) : untouched;
      expect_near(task[QLX_SS_ID_PARTIAL_COV], cov.stored(cov_form), 20 * kEpsilon<T>);
      expect_near(task[QLX_SS_ID_PARTIAL_COR], cor.stored(cor_form), 20 * kEpsilon<T>);
    }
  }
}

TEST(Partial, AProductOfVariancesMayLeaveTheRangeOfFloat) {
  // The product of two variances scales by 1e-50 or 1e50, beyond float at either end, while the
  // variances themselves still fit and the correlations do not change.
  for (const Float80 scale : {1e-25L, 1e25L}) {
    Task<float> task(Sample<float>::random(8, 0));
    set_input(task, QLX_SS_ID_COV,
              Matrix::of(8, [&](i64 i, i64 j) { return scale * kCovariance(i, j); }), kFull);
    add_results(task);
    // Again three variables are kept, so the result sizes set above still hold.
    task.set_integers(QLX_SS_ID_PARTIAL_INDICES, {1, 1, 1, 0, 0, 0, 0, -1});
    ASSERT_EQ(task.compute(kPartial, QLX_SS_PARTIAL_COR, QLX_SS_METHOD_DEFAULT), QLX_SS_OK);
    // Cell 1 of the full 3 by 3 result is row 0, column 1.
    EXPECT_NEAR(task[QLX_SS_ID_PARTIAL_COR][1], correlation_of(kCovariance.given(7))(0, 1), 1e-6);
  }
}

// One mark for all eight variables leaves the other group empty, whichever mark it is.
template <i64 kMark>
void all_marked(Task<double>& task) {
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES, std::vector<i64>(8, kMark));
}

TEST(Partial, Statuses) {
  const auto sample = Sample<double>::random(8, 0);
  const auto complete = [](Task<double>& task) {
    set_input(task, QLX_SS_ID_COV, kCovariance, kFull);
    add_results(task);
  };
  const auto call = [](Task<double>& task) {
    return task.compute(kPartial, kBoth, QLX_SS_METHOD_DEFAULT);
  };
  // Swapping the inputs leaves a correlation matrix without its storage form. Cell 9 = 1 * 8 + 1
  // is the variance of variable 1, which is conditioned on, so a zero there gives elimination no
  // positive pivot.
  expect_statuses(
      sample, complete, call,
      {
          {without<&SSTask::cov>, QLX_SS_NO_COV},
          {without<&SSTask::covStorage>, QLX_SS_NO_STORAGE},
          {[](auto& task) { std::swap(task->cov, task->cor); }, QLX_SS_NO_STORAGE},
          {without<&SSTask::partialCovIdx>, QLX_SS_BAD_PARTIAL_INDICES},
          {without<&SSTask::partialCov>, QLX_SS_NO_PARTIAL_COV},
          {without<&SSTask::partialCovStorage>, QLX_SS_NO_STORAGE},
          {without<&SSTask::partialCor>, QLX_SS_NO_PARTIAL_COR},
          {without<&SSTask::partialCorStorage>, QLX_SS_NO_STORAGE},
          {with_integer<QLX_SS_ID_DIMENSION, 0>, QLX_SS_BAD_PARTIAL_GROUPS},
          {all_marked<QLX_SS_PARTIAL_OF>, QLX_SS_BAD_PARTIAL_GROUPS},
          {all_marked<QLX_SS_PARTIAL_GIVEN>, QLX_SS_BAD_PARTIAL_GROUPS},
          {[](auto& task) { task[QLX_SS_ID_COV][9] = 0; }, QLX_SS_PARTIAL_NOT_POSITIVE_DEFINITE},
      });

  Task<double> task(sample);
  complete(task);
  EXPECT_EQ(task.compute(kPartial, kBoth, QLX_SS_METHOD_RUNNING), QLX_SS_BAD_METHOD);
  expect_clean_allocation_failures(QLX_SS_NO_MEMORY, [&] { return call(task); });
}

}  // namespace
}  // namespace zeb::test
