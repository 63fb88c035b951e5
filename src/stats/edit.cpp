// The editors of a statistics task. They store pointers and never look behind them.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/types.h"
#include "zeb/stats.h"

namespace zeb::stats {
namespace {

// Records the caller's pointers in a statistics task, one at a time by id or several at once for a
// group of related results. A constant table ties each id to the byte offset of its pointer in the
// task, to whether integers or reals lie behind it, and to the status that reports a null. The
// single editors go through edit, which checks the task, the id, the kind and the pointer in that
// order; the group editors go through edit_given, which skips null arguments. Both end in store,
// which writes the address alone, so the caller's arrays must outlive the computations that read
// them.
enum Kind { kInteger, kReal };

// One row of the table: how to recognise a pointer of the task, where to put it, and what to
// answer when the caller passes null. The rows are aggregates filled by position, so a new member
// or another order here means changing all the rows of kFields.
struct Field {
  i64 id;
  // Compared by edit alone. It separates integers from reals but not double from float: both real
  // editors accept the same ids.
  Kind kind;
  // Counted in bytes from the start of SSTask. That is why store casts the task to char* before
  // adding it.
  size_t offset;
  // Returned by edit for a null pointer, so that the caller learns which argument was absent. Some
  // rows share a code: the storage fields answer QLX_SS_NO_STORAGE, and both kinds of group
  // indices answer QLX_SS_BAD_GROUP_INDICES. The group editors do not use it.
  QlxStatus if_null;
};

// The single place where an id meets its field. The search goes by id, so the order of the rows
// carries no meaning, but an id must stand in one row only, as a second would not be reached. A
// new field needs a row here before any editor can set it, and its kind must match what the
// computations read through the pointer. Mind the numbered buffers of the missing values: the
// prior is mvBuf1, the values are mvBuf2 and the estimates are mvBuf3, though the rows list the
// prior last.
constexpr Field kFields[] = {
    {QLX_SS_ID_DIMENSION, kInteger, offsetof(SSTask, dimension), QLX_SS_BAD_DIMENSION},
    {QLX_SS_ID_COUNT, kInteger, offsetof(SSTask, nObservations), QLX_SS_BAD_COUNT},
    {QLX_SS_ID_DATA, kReal, offsetof(SSTask, x), QLX_SS_NO_DATA},
    {QLX_SS_ID_DATA_STORAGE, kInteger, offsetof(SSTask, xStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_INDICES, kInteger, offsetof(SSTask, indices), QLX_SS_BAD_INDICES},
    {QLX_SS_ID_WEIGHTS, kReal, offsetof(SSTask, weights), QLX_SS_NO_WEIGHTS},
    {QLX_SS_ID_MEAN, kReal, offsetof(SSTask, mean), QLX_SS_NO_MEAN},
    {QLX_SS_ID_RAW2, kReal, offsetof(SSTask, raw2), QLX_SS_NO_RAW2},
    {QLX_SS_ID_RAW3, kReal, offsetof(SSTask, raw3), QLX_SS_NO_RAW3},
    {QLX_SS_ID_RAW4, kReal, offsetof(SSTask, raw4), QLX_SS_NO_RAW4},
    {QLX_SS_ID_CENTRAL2, kReal, offsetof(SSTask, central2), QLX_SS_NO_CENTRAL2},
    {QLX_SS_ID_CENTRAL3, kReal, offsetof(SSTask, central3), QLX_SS_NO_CENTRAL3},
    {QLX_SS_ID_CENTRAL4, kReal, offsetof(SSTask, central4), QLX_SS_NO_CENTRAL4},
    {QLX_SS_ID_KURTOSIS, kReal, offsetof(SSTask, kurtosis), QLX_SS_NO_KURTOSIS},
    {QLX_SS_ID_SKEWNESS, kReal, offsetof(SSTask, skewness), QLX_SS_NO_SKEWNESS},
    {QLX_SS_ID_MIN, kReal, offsetof(SSTask, min), QLX_SS_NO_MIN},
    {QLX_SS_ID_MAX, kReal, offsetof(SSTask, max), QLX_SS_NO_MAX},
    {QLX_SS_ID_VARIATION, kReal, offsetof(SSTask, variation), QLX_SS_NO_VARIATION},
    {QLX_SS_ID_COV, kReal, offsetof(SSTask, cov), QLX_SS_NO_COV},
    {QLX_SS_ID_COV_STORAGE, kInteger, offsetof(SSTask, covStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_COR, kReal, offsetof(SSTask, cor), QLX_SS_NO_COR},
    {QLX_SS_ID_COR_STORAGE, kInteger, offsetof(SSTask, corStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_ACCUM_WEIGHTS, kReal, offsetof(SSTask, accumWeights), QLX_SS_NO_ACCUM_WEIGHTS},
    {QLX_SS_ID_QUANT_ORDER_COUNT, kInteger, offsetof(SSTask, quantOrderN), QLX_SS_BAD_QUANT_ORDERS},
    {QLX_SS_ID_QUANT_ORDERS, kReal, offsetof(SSTask, quantOrders), QLX_SS_NO_QUANT_ORDERS},
    {QLX_SS_ID_QUANTS, kReal, offsetof(SSTask, quants), QLX_SS_NO_QUANTS},
    {QLX_SS_ID_ORDER_STATS, kReal, offsetof(SSTask, orderStats), QLX_SS_NO_ORDER_STATS},
    {QLX_SS_ID_GROUP_INDICES, kInteger, offsetof(SSTask, groupIndices), QLX_SS_BAD_GROUP_INDICES},
    {QLX_SS_ID_POOLED_COV_STORAGE, kInteger, offsetof(SSTask, pooledCovStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_POOLED_MEAN, kReal, offsetof(SSTask, pooledMean), QLX_SS_NO_POOLED_MEAN},
    {QLX_SS_ID_POOLED_COV, kReal, offsetof(SSTask, pooledCov), QLX_SS_NO_POOLED_COV},
    {QLX_SS_ID_GROUP_COV_INDICES, kInteger, offsetof(SSTask, groupCovIndices),
     QLX_SS_BAD_GROUP_INDICES},
    {QLX_SS_ID_GROUP_MEANS, kReal, offsetof(SSTask, groupMeans), QLX_SS_NO_GROUP_MEANS},
    {QLX_SS_ID_GROUP_COV_STORAGE, kInteger, offsetof(SSTask, groupCovStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_GROUP_COV, kReal, offsetof(SSTask, groupCov), QLX_SS_NO_GROUP_COV},
    {QLX_SS_ID_ROBUST_COV_STORAGE, kInteger, offsetof(SSTask, rcovStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_ROBUST_PARAM_COUNT, kInteger, offsetof(SSTask, rcovParamN),
     QLX_SS_NO_ROBUST_PARAM_COUNT},
    {QLX_SS_ID_ROBUST_PARAMS, kReal, offsetof(SSTask, rcovParams), QLX_SS_NO_ROBUST_PARAMS},
    {QLX_SS_ID_ROBUST_MEAN, kReal, offsetof(SSTask, rmean), QLX_SS_NO_ROBUST_MEAN},
    {QLX_SS_ID_ROBUST_COV, kReal, offsetof(SSTask, rcov), QLX_SS_NO_ROBUST_COV},
    {QLX_SS_ID_OUTLIER_PARAM_COUNT, kInteger, offsetof(SSTask, outlParamN),
     QLX_SS_NO_OUTLIER_PARAM_COUNT},
    {QLX_SS_ID_OUTLIER_PARAMS, kReal, offsetof(SSTask, outlParams), QLX_SS_NO_OUTLIER_PARAMS},
    {QLX_SS_ID_OUTLIER_WEIGHTS, kReal, offsetof(SSTask, outlWeights), QLX_SS_NO_OUTLIER_WEIGHTS},
    {QLX_SS_ID_ORDER_STATS_STORAGE, kInteger, offsetof(SSTask, orderStatsStorage),
     QLX_SS_NO_STORAGE},
    {QLX_SS_ID_PARTIAL_INDICES, kInteger, offsetof(SSTask, partialCovIdx),
     QLX_SS_BAD_PARTIAL_INDICES},
    {QLX_SS_ID_PARTIAL_COV, kReal, offsetof(SSTask, partialCov), QLX_SS_NO_PARTIAL_COV},
    {QLX_SS_ID_PARTIAL_COV_STORAGE, kInteger, offsetof(SSTask, partialCovStorage),
     QLX_SS_NO_STORAGE},
    {QLX_SS_ID_PARTIAL_COR, kReal, offsetof(SSTask, partialCor), QLX_SS_NO_PARTIAL_COR},
    {QLX_SS_ID_PARTIAL_COR_STORAGE, kInteger, offsetof(SSTask, partialCorStorage),
     QLX_SS_NO_STORAGE},
    {QLX_SS_ID_MISSING_PARAM_COUNT, kInteger, offsetof(SSTask, mvParamN),
     QLX_SS_NO_MISSING_PARAM_COUNT},
    {QLX_SS_ID_MISSING_PARAMS, kReal, offsetof(SSTask, mvParams), QLX_SS_NO_MISSING_PARAMS},
    {QLX_SS_ID_MISSING_START_SIZE, kInteger, offsetof(SSTask, mvInitEstN),
     QLX_SS_NO_MISSING_START_SIZE},
    {QLX_SS_ID_MISSING_START, kReal, offsetof(SSTask, mvInitEst), QLX_SS_NO_MISSING_START},
    {QLX_SS_ID_MISSING_VALUES_SIZE, kInteger, offsetof(SSTask, mvBuf2N),
     QLX_SS_NO_MISSING_VALUES_SIZE},
    {QLX_SS_ID_MISSING_VALUES, kReal, offsetof(SSTask, mvBuf2), QLX_SS_NO_MISSING_VALUES},
    {QLX_SS_ID_MISSING_ESTIMATES_SIZE, kInteger, offsetof(SSTask, mvBuf3N),
     QLX_SS_NO_MISSING_ESTIMATES_SIZE},
    {QLX_SS_ID_MISSING_ESTIMATES, kReal, offsetof(SSTask, mvBuf3), QLX_SS_NO_MISSING_ESTIMATES},
    {QLX_SS_ID_MISSING_PRIOR_SIZE, kInteger, offsetof(SSTask, mvBuf1N),
     QLX_SS_NO_MISSING_PRIOR_SIZE},
    {QLX_SS_ID_MISSING_PRIOR, kReal, offsetof(SSTask, mvBuf1), QLX_SS_NO_MISSING_PRIOR},
    {QLX_SS_ID_PARAMETRIZED_COR, kReal, offsetof(SSTask, paramCor), QLX_SS_NO_PARAMETRIZED_COR},
    {QLX_SS_ID_PARAMETRIZED_COR_STORAGE, kInteger, offsetof(SSTask, paramCorStorage),
     QLX_SS_NO_STORAGE},
    {QLX_SS_ID_STREAM_PARAM_COUNT, kInteger, offsetof(SSTask, sqParamN),
     QLX_SS_BAD_STREAM_PARAM_COUNT},
    {QLX_SS_ID_STREAM_PARAMS, kReal, offsetof(SSTask, sqParams), QLX_SS_NO_STREAM_PARAMS},
    {QLX_SS_ID_STREAM_ORDER_COUNT, kInteger, offsetof(SSTask, sqOrderN), QLX_SS_BAD_STREAM_ORDERS},
    {QLX_SS_ID_STREAM_ORDERS, kReal, offsetof(SSTask, sqOrders), QLX_SS_NO_STREAM_ORDERS},
    {QLX_SS_ID_STREAM_QUANTS, kReal, offsetof(SSTask, sqQuants), QLX_SS_NO_STREAM_QUANTS},
    {QLX_SS_ID_SUM, kReal, offsetof(SSTask, sum), QLX_SS_NO_SUM},
    {QLX_SS_ID_RAW2_SUM, kReal, offsetof(SSTask, raw2Sum), QLX_SS_NO_RAW2_SUM},
    {QLX_SS_ID_RAW3_SUM, kReal, offsetof(SSTask, raw3Sum), QLX_SS_NO_RAW3_SUM},
    {QLX_SS_ID_RAW4_SUM, kReal, offsetof(SSTask, raw4Sum), QLX_SS_NO_RAW4_SUM},
    {QLX_SS_ID_CENTRAL2_SUM, kReal, offsetof(SSTask, central2Sum), QLX_SS_NO_CENTRAL2_SUM},
    {QLX_SS_ID_CENTRAL3_SUM, kReal, offsetof(SSTask, central3Sum), QLX_SS_NO_CENTRAL3_SUM},
    {QLX_SS_ID_CENTRAL4_SUM, kReal, offsetof(SSTask, central4Sum), QLX_SS_NO_CENTRAL4_SUM},
    {QLX_SS_ID_CP, kReal, offsetof(SSTask, cp), QLX_SS_NO_CP},
    {QLX_SS_ID_CP_STORAGE, kInteger, offsetof(SSTask, cpStorage), QLX_SS_NO_STORAGE},
    {QLX_SS_ID_MEDIAN_ABS_DEV, kReal, offsetof(SSTask, medianAbsDev), QLX_SS_NO_MEDIAN_ABS_DEV},
    {QLX_SS_ID_MEAN_ABS_DEV, kReal, offsetof(SSTask, meanAbsDev), QLX_SS_NO_MEAN_ABS_DEV},
    {QLX_SS_ID_SORTED, kReal, offsetof(SSTask, sortedX), QLX_SS_NO_SORTED},
    {QLX_SS_ID_SORTED_STORAGE, kInteger, offsetof(SSTask, sortedXStorage), QLX_SS_NO_STORAGE},
};

// Looks through the rows one after another and returns the address of the first match. The table
// is constant and static, so the result stays valid for the life of the program. A group editor
// repeats the search for each pointer it is given, a cost that does not depend on the size of the
// data.
const Field* find_field(i64 id) {
  for (const Field& field : kFields) {
    // The loop variable has to be a reference: with a copy, this would return the address of a
    // local that is gone after the return.
    if (field.id == id) return &field;
  }
  // An id without a row. For edit this is an ordinary outcome, which it turns into QLX_SS_BAD_ID,
  // while edit_given relies on not getting it.
  return nullptr;
}

// Writes the pointer into the task without regard to the declared type of the field, which lets
// one function serve integer and real fields, inputs and outputs alike. It checks nothing: the
// task must not be null, and the field must come from kFields.
void store(SSTask* task, const Field& field, const void* value) {
  // The source is &value, the address of the parameter, so what is copied is the pointer itself
  // and not the data behind it. With value in its place, the first bytes of the caller's array
  // would land in the task. Copying bytes also avoids an assignment through a pointer of the wrong
  // type. The size is that of one object pointer, so each offset in the table must name a member
  // that is such a pointer.
  std::memcpy(reinterpret_cast<char*>(task) + field.offset, &value, sizeof value);
}

// Sets one field and reports the first thing wrong with the request. The task is written only
// after all the checks have passed, so after an error it still holds the pointer it had before.
QlxStatus edit(SSTask* task, i64 id, Kind kind, const void* value) {
  if (!task) return QLX_SS_NO_TASK;
  const Field* field = find_field(id);
  // An id that exists but belongs to the other kind is treated like an unknown one. For example,
  // QLX_SS_ID_MEAN is a kReal row, so passing it to the integer editor gives QLX_SS_BAD_ID, even
  // when the pointer is null as well, because this test comes first. The null test on the left
  // must stay there, since the right side reads through field.
  if (!field || field->kind != kind) return QLX_SS_BAD_ID;
  // Must follow the search, as the status comes from the row that was found. A null is refused
  // here, so this path cannot clear a pointer that was set earlier.
  if (!value) return field->if_null;
  store(task, *field, value);
  return QLX_SS_OK;
}

// One argument of a group editor, paired with the id of its field. The pointer is a const void* so
// that integer, real, constant and writable arguments fit in the same list. Its kind is not kept,
// because edit_given does not check it.
struct Setting {
  i64 id;
  const void* value;
};

// Sets those fields of a group for which the caller gave a pointer. A null argument means that the
// field is to stay as it is, not that it is in error: with a mean and six nulls, the moments
// editor changes the mean, leaves the other six fields alone and returns QLX_SS_OK. A call with
// nothing but nulls succeeds too and changes nothing. The list is read before the call returns, so
// a temporary braced list is enough.
QlxStatus edit_given(SSTask* task, std::initializer_list<Setting> settings) {
  if (!task) return QLX_SS_NO_TASK;
  for (const auto& [id, value] : settings) {
    // The result of the search is dereferenced without a test, because the ids are not the
    // caller's: they are constants written in DEFINE_EDITORS, and each of them has a row in
    // kFields. An id added to a group there needs its row first. The kind is not compared either,
    // so the pairing of id and argument in the macro has to be right by itself.
    if (value) store(task, *find_field(id), value);
  }
  return QLX_SS_OK;
}

}  // namespace
}  // namespace zeb::stats

using namespace zeb::stats;

// The editor for dimensions, counts, indices and storage formats. The pointer is untyped, as
// nothing here depends on the width of the integers behind it. Only the address is kept, so a
// later computation sees the value the variable holds at that time: a dimension changed from 3 to
// 5 after this call is read as 5.
QlxStatus __qlxiSSEditTask(SSTask* task, int64_t id, const void* value) {
  return edit(task, id, kInteger, value);
}

// Writes the real editors for one precision. The letter p is pasted into the names, so d gives
// __qlxdSSEditTask, and Real becomes the type of the data pointers, which lets the compiler refuse
// a float array passed to a double editor. Integer arguments stay const void* in both sets. Pooled
// and group covariances have storage fields too, but their group editor does not take them, so
// those are set by id. When editing, keep the backslash at the end of each line but the last, and
// put no // comment inside, since it would swallow the lines joined after it.
#define DEFINE_EDITORS(p, Real)                                                                   \
  QlxStatus __qlx##p##SSEditTask(SSTask* task, int64_t id, const Real* value) {                   \
    return edit(task, id, kReal, value);                                                          \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditMoments(SSTask* task, Real* mean, Real* raw2, Real* raw3, Real* raw4, \
                                    Real* central2, Real* central3, Real* central4) {             \
    return edit_given(task, {{QLX_SS_ID_MEAN, mean},                                              \
                             {QLX_SS_ID_RAW2, raw2},                                              \
                             {QLX_SS_ID_RAW3, raw3},                                              \
                             {QLX_SS_ID_RAW4, raw4},                                              \
                             {QLX_SS_ID_CENTRAL2, central2},                                      \
                             {QLX_SS_ID_CENTRAL3, central3},                                      \
                             {QLX_SS_ID_CENTRAL4, central4}});                                    \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditSums(SSTask* task, Real* sum, Real* raw2Sum, Real* raw3Sum,           \
                                 Real* raw4Sum, Real* central2Sum, Real* central3Sum,             \
                                 Real* central4Sum) {                                             \
    return edit_given(task, {{QLX_SS_ID_SUM, sum},                                                \
                             {QLX_SS_ID_RAW2_SUM, raw2Sum},                                       \
                             {QLX_SS_ID_RAW3_SUM, raw3Sum},                                       \
                             {QLX_SS_ID_RAW4_SUM, raw4Sum},                                       \
                             {QLX_SS_ID_CENTRAL2_SUM, central2Sum},                               \
                             {QLX_SS_ID_CENTRAL3_SUM, central3Sum},                               \
                             {QLX_SS_ID_CENTRAL4_SUM, central4Sum}});                             \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditCovCor(SSTask* task, Real* mean, Real* cov, const void* covStorage,   \
                                   Real* cor, const void* corStorage) {                           \
    return edit_given(task, {{QLX_SS_ID_MEAN, mean},                                              \
                             {QLX_SS_ID_COV, cov},                                                \
                             {QLX_SS_ID_COV_STORAGE, covStorage},                                 \
                             {QLX_SS_ID_COR, cor},                                                \
                             {QLX_SS_ID_COR_STORAGE, corStorage}});                               \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditCP(SSTask* task, Real* mean, Real* sum, Real* cp,                     \
                               const void* cpStorage) {                                           \
    return edit_given(task, {{QLX_SS_ID_MEAN, mean},                                              \
                             {QLX_SS_ID_SUM, sum},                                                \
                             {QLX_SS_ID_CP, cp},                                                  \
                             {QLX_SS_ID_CP_STORAGE, cpStorage}});                                 \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditQuantiles(SSTask* task, const void* quantOrderN,                      \
                                      const Real* quantOrders, Real* quants, Real* orderStats,    \
                                      const void* orderStatsStorage) {                            \
    return edit_given(task, {{QLX_SS_ID_QUANT_ORDER_COUNT, quantOrderN},                          \
                             {QLX_SS_ID_QUANT_ORDERS, quantOrders},                               \
                             {QLX_SS_ID_QUANTS, quants},                                          \
                             {QLX_SS_ID_ORDER_STATS, orderStats},                                 \
                             {QLX_SS_ID_ORDER_STATS_STORAGE, orderStatsStorage}});                \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditStreamQuantiles(SSTask* task, const void* sqOrderN,                   \
                                            const Real* sqOrders, Real* sqQuants,                 \
                                            const void* sqParamN, const Real* sqParams) {         \
    return edit_given(task, {{QLX_SS_ID_STREAM_ORDER_COUNT, sqOrderN},                            \
                             {QLX_SS_ID_STREAM_ORDERS, sqOrders},                                 \
                             {QLX_SS_ID_STREAM_QUANTS, sqQuants},                                 \
                             {QLX_SS_ID_STREAM_PARAM_COUNT, sqParamN},                            \
                             {QLX_SS_ID_STREAM_PARAMS, sqParams}});                               \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditOutDetect(SSTask* task, const void* outlParamN,                       \
                                      const Real* outlParams, Real* outlWeights) {                \
    return edit_given(task, {{QLX_SS_ID_OUTLIER_PARAM_COUNT, outlParamN},                         \
                             {QLX_SS_ID_OUTLIER_PARAMS, outlParams},                              \
                             {QLX_SS_ID_OUTLIER_WEIGHTS, outlWeights}});                          \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditPartialCovCor(                                                        \
      SSTask* task, const void* partialCovIdx, const Real* cov, const void* covStorage,           \
      const Real* cor, const void* corStorage, Real* partialCov, const void* partialCovStorage,   \
      Real* partialCor, const void* partialCorStorage) {                                          \
    return edit_given(task, {{QLX_SS_ID_PARTIAL_INDICES, partialCovIdx},                          \
                             {QLX_SS_ID_COV, cov},                                                \
                             {QLX_SS_ID_COV_STORAGE, covStorage},                                 \
                             {QLX_SS_ID_COR, cor},                                                \
                             {QLX_SS_ID_COR_STORAGE, corStorage},                                 \
                             {QLX_SS_ID_PARTIAL_COV, partialCov},                                 \
                             {QLX_SS_ID_PARTIAL_COV_STORAGE, partialCovStorage},                  \
                             {QLX_SS_ID_PARTIAL_COR, partialCor},                                 \
                             {QLX_SS_ID_PARTIAL_COR_STORAGE, partialCorStorage}});                \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditPooledCovariance(                                                     \
      SSTask* task, const void* groupIndices, Real* pooledMean, Real* pooledCov,                  \
      const void* groupCovIndices, Real* groupMeans, Real* groupCov) {                            \
    return edit_given(task, {{QLX_SS_ID_GROUP_INDICES, groupIndices},                             \
                             {QLX_SS_ID_POOLED_MEAN, pooledMean},                                 \
                             {QLX_SS_ID_POOLED_COV, pooledCov},                                   \
                             {QLX_SS_ID_GROUP_COV_INDICES, groupCovIndices},                      \
                             {QLX_SS_ID_GROUP_MEANS, groupMeans},                                 \
                             {QLX_SS_ID_GROUP_COV, groupCov}});                                   \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditRCov(SSTask* task, const void* rcovStorage, const void* rcovParamN,   \
                                 const Real* rcovParams, Real* rmean, Real* rcov) {               \
    return edit_given(task, {{QLX_SS_ID_ROBUST_COV_STORAGE, rcovStorage},                         \
                             {QLX_SS_ID_ROBUST_PARAM_COUNT, rcovParamN},                          \
                             {QLX_SS_ID_ROBUST_PARAMS, rcovParams},                               \
                             {QLX_SS_ID_ROBUST_MEAN, rmean},                                      \
                             {QLX_SS_ID_ROBUST_COV, rcov}});                                      \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditMtxParametrz(SSTask* task, const Real* cor, const void* corStorage,   \
                                         Real* paramCor, const void* paramCorStorage) {           \
    return edit_given(task, {{QLX_SS_ID_COR, cor},                                                \
                             {QLX_SS_ID_COR_STORAGE, corStorage},                                 \
                             {QLX_SS_ID_PARAMETRIZED_COR, paramCor},                              \
                             {QLX_SS_ID_PARAMETRIZED_COR_STORAGE, paramCorStorage}});             \
  }                                                                                               \
  QlxStatus __qlx##p##SSEditMissingVals(                                                          \
      SSTask* task, const void* mvParamN, const Real* mvParams, const void* mvInitEstN,           \
      const Real* mvInitEst, const void* mvBuf1N, const Real* mvBuf1, const void* mvBuf2N,        \
      Real* mvBuf2, const void* mvBuf3N, Real* mvBuf3) {                                          \
    return edit_given(task, {{QLX_SS_ID_MISSING_PARAM_COUNT, mvParamN},                           \
                             {QLX_SS_ID_MISSING_PARAMS, mvParams},                                \
                             {QLX_SS_ID_MISSING_START_SIZE, mvInitEstN},                          \
                             {QLX_SS_ID_MISSING_START, mvInitEst},                                \
                             {QLX_SS_ID_MISSING_PRIOR_SIZE, mvBuf1N},                             \
                             {QLX_SS_ID_MISSING_PRIOR, mvBuf1},                                   \
                             {QLX_SS_ID_MISSING_VALUES_SIZE, mvBuf2N},                            \
                             {QLX_SS_ID_MISSING_VALUES, mvBuf2},                                  \
                             {QLX_SS_ID_MISSING_ESTIMATES_SIZE, mvBuf3N},                         \
                             {QLX_SS_ID_MISSING_ESTIMATES, mvBuf3}});                             \
  }

// Both precisions write to the same fields, and the task gets no mark of which one was used. The
// computation called later decides how the data are read, so its precision must be that of the
// editors: pointers set by the d editors belong with a d computation, and those set by the s
// editors with an s one.
DEFINE_EDITORS(d, double)
DEFINE_EDITORS(s, float)
