// The storage code of a symmetric matrix, as stats.h says the routines read it: the basic
// estimates, the pooled and group covariance and the partial covariance by its two lowest bits
// alone, bit 1 before bit 0, and the robust covariance and the correlation repair only as one of
// the three codes.
#include "stats/fixture.h"

namespace zeb::test {
namespace {

constexpr i64 kFull = QLX_SS_MATRIX_FULL, kLower = QLX_SS_MATRIX_LOWER_PACKED,
              kUpper = QLX_SS_MATRIX_UPPER_PACKED;

// Codes other than the three, and the form that their two lowest bits give.
constexpr struct {
  i64 code, form;
} kOtherCodes[] = {
    {3, kUpper},
    {999, kUpper},
    {-1, kUpper},
    {5, kLower},
    {QLX_SS_STORAGE_BY_VARIABLE, kFull},
    {QLX_SS_STORAGE_BY_OBSERVATION, kFull},
};

void prepare_basic(Task<double>& task, i64 code) {
  for (const int id : {QLX_SS_ID_COV_STORAGE, QLX_SS_ID_COR_STORAGE, QLX_SS_ID_CP_STORAGE})
    task.set_integers(id, {code});
  task.add_result(QLX_SS_ID_MEAN, 3);
  for (const int id : {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP}) task.add_result(id, 9);
}

void prepare_pooled(Task<double>& task, i64 code) {
  std::vector<i64> labels;
  for (i64 i = 0; i < 40; ++i) labels.push_back(i % 2);
  task.set_integers(QLX_SS_ID_GROUP_INDICES, labels);
  task.set_integers(QLX_SS_ID_GROUP_COV_INDICES, {1, 1});
  task.set_integers(QLX_SS_ID_POOLED_COV_STORAGE, {code});
  task.set_integers(QLX_SS_ID_GROUP_COV_STORAGE, {code});
  task.add_result(QLX_SS_ID_POOLED_MEAN, 3);
  task.add_result(QLX_SS_ID_POOLED_COV, 9);
  task.add_result(QLX_SS_ID_GROUP_MEANS, 6);
  task.add_result(QLX_SS_ID_GROUP_COV, 18);
}

// The input is positive definite in each form, so that no partial correlation is a NaN.
void prepare_partial(Task<double>& task, i64 code) {
  task.set_reals(QLX_SS_ID_COV, {5, 1, 2, 3, 2, 4, 0, 0, 9});
  task.set_integers(QLX_SS_ID_PARTIAL_INDICES,
                    {QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_OF, QLX_SS_PARTIAL_GIVEN});
  for (const int id :
       {QLX_SS_ID_COV_STORAGE, QLX_SS_ID_PARTIAL_COV_STORAGE, QLX_SS_ID_PARTIAL_COR_STORAGE})
    task.set_integers(id, {code});
  task.add_result(QLX_SS_ID_PARTIAL_COV, 4);
  task.add_result(QLX_SS_ID_PARTIAL_COR, 4);
}

void prepare_robust(Task<double>& task, i64 code) {
  task.set_integers(QLX_SS_ID_ROBUST_COV_STORAGE, {code});
  task.add_result(QLX_SS_ID_ROBUST_MEAN, 3);
  task.add_result(QLX_SS_ID_ROBUST_COV, 9);
}

void prepare_repair(Task<double>& task, i64 code) {
  task.set_reals(QLX_SS_ID_COR, {1, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 1});
  task.set_integers(QLX_SS_ID_COR_STORAGE, {code});
  task.set_integers(QLX_SS_ID_PARAMETRIZED_COR_STORAGE, {code});
  task.add_result(QLX_SS_ID_PARAMETRIZED_COR, 9);
}

// A routine on a task that `prepare` completes, with `code` for each matrix that it reads or
// writes, and the buffers that it writes.
struct MatrixRoutine {
  const char* name;
  void (*prepare)(Task<double>& task, i64 code);
  SSCompute* compute;
  SSEstimateMask estimates;
  u64 method;
  std::vector<int> results;
};

const MatrixRoutine kReadByTheLowBits[] = {
    {"basic estimates",
     prepare_basic,
     _qlxdSSBasic,
     QLX_SS_COV | QLX_SS_COR | QLX_SS_CP,
     QLX_SS_METHOD_RUNNING,
     {QLX_SS_ID_COV, QLX_SS_ID_COR, QLX_SS_ID_CP}},
    {"pooled and group covariance",
     prepare_pooled,
     _qlxdSSPooledCovariance,
     QLX_SS_POOLED_COV | QLX_SS_GROUP_COV,
     QLX_SS_METHOD_RUNNING,
     {QLX_SS_ID_POOLED_COV, QLX_SS_ID_GROUP_COV}},
    {"partial covariance",
     prepare_partial,
     _qlxdSSPartialCovariance,
     QLX_SS_PARTIAL_COV | QLX_SS_PARTIAL_COR,
     QLX_SS_METHOD_DEFAULT,
     {QLX_SS_ID_PARTIAL_COV, QLX_SS_ID_PARTIAL_COR}},
};

const MatrixRoutine kReadWhole[] = {
    {"robust covariance",
     prepare_robust,
     _qlxdSSRobustCovariance,
     0,
     QLX_SS_METHOD_BIWEIGHT,
     {QLX_SS_ID_ROBUST_COV}},
    {"correlation repair",
     prepare_repair,
     _qlxdSSCorParametrization,
     0,
     QLX_SS_METHOD_SPECTRAL,
     {QLX_SS_ID_PARAMETRIZED_COR}},
};

// The buffers that the routine writes with `code`, after its status.
std::vector<std::vector<double>> written(const MatrixRoutine& routine, i64 code, QlxStatus status) {
  Task<double> task(Sample<double>::random(3, 40), kByObservation);
  routine.prepare(task, code);
  EXPECT_EQ(routine.compute(task.get(), routine.estimates, routine.method, threads(1)), status)
      << routine.name << " with the code " << code;
  std::vector<std::vector<double>> results;
  for (const int id : routine.results) results.push_back(task[id]);
  return results;
}

TEST(MatrixStorage, SomeRoutinesGoByTheTwoLowestBitsAlone) {
  for (const MatrixRoutine& routine : kReadByTheLowBits) {
    for (const auto [code, form] : kOtherCodes) {
      EXPECT_EQ(written(routine, code, QLX_SS_OK), written(routine, form, QLX_SS_OK))
          << routine.name << " with the code " << code;
    }
  }
}

TEST(MatrixStorage, TheRobustCovarianceAndTheRepairRefuseOtherCodes) {
  for (const MatrixRoutine& routine : kReadWhole) {
    for (const i64 form : {kFull, kLower, kUpper}) written(routine, form, QLX_SS_OK);
    for (const auto [code, form] : kOtherCodes) {
      EXPECT_EQ(written(routine, code, QLX_SS_BAD_STORAGE)[0], std::vector<double>(9, kUntouched))
          << routine.name;
    }
  }
}

}  // namespace
}  // namespace zeb::test
