/* Summary statistics of n observations of p variables.
 *
 * A task points at the caller's data, parameters and result buffers; it copies and owns none of
 * them. Make one, register buffers with the editors, call compute routines, and delete it. A `d`
 * in a name means double and an `s` float; use the letter with which the task was made.
 *
 * Integers are passed by address, as `const void*`, and are read at each call. They are all int32_t
 * or all int64_t, as the task's `int64Flag` says. Calls on one task must not overlap; calls on
 * different tasks may. docs/statistics.md is the guide.
 *
 * The editors and __qlxSSDeleteTask return NO_TASK for a null task, and a compute routine names a
 * needed field that is null by its NO_ status. Nothing else is checked: a null task or threading
 * table given to a compute routine ends the process with a segmentation fault (SIGSEGV; an access
 * violation under Windows), and a buffer smaller than the task's sizes is read or written beyond
 * its end. */
#ifndef ZEB_STATS_H
#define ZEB_STATS_H

#include <stdint.h>

#include "zeb/core.h"
#include "zeb/numeric.h"

ZEB_BEGIN_DECLS

/* ---- Statuses, of the type QlxStatus of zeb/numeric.h. A NO_ status names a pointer that is
 * needed and null. ---- */

enum {
  QLX_SS_OK = 0,
  QLX_SS_BAD_ID = -3, /* unknown, or an id of the other editor */
  QLX_SS_NO_MEMORY = -4000,
  QLX_SS_BAD_DIMENSION = -4001, /* missing, or below 1 */
  QLX_SS_BAD_COUNT = -4002,     /* missing, or too few observations */
  QLX_SS_BAD_STORAGE = -4003,
  QLX_SS_BAD_INDICES = -4004,
  QLX_SS_NO_WEIGHTS = -4005,
  QLX_SS_NO_MEAN = -4006,
  QLX_SS_NO_RAW2 = -4007,
  QLX_SS_NO_RAW3 = -4008,
  QLX_SS_NO_RAW4 = -4009,
  QLX_SS_NO_CENTRAL2 = -4010,
  QLX_SS_NO_CENTRAL3 = -4011,
  QLX_SS_NO_CENTRAL4 = -4012,
  QLX_SS_NO_KURTOSIS = -4013,
  QLX_SS_NO_SKEWNESS = -4014,
  QLX_SS_NO_MIN = -4015,
  QLX_SS_NO_MAX = -4016,
  QLX_SS_NO_VARIATION = -4017,
  QLX_SS_NO_COV = -4018,
  QLX_SS_NO_COR = -4019,
  QLX_SS_NO_ACCUM_WEIGHTS = -4020,
  QLX_SS_NO_QUANT_ORDERS = -4021,
  QLX_SS_BAD_QUANT_ORDERS = -4022, /* no count, a negative one, or an order outside [0, 1] */
  QLX_SS_NO_QUANTS = -4023,
  QLX_SS_NO_ORDER_STATS = -4024,
  QLX_SS_TOO_FEW_INLIERS = -4026,
  QLX_SS_NO_ROBUST_COV = -4027,
  QLX_SS_NO_ROBUST_MEAN = -4028,
  QLX_SS_BAD_METHOD = -4029,       /* also an estimate that the method cannot give */
  QLX_SS_NO_GROUP_INDICES = -4030, /* the labels, or the flags of the groups */
  QLX_SS_NO_TASK = -4031,
  QLX_SS_NO_DATA = -4032,
  QLX_SS_NO_POOLED_COV = -4034,
  QLX_SS_NO_POOLED_MEAN = -4035,
  QLX_SS_NO_GROUP_COV = -4036,
  QLX_SS_NO_GROUP_MEANS = -4037,
  QLX_SS_BAD_GROUP_INDICES = -4038,
  QLX_SS_NO_OUTLIER_PARAMS = -4039,
  QLX_SS_NO_OUTLIER_PARAM_COUNT = -4040,
  QLX_SS_NO_OUTLIER_WEIGHTS = -4041,
  QLX_SS_NO_ROBUST_PARAMS = -4042,
  QLX_SS_NO_ROBUST_PARAM_COUNT = -4043,
  QLX_SS_NO_STORAGE = -4044, /* the storage code of the data or of a result */
  QLX_SS_BAD_PARTIAL_INDICES = -4045,
  QLX_SS_NO_PARTIAL_COV = -4046,
  QLX_SS_NO_PARTIAL_COR = -4047,
  QLX_SS_NO_MISSING_PARAMS = -4048,
  QLX_SS_NO_MISSING_PARAM_COUNT = -4049,
  QLX_SS_BAD_MISSING_PARAM_COUNT = -4050,
  QLX_SS_BAD_MISSING_PARAMS = -4051, /* no imputation, or no missing value */
  QLX_SS_NO_MISSING_START_SIZE = -4052,
  QLX_SS_NO_MISSING_START = -4053, /* nor a prior, where a variable has no observed value */
  QLX_SS_NO_MISSING_VALUES = -4054,
  QLX_SS_NO_MISSING_VALUES_SIZE = -4055,
  QLX_SS_NO_MISSING_ESTIMATES_SIZE = -4056,
  QLX_SS_NO_MISSING_ESTIMATES = -4057,
  QLX_SS_BAD_MISSING_VALUES_SIZE = -4058,
  QLX_SS_BAD_MISSING_ESTIMATES_SIZE = -4059,
  QLX_SS_NO_MISSING_OUTPUT = -4060, /* neither values nor estimates */
  QLX_SS_NO_MISSING_PRIOR_SIZE = -4061,
  QLX_SS_NO_MISSING_PRIOR = -4062,
  QLX_SS_BAD_MISSING_COUNT = -4063, /* not the number of marked values */
  QLX_SS_NO_STREAM_PARAM_COUNT = -4064,
  QLX_SS_NO_STREAM_PARAMS = -4065,
  QLX_SS_BAD_STREAM_PARAM_COUNT = -4066,
  QLX_SS_BAD_STREAM_ACCURACY = -4067,
  QLX_SS_NO_STREAM_ORDERS = -4068,
  QLX_SS_BAD_STREAM_ORDERS = -4069, /* no count, a negative one, or an order outside [0, 1] */
  QLX_SS_NO_STREAM_QUANTS = -4070,
  QLX_SS_NO_PARAMETRIZED_COR = -4071,
  QLX_SS_BAD_COR = -4072,            /* it has no positive eigenvalue */
  QLX_SS_BAD_PARTIAL_GROUPS = -4073, /* one of the two is empty */
  QLX_SS_NO_SUM = -4074,
  QLX_SS_NO_RAW2_SUM = -4075,
  QLX_SS_NO_RAW3_SUM = -4076,
  QLX_SS_NO_RAW4_SUM = -4077,
  QLX_SS_NO_CENTRAL2_SUM = -4078,
  QLX_SS_NO_CENTRAL3_SUM = -4079,
  QLX_SS_NO_CENTRAL4_SUM = -4080,
  QLX_SS_NO_CP = -4081,
  QLX_SS_NO_MEDIAN_ABS_DEV = -4082,
  QLX_SS_NO_MEAN_ABS_DEV = -4083,
  QLX_SS_NO_SORTED = -4084,
  QLX_SS_SORT_IN_PLACE_WITH_INDICES = -4085,
  QLX_SS_BAD_WEIGHTS = -4086, /* a weight that is a NaN or an infinity, where it is refused */

  /* Failures of the linear algebra or of the random numbers. */
  QLX_SS_ROBUST_EIGENVALUES_FAILED = -5000,
  QLX_SS_PARTIAL_NOT_POSITIVE_DEFINITE = -5010, /* the covariance of the variables held fixed */
  QLX_SS_PARTIAL_INVERSION_FAILED = -5011,
  QLX_SS_CONDITIONAL_NOT_POSITIVE_DEFINITE = -5021, /* the covariance of some missing values, a
                                                     * variable constant where observed among
                                                     * them, or an unmarked NaN or an infinity
                                                     * in imputation's data */
  QLX_SS_IMPUTATION_DRAW_FAILED = -5022,
  QLX_SS_POSTERIOR_DRAW_FAILED = -5023,
  QLX_SS_POSTERIOR_NOT_POSITIVE_DEFINITE = -5024, /* as with a variable constant in every
                                                   * observation, and no prior */
  QLX_SS_POSTERIOR_INVERSION_FAILED = -5025,
  QLX_SS_COR_EIGENVALUES_FAILED = -5030,
};

/* ---- Storage codes ---- */

/* Of the data, the order statistics and the sorted output. Making a task with data, the absolute
 * deviations, outlier detection, the robust covariance and imputation take these two codes alone,
 * and refuse any other with BAD_STORAGE. The basic estimates, quantiles, sorting, the extremes, the
 * streaming quantiles and the pooled covariance read only bits 16 and 17 of a code's low 32 bits,
 * BY_VARIABLE's first, and refuse a code with neither: 0x30000 and -1 mean BY_VARIABLE, 0x20001
 * BY_OBSERVATION. The weighted median and the distances refuse nothing: every code but BY_VARIABLE
 * means BY_OBSERVATION. */
enum {
  QLX_SS_STORAGE_BY_VARIABLE = 0x10000,   /* variable j of observation i at [j·n + i] */
  QLX_SS_STORAGE_BY_OBSERVATION = 0x20000 /* at [i·p + j] */
};

/* Of a symmetric matrix. The basic estimates, the pooled and group covariance and the partial
 * covariance read only bits 0 and 1 of a code, bit 1 (UPPER_PACKED) ahead of bit 0, and so take any
 * code without a status: 3 and 999 mean UPPER_PACKED, and QLX_SS_STORAGE_BY_OBSERVATION means FULL.
 * The robust covariance and the correlation repair refuse every code but these three with
 * BAD_STORAGE. */
enum {
  QLX_SS_MATRIX_FULL = 0,         /* all p·p elements */
  QLX_SS_MATRIX_LOWER_PACKED = 1, /* the lower triangle by rows: 00, 10, 11, 20, 21, 22 */
  QLX_SS_MATRIX_UPPER_PACKED = 2  /* the upper triangle by rows: 00, 01, 02, 11, 12, 22 */
};

/* ---- The task ---- */

/* Set the fields with the editors. Only those of the Mahalanobis distances have none. */
typedef struct SSTask {
  uint32_t int64Flag;
  uint8_t taskKind;
  uint32_t precision; /* 1 for double, 0 for float */

  const void *dimension, *nObservations;
  const void* indices; /* p integers; those whose low 32 bits are not 0 select their variables */
  const void *x, *weights;
  void* accumWeights; /* the sum of the weights so far, and the sum of their squares */
  const void* xStorage;

  void* paramCor;
  const void* paramCorStorage;

  void *mean, *raw2, *raw3, *raw4, *central2, *central3, *central4;
  void *sum, *raw2Sum, *raw3Sum, *raw4Sum, *central2Sum, *central3Sum, *central4Sum;
  void *kurtosis, *skewness, *variation, *min, *max;
  const void* covStorage;
  void* cov;
  const void* corStorage;
  void* cor;
  const void* cpStorage;
  void* cp;

  const void *groupIndices, *groupCovIndices;
  void *groupMeans, *groupCov;
  const void* groupCovStorage;
  void *pooledMean, *pooledCov;
  const void* pooledCovStorage;

  const void *quantOrderN, *quantOrders;
  void *quants, *orderStats;
  const void* orderStatsStorage;

  const void *sqOrderN, *sqOrders;
  void* sqQuants;
  void* sqState; /* the module's own */
  const void *sqParamN, *sqParams;

  void *meanAbsDev, *medianAbsDev;

  const void *rcovParamN, *rcovParams;
  void *rmean, *rcov;
  const void* rcovStorage;

  const void *outlParamN, *outlParams;
  void* outlWeights;

  const void* partialCovIdx;
  void* partialCov;
  const void* partialCovStorage;
  void* partialCor;
  const void* partialCorStorage;

  const void *mvParamN, *mvParams, *mvInitEstN, *mvInitEst;
  const void *mvBuf1N, *mvBuf1; /* the prior */
  const void* mvBuf2N;
  void* mvBuf2; /* the imputed values */
  const void* mvBuf3N;
  void* mvBuf3; /* the drawn estimates */

  const void *mdFirst, *mdEnd, *mdMean, *mdInvCov;
  void *mdDist, *mdWork;
  const void* mdWorkSize;

  int32_t cleanupCount; /* routines to call when the task is deleted */
  void (*cleanupFns[1])(struct SSTask* task);

  void* sortedX;
  const void* sortedXStorage;

  void* workBuffer; /* the module's own */
} SSTask;

/* Makes a task. `weights` (n values; else all 1) and `indices` (else all variables) are optional.
 * So is `x`, and without it `nObservations` and `xStorage` are not looked at; with it n = 0 gives
 * BAD_COUNT, so a task whose first chunk may be empty is made without `x`.
 * Statuses, in the order of the checks: BAD_DIMENSION, NO_STORAGE, BAD_STORAGE, BAD_COUNT,
 * NO_MEMORY. */
ZEB_API QlxStatus __qlxdSSNewTask(SSTask** task, const void* dimension, const void* nObservations,
                                  const void* xStorage, const double* x, const double* weights,
                                  const void* indices, uint32_t int64Flag);
ZEB_API QlxStatus __qlxsSSNewTask(SSTask** task, const void* dimension, const void* nObservations,
                                  const void* xStorage, const float* x, const float* weights,
                                  const void* indices, uint32_t int64Flag);

/* Releases a task and sets *task to null. NO_TASK if there is none. */
ZEB_API QlxStatus __qlxSSDeleteTask(SSTask** task);

/* ---- Editors. Each returns NO_TASK for a null task. ---- */

/* The fields that point at reals. */
enum {
  QLX_SS_ID_DATA = 3,
  QLX_SS_ID_WEIGHTS = 6,
  QLX_SS_ID_MEAN = 7,
  QLX_SS_ID_RAW2 = 8,
  QLX_SS_ID_RAW3 = 9,
  QLX_SS_ID_RAW4 = 10,
  QLX_SS_ID_CENTRAL2 = 11,
  QLX_SS_ID_CENTRAL3 = 12,
  QLX_SS_ID_CENTRAL4 = 13,
  QLX_SS_ID_KURTOSIS = 14,
  QLX_SS_ID_SKEWNESS = 15,
  QLX_SS_ID_MIN = 16,
  QLX_SS_ID_MAX = 17,
  QLX_SS_ID_VARIATION = 18,
  QLX_SS_ID_COV = 19,
  QLX_SS_ID_COR = 21,
  QLX_SS_ID_ACCUM_WEIGHTS = 23,
  QLX_SS_ID_QUANT_ORDERS = 25,
  QLX_SS_ID_QUANTS = 26,
  QLX_SS_ID_ORDER_STATS = 27,
  QLX_SS_ID_POOLED_MEAN = 30,
  QLX_SS_ID_POOLED_COV = 31,
  QLX_SS_ID_GROUP_MEANS = 33,
  QLX_SS_ID_GROUP_COV = 35,
  QLX_SS_ID_ROBUST_PARAMS = 38,
  QLX_SS_ID_ROBUST_MEAN = 39,
  QLX_SS_ID_ROBUST_COV = 40,
  QLX_SS_ID_OUTLIER_PARAMS = 42,
  QLX_SS_ID_OUTLIER_WEIGHTS = 43,
  QLX_SS_ID_PARTIAL_COV = 46,
  QLX_SS_ID_PARTIAL_COR = 48,
  QLX_SS_ID_MISSING_PARAMS = 51,
  QLX_SS_ID_MISSING_START = 53,
  QLX_SS_ID_MISSING_VALUES = 55,
  QLX_SS_ID_MISSING_ESTIMATES = 57,
  QLX_SS_ID_MISSING_PRIOR = 59,
  QLX_SS_ID_PARAMETRIZED_COR = 60,
  QLX_SS_ID_STREAM_PARAMS = 63,
  QLX_SS_ID_STREAM_ORDERS = 65,
  QLX_SS_ID_STREAM_QUANTS = 66,
  QLX_SS_ID_SUM = 67,
  QLX_SS_ID_RAW2_SUM = 68,
  QLX_SS_ID_RAW3_SUM = 69,
  QLX_SS_ID_RAW4_SUM = 70,
  QLX_SS_ID_CENTRAL2_SUM = 71,
  QLX_SS_ID_CENTRAL3_SUM = 72,
  QLX_SS_ID_CENTRAL4_SUM = 73,
  QLX_SS_ID_CP = 74,
  QLX_SS_ID_MEDIAN_ABS_DEV = 76,
  QLX_SS_ID_MEAN_ABS_DEV = 77,
  QLX_SS_ID_SORTED = 78,
};

/* The fields that point at integers. */
enum {
  QLX_SS_ID_DIMENSION = 1,
  QLX_SS_ID_COUNT = 2,
  QLX_SS_ID_DATA_STORAGE = 4,
  QLX_SS_ID_INDICES = 5,
  QLX_SS_ID_COV_STORAGE = 20,
  QLX_SS_ID_COR_STORAGE = 22,
  QLX_SS_ID_QUANT_ORDER_COUNT = 24,
  QLX_SS_ID_GROUP_INDICES = 28,
  QLX_SS_ID_POOLED_COV_STORAGE = 29,
  QLX_SS_ID_GROUP_COV_INDICES = 32,
  QLX_SS_ID_GROUP_COV_STORAGE = 34,
  QLX_SS_ID_ROBUST_COV_STORAGE = 36,
  QLX_SS_ID_ROBUST_PARAM_COUNT = 37,
  QLX_SS_ID_OUTLIER_PARAM_COUNT = 41,
  QLX_SS_ID_ORDER_STATS_STORAGE = 44,
  QLX_SS_ID_PARTIAL_INDICES = 45,
  QLX_SS_ID_PARTIAL_COV_STORAGE = 47,
  QLX_SS_ID_PARTIAL_COR_STORAGE = 49,
  QLX_SS_ID_MISSING_PARAM_COUNT = 50,
  QLX_SS_ID_MISSING_START_SIZE = 52,
  QLX_SS_ID_MISSING_VALUES_SIZE = 54,
  QLX_SS_ID_MISSING_ESTIMATES_SIZE = 56,
  QLX_SS_ID_MISSING_PRIOR_SIZE = 58,
  QLX_SS_ID_PARAMETRIZED_COR_STORAGE = 61,
  QLX_SS_ID_STREAM_PARAM_COUNT = 62,
  QLX_SS_ID_STREAM_ORDER_COUNT = 64,
  QLX_SS_ID_CP_STORAGE = 75,
  QLX_SS_ID_SORTED_STORAGE = 79,
};

/* Point one field at `value`. A null value is refused with the status that names the field. */
ZEB_API QlxStatus __qlxdSSEditTask(SSTask* task, int64_t id, const double* value);
ZEB_API QlxStatus __qlxsSSEditTask(SSTask* task, int64_t id, const float* value);
ZEB_API QlxStatus __qlxiSSEditTask(SSTask* task, int64_t id, const void* value);

/* Each of these sets the fields that its arguments are named for. A null leaves its field alone. */
ZEB_API QlxStatus __qlxdSSEditMoments(SSTask* task, double* mean, double* raw2, double* raw3,
                                      double* raw4, double* central2, double* central3,
                                      double* central4);
ZEB_API QlxStatus __qlxsSSEditMoments(SSTask* task, float* mean, float* raw2, float* raw3,
                                      float* raw4, float* central2, float* central3,
                                      float* central4);

ZEB_API QlxStatus __qlxdSSEditSums(SSTask* task, double* sum, double* raw2Sum, double* raw3Sum,
                                   double* raw4Sum, double* central2Sum, double* central3Sum,
                                   double* central4Sum);
ZEB_API QlxStatus __qlxsSSEditSums(SSTask* task, float* sum, float* raw2Sum, float* raw3Sum,
                                   float* raw4Sum, float* central2Sum, float* central3Sum,
                                   float* central4Sum);

ZEB_API QlxStatus __qlxdSSEditCovCor(SSTask* task, double* mean, double* cov,
                                     const void* covStorage, double* cor, const void* corStorage);
ZEB_API QlxStatus __qlxsSSEditCovCor(SSTask* task, float* mean, float* cov, const void* covStorage,
                                     float* cor, const void* corStorage);

ZEB_API QlxStatus __qlxdSSEditCP(SSTask* task, double* mean, double* sum, double* cp,
                                 const void* cpStorage);
ZEB_API QlxStatus __qlxsSSEditCP(SSTask* task, float* mean, float* sum, float* cp,
                                 const void* cpStorage);

ZEB_API QlxStatus __qlxdSSEditQuantiles(SSTask* task, const void* quantOrderN,
                                        const double* quantOrders, double* quants,
                                        double* orderStats, const void* orderStatsStorage);
ZEB_API QlxStatus __qlxsSSEditQuantiles(SSTask* task, const void* quantOrderN,
                                        const float* quantOrders, float* quants, float* orderStats,
                                        const void* orderStatsStorage);

ZEB_API QlxStatus __qlxdSSEditStreamQuantiles(SSTask* task, const void* sqOrderN,
                                              const double* sqOrders, double* sqQuants,
                                              const void* sqParamN, const double* sqParams);
ZEB_API QlxStatus __qlxsSSEditStreamQuantiles(SSTask* task, const void* sqOrderN,
                                              const float* sqOrders, float* sqQuants,
                                              const void* sqParamN, const float* sqParams);

ZEB_API QlxStatus __qlxdSSEditOutDetect(SSTask* task, const void* outlParamN,
                                        const double* outlParams, double* outlWeights);
ZEB_API QlxStatus __qlxsSSEditOutDetect(SSTask* task, const void* outlParamN,
                                        const float* outlParams, float* outlWeights);

ZEB_API QlxStatus __qlxdSSEditPartialCovCor(SSTask* task, const void* partialCovIdx,
                                            const double* cov, const void* covStorage,
                                            const double* cor, const void* corStorage,
                                            double* partialCov, const void* partialCovStorage,
                                            double* partialCor, const void* partialCorStorage);
ZEB_API QlxStatus __qlxsSSEditPartialCovCor(SSTask* task, const void* partialCovIdx,
                                            const float* cov, const void* covStorage,
                                            const float* cor, const void* corStorage,
                                            float* partialCov, const void* partialCovStorage,
                                            float* partialCor, const void* partialCorStorage);

ZEB_API QlxStatus __qlxdSSEditPooledCovariance(SSTask* task, const void* groupIndices,
                                               double* pooledMean, double* pooledCov,
                                               const void* groupCovIndices, double* groupMeans,
                                               double* groupCov);
ZEB_API QlxStatus __qlxsSSEditPooledCovariance(SSTask* task, const void* groupIndices,
                                               float* pooledMean, float* pooledCov,
                                               const void* groupCovIndices, float* groupMeans,
                                               float* groupCov);

ZEB_API QlxStatus __qlxdSSEditRCov(SSTask* task, const void* rcovStorage, const void* rcovParamN,
                                   const double* rcovParams, double* rmean, double* rcov);
ZEB_API QlxStatus __qlxsSSEditRCov(SSTask* task, const void* rcovStorage, const void* rcovParamN,
                                   const float* rcovParams, float* rmean, float* rcov);

ZEB_API QlxStatus __qlxdSSEditMtxParametrz(SSTask* task, const double* cor, const void* corStorage,
                                           double* paramCor, const void* paramCorStorage);
ZEB_API QlxStatus __qlxsSSEditMtxParametrz(SSTask* task, const float* cor, const void* corStorage,
                                           float* paramCor, const void* paramCorStorage);

ZEB_API QlxStatus __qlxdSSEditMissingVals(SSTask* task, const void* mvParamN,
                                          const double* mvParams, const void* mvInitEstN,
                                          const double* mvInitEst, const void* mvBuf1N,
                                          const double* mvBuf1, const void* mvBuf2N, double* mvBuf2,
                                          const void* mvBuf3N, double* mvBuf3);
ZEB_API QlxStatus __qlxsSSEditMissingVals(SSTask* task, const void* mvParamN, const float* mvParams,
                                          const void* mvInitEstN, const float* mvInitEst,
                                          const void* mvBuf1N, const float* mvBuf1,
                                          const void* mvBuf2N, float* mvBuf2, const void* mvBuf3N,
                                          float* mvBuf3);

/* ---- Compute routines ---- */

/* The estimates, to be or-ed together. A routine ignores those that are not its own. */
typedef uint64_t SSEstimateMask;

#define QLX_SS_MEAN UINT64_C(0x1)
#define QLX_SS_RAW2 UINT64_C(0x2)
#define QLX_SS_RAW3 UINT64_C(0x4)
#define QLX_SS_RAW4 UINT64_C(0x8)
#define QLX_SS_CENTRAL2 UINT64_C(0x10) /* the variance, unbiased for reliability weights */
#define QLX_SS_CENTRAL3 UINT64_C(0x20)
#define QLX_SS_CENTRAL4 UINT64_C(0x40)
#define QLX_SS_KURTOSIS UINT64_C(0x80)
#define QLX_SS_SKEWNESS UINT64_C(0x100)
#define QLX_SS_VARIATION UINT64_C(0x200)
#define QLX_SS_MIN UINT64_C(0x400)
#define QLX_SS_MAX UINT64_C(0x800)
#define QLX_SS_COV UINT64_C(0x1000)
#define QLX_SS_COR UINT64_C(0x2000) /* with the variances on its diagonal */
#define QLX_SS_POOLED_COV UINT64_C(0x4000)
#define QLX_SS_GROUP_COV UINT64_C(0x8000)
#define QLX_SS_QUANTS UINT64_C(0x10000)
#define QLX_SS_ORDER_STATS UINT64_C(0x20000)
#define QLX_SS_PARTIAL_COV UINT64_C(0x100000)
#define QLX_SS_PARTIAL_COR UINT64_C(0x200000) /* with the partial variances on its diagonal */
#define QLX_SS_SUM UINT64_C(0x2000000)
#define QLX_SS_RAW2_SUM UINT64_C(0x4000000)
#define QLX_SS_RAW3_SUM UINT64_C(0x8000000)
#define QLX_SS_RAW4_SUM UINT64_C(0x10000000)
#define QLX_SS_CENTRAL2_SUM UINT64_C(0x20000000)
#define QLX_SS_CENTRAL3_SUM UINT64_C(0x40000000)
#define QLX_SS_CENTRAL4_SUM UINT64_C(0x80000000)
#define QLX_SS_CP UINT64_C(0x100000000) /* the sums of products of deviations */
#define QLX_SS_MEDIAN_ABS_DEV UINT64_C(0x200000000)
#define QLX_SS_MEAN_ABS_DEV UINT64_C(0x400000000)
#define QLX_SS_POOLED_MEAN UINT64_C(0x800000000)
#define QLX_SS_GROUP_MEANS UINT64_C(0x1000000000)

/* The methods. A routine returns BAD_METHOD unless one of its own is among the bits. */
enum {
  QLX_SS_METHOD_DEFAULT = 0x1,    /* the bit of POWER_SUMS, and so that method in _qlxdSSBasic */
  QLX_SS_METHOD_POWER_SUMS = 0x1, /* fastest; loses digits when the mean dwarfs the spread */
  QLX_SS_METHOD_RUNNING = 0x2,    /* updates about the running mean, less an origin */
  QLX_SS_METHOD_SPECTRAL = 0x4,
  QLX_SS_METHOD_BIWEIGHT = 0x8,
  QLX_SS_METHOD_IMPUTATION = 0x10,
  QLX_SS_METHOD_OUTLIERS = 0x20,
  QLX_SS_METHOD_STREAM_ANSWER = 0x40, /* absorb the chunk, then write the estimates */
  QLX_SS_METHOD_STREAM_ABSORB = 0x80, /* only absorb it */
  QLX_SS_METHOD_GIVEN_MEAN = 0x100,   /* deviations from what the mean buffer holds */
  QLX_SS_METHOD_FROM_SUMS = 0x200,    /* no pass over the data: estimates from the sum buffers */
  QLX_SS_METHOD_FROM_SUMS_2 = 0x400,  /* the same */
  QLX_SS_METHOD_RADIX_SORT = 0x100000
};

/* Every compute routine has this form, and takes a valid task and table. Beyond the statuses given
 * below, it returns NO_MEMORY, or the status that names a field which it finds null or invalid. */
typedef QlxStatus SSCompute(SSTask* task, SSEstimateMask estimates, uint64_t method,
                            const ThreadingTable* threading);

/* Moments, sums, kurtosis, skewness, variation and the three matrices of the selected variables,
 * by one of POWER_SUMS, RUNNING and GIVEN_MEAN, or FROM_SUMS.
 *
 * An estimate needs the buffers of those it rests on, and fills them too: a central moment needs
 * the mean and the raw moments up to its order, a matrix the mean. The registered buffer of a lower
 * moment or sum may be filled even if nothing needs it.
 *
 * DEFAULT is the bit of POWER_SUMS, and so that method, which loses every digit of a variance where
 * the mean is large enough beside the spread, still with success; RUNNING keeps them. On a variable
 * whose observations all have one value, RUNNING gives that value as the mean and central sums of
 * 0, and so NaN for its skewness, kurtosis and correlations; POWER_SUMS only where its sums are
 * exact.
 *
 * RUNNING takes its mean and sums of deviations about an origin, each variable's median of its
 * finite values in 32 observations spread evenly over the weight of those of weight other than 0,
 * so that data far from zero lose only their own rounding. A call that goes on keeps the origin of
 * the first, and the mean about it, wherever the mean buffer holds what the last call wrote there;
 * elsewhere the mean in the buffer is the origin. GIVEN_MEAN forms the cross-products Σ w x xᵀ − W
 * g gᵀ about the g in the mean buffer from the deviations from each call's origin (with
 * `accumWeights`, taken as RUNNING's is; without it, g): from the products about the mean of the
 * data, C, and s = Σ w (x − g), as
 * C + s sᵀ / W + s gᵀ + g sᵀ, which do not cancel however far the data lie from zero or g from
 * the data; they are the centred ones only where g is the mean itself, and a g rounded off the
 * mean of data far from zero adds its s gᵀ. A call that goes on keeps C and the sums of the
 * deviations from the first call's origin, whatever g each call takes, for as long as the carrying
 * matrix and `accumWeights` hold what the last call left; elsewhere it takes the matrix as the
 * products about the last call's g.
 *
 * A weight that is a NaN makes every estimate a NaN, with success, and so does an infinite weight
 * by RUNNING; by POWER_SUMS and GIVEN_MEAN an infinite weight leaves infinities in place of some of
 * those NaNs. Every other weight counts in each sum as the type rounds that sum, and none is
 * refused: where the sums would leave 2^±255 (float: 2^±31), or a weight lies below the normal
 * numbers, the weights and sums are scaled for the call by a power of two that brings the largest
 * weight to between 1 and 4, and lighter ones up into the normal numbers as far as that bound on
 * the sums allows, so that every weight at most 2^1021 (float: 2^125) times lighter than the
 * largest stays a normal number. A task with `accumWeights` sets that scale by all the chunks so
 * far, as one call on all the data sets it, for as long as the pair holds what the last call left
 * (in a pair that the caller wrote, the total counts as one weight, and in a call without weights
 * as a count of ones). Negative weights count as any other and set no scale. Where the total is 0
 * or below, POWER_SUMS leaves its sums undivided, so that the mean holds Σ w x; COV and COR hold
 * the centred sums undivided, by every method, as for a total of 0; and a call that goes on from
 * such a total takes the buffers as they stand, which then are not the estimates of all the
 * chunks.
 *
 * CENTRAL2 and COV divide by W − W₂/W, n − 1 without weights, and so are unbiased for reliability
 * weights; for frequency weights, counts of repeated observations, multiply them by
 * (W − W₂/W) / (W − 1), from the pair in `accumWeights`.
 *
 * To feed the data in chunks, register `accumWeights` holding two zeros, make the same request for
 * each chunk, and leave the buffers alone in between. A chunk of no observations gives BAD_COUNT
 * and changes nothing. In float, RUNNING's count, which adds each observation in turn, stops at
 * 2^24, where 2^24 + 1 rounds back to it, and every sum stops at 2^24 times its terms: the
 * estimates of a longer float stream are not those of all its observations. Keep p as it is too:
 * the buffers are all that is kept, so a chunk of more variables is taken with success, and
 * continues each that it adds as if the earlier chunks had given it the mean that its place held.
 * The streaming quantiles refuse a change of p with BAD_DIMENSION. */
ZEB_API SSCompute _qlxdSSBasic;
ZEB_API SSCompute _qlxsSSBasic;

/* QUANTS: the quantile of each order q, interpolated linearly at position q·(n − 1) of the sorted
 * values, or between two equal values that value: R's type 7, numpy's default method "linear". The
 * float routine computes the position, and so the weight, in float, off by up to half an ulp of the
 * position: order 0.9 of 3000 points whose 2700th is 10 and 2701st 11 gives 10.09985, where the
 * double routine gives 10.1. ORDER_STATS: the sorted values. Whichever is asked, a NaN lies among
 * them at the end that its sign says, as _qlxdSSSort puts it: 0 to 9 with a NaN for 4 give 0.9,
 * 5.5 and NaN at orders 0.1, 0.5 and 0.9. The t-th selected variable takes slot t of the results.
 * Method DEFAULT. Weights are not read. */
ZEB_API SSCompute _qlxdSSQuantiles;
ZEB_API SSCompute _qlxsSSQuantiles;

/* Sorts the t-th selected variable into slot t of `sortedX`, with −0 before +0 and NaNs at the end
 * that their sign says. If `sortedX` is the data, the storage must be the same (else NO_STORAGE)
 * and there must be no indices. Method RADIX_SORT. Weights are not read. */
ZEB_API SSCompute _qlxdSSSort;
ZEB_API SSCompute _qlxsSSSort;

/* MIN and MAX: folds the observations into what the buffers hold, so start them at +∞ and −∞. NaN
 * observations are passed over, and n may be 0. Method DEFAULT or RUNNING. Weights are not read. */
ZEB_API SSCompute _qlxdSSMinmax;
ZEB_API SSCompute _qlxsSSMinmax;

/* The weighted quantile of order `quantOrders[0]` of every variable, selected or not, into
 * `quants`. With equal weights, order 0.5 gives the ordinary median. Any method.
 *
 * The walk up the weights in order of value, which stops where their sum reaches the order times
 * the total, never stops at a NaN: a NaN weight gives each variable's largest value, with success.
 * At an order above 0 it stops at the observation of a weight of +∞, and at the least value for a
 * weight of −∞; it gives the value where it stops or, where that is the infinite weight's own
 * observation and n is even, the midpoint between that value and the next larger. Every other
 * weight counts as the type holds it, however far from the others: the running sum keeps what its
 * additions round off, so that it meets the order times the total where the exact sums would, and
 * weights whose total would overflow or lie far below 1 are scaled by a power of two for the call,
 * each weight other than 0 staying so. Only memory can fail. */
ZEB_API SSCompute _qlxdSSWMedian;
ZEB_API SSCompute _qlxsSSWMedian;

/* MEDIAN_ABS_DEV, by method DEFAULT: the median distance from the median, ignoring the weights.
 * MEAN_ABS_DEV: the weighted mean distance from the mean, or with GIVEN_MEAN from `mean`, which a
 * NaN or an infinite weight makes a NaN, with success. Every other weight counts as the means of
 * _qlxdSSBasic take it by POWER_SUMS, which are sums where the total is 0 or below. */
ZEB_API SSCompute _qlxdSSMAD;
ZEB_API SSCompute _qlxsSSMAD;

/* The Mahalanobis distances of the observations [*mdFirst, *mdEnd) from `mdMean`, into `mdDist`.
 * Of `mdInvCov` only [k·p + l] with l ≥ k is read. An optional `mdWork` of *mdWorkSize ≥ 2p
 * elements for each observation lets one matrix product do the work. NO_DATA if one of the other
 * fields is null; BAD_COUNT for a range outside the data. Any method. Weights are not read. */
ZEB_API SSCompute _qlxdSSMahDistance;
ZEB_API SSCompute _qlxsSSMahDistance;

/* Sets `outlWeights[i]` to 0 for an outlier, else to the observation's weight. Needs n ≥ 5p. Method
 * OUTLIERS. If `outlParamN` is 3, `outlParams` holds
 *   the start (one of those below; default the median),
 *   the tail probability alpha in [0, 1], about the share of clean data rejected (default 0.05),
 *   the relative change in the number of inliers that ends the search (default 0.005).
 * An invalid parameter takes its default. TOO_FEW_INLIERS, with complete output, if 4p or fewer are
 * left; a QLX_COV_ status of zeb/numeric.h if a covariance cannot be inverted.
 *
 * An observation with a NaN or an infinity among its values is an outlier, and the others get the
 * weights that they would get without it. BAD_COUNT, with nothing written, if fewer than 5p others
 * are left. A weight that is a NaN or an infinity gives BAD_WEIGHTS at once, with nothing written.
 * Every other weight counts as the weighted median and the covariances of _qlxdSSBasic take it;
 * weights that leave few observations of any weight, as importance weights of a few or many zeros
 * do, may leave a subset's covariance singular or too few inliers, with those statuses.
 * Weights of 0 or below are taken as they stand, as the basic estimates take them, and one that
 * spoils a subset's covariance ends the call with its QLX_COV_ status.
 *
 * A subset whose covariance is singular, as where a variable is constant or its values are tied,
 * is repaired as __qlxdTestCovRank of zeb/numeric.h says: an observation that deviates where the
 * subset has no spread then lies far from it, and is an outlier. A variable constant but for its
 * outliers thus finds them. QLX_COV_SINGULAR, with complete output, where fewer than (n + p + 1)/2
 * are left on such a subset, as where tied values keep it on a plane that most observations are
 * off.
 *
 * The search takes a copy of the data less an origin among them, so that data far from zero keep
 * their outliers: moved by c they give the weights of the same values moved exactly near 0. From
 * the median start the origin is the value nearest the start's median of all the observations,
 * which outliers on fewer than half of them cannot take: the start to choose where outliers may
 * lie anywhere. From
 * the Mahalanobis start it is the median of 32 observations spread over the data, which outliers on
 * about half of those take, and the search then loses the inliers' digits and may end with
 * TOO_FEW_INLIERS. */
enum { QLX_SS_OUTLIER_START_MAHALANOBIS = 1, QLX_SS_OUTLIER_START_MEDIAN = 2 };
ZEB_API SSCompute _qlxdSSOutliersDetection;
ZEB_API SSCompute _qlxsSSOutliersDetection;

/* Quantiles of data that arrive in chunks, one call for each; n may be 0. The one parameter is an
 * accuracy eps in (0, 1]: after N observations an estimate's rank is near q·N, in the run of
 * docs/statistics.md within eps·N of q·N from eps·N = 30 on, and within 3·eps·N below that. The
 * first call fixes p, eps and the selection. The t-th selected variable takes slot t of
 * `sqQuants`. Method STREAM_ANSWER or STREAM_ABSORB. Weights are not read. */
ZEB_API SSCompute _qlxdSSStreamQuantiles;
ZEB_API SSCompute _qlxsSSStreamQuantiles;

/* Releases what the streaming quantiles keep in a task. Deleting the task calls it. */
ZEB_API void __qlxSQuantilesFreeBuffers(SSTask* task);

/* The means and covariances of groups of observations, and those pooled over all groups. Method
 * RUNNING. A covariance brings its mean, and needs that buffer too.
 *
 * `groupIndices` holds a label from 0 to G − 1 for each observation. GROUP_MEANS and GROUP_COV need
 * `groupCovIndices`, a flag of 0 or 1 for each label: the r-th flagged group takes slot r of their
 * results. A negative label or another flag gives BAD_GROUP_INDICES. A group of total weight 0 has
 * NaN results and no part in the pooled ones. A weight that is a NaN or an infinity makes the
 * results of its observation's group NaN, and the pooled ones, with success. Every other weight
 * counts as the type rounds each sum: where the products of two weights would leave the normal
 * numbers, the weights are scaled for the call by a power of two, as for the basic estimates, the
 * largest to between 1 and 4 and lighter ones up until their products stay normal as far as the
 * products of the largest allow, so that positive weights up to about 2^1000 (float: 2^100) apart
 * give covariances within a few ε √n of the exact ones, in any group. Negative weights set no
 * scale, and their group is summed as plain sums of products, which beside a negative weight that
 * outweighs the rest lose the light ones' digits. Only memory can fail.
 *
 * A group's covariance divides by W_g − W₂_g/W_g, and the pooled one by the sum of those: they are
 * unbiased for reliability weights, and counts of repeated observations want W_g − 1 and the sum of
 * those instead.
 *
 * A variable is left out if its whole index is 0. Its places in means and full matrices are left
 * alone, but a packed matrix closes up to that of the other variables. */
ZEB_API SSCompute _qlxdSSPooledCovariance;
ZEB_API SSCompute _qlxsSSPooledCovariance;

/* PARTIAL_COV and PARTIAL_COR of the variables that `partialCovIdx` marks OF, with those marked
 * GIVEN held fixed; any other mark leaves a variable out. The results have one row for each
 * variable marked OF. No data or weights are read: the input is `cov`, or without that `cor` with
 * the variances on its diagonal, and of a full one only [k·p + l] with l ≥ k. Method DEFAULT. */
enum { QLX_SS_PARTIAL_OF = 1, QLX_SS_PARTIAL_GIVEN = -1 };
ZEB_API SSCompute _qlxdSSPartialCovariance;
ZEB_API SSCompute _qlxsSSPartialCovariance;

/* A mean and covariance that resist outliers, into `rmean` and `rcov`. Needs n > 2p, and ignores
 * weights and indices. Method BIWEIGHT. If `rcovParamN` is 4, `rcovParams` holds
 *   the breakdown point, the share of outliers to be borne (at most, and by default, (n − p)/2n),
 *   the share of clean normal data that gets no weight, in (0, 1) (default 0.001),
 *   the change of the weights, as a Euclidean norm, that ends the search (default 0.001),
 *   the most iterations, of which 0 gives the start (default 100); reaching it is no error.
 * An invalid parameter takes its default. TOO_FEW_INLIERS if the observations that keep a weight
 * have no spread, and at once, with nothing written, if a value is a NaN or an infinity, which the
 * start would carry into every distance; a QLX_COV_ status of zeb/numeric.h if a covariance cannot
 * be inverted. After a failure the results hold intermediate values.
 *
 * A singular covariance is repaired in each iteration as __qlxdTestCovRank says, which moves no
 * distance along a constant variable: its variance and covariances come out exactly 0, and a copy's
 * row is its original's but for the rounding of its products with the other variables. The other
 * variables' block is then estimated as if the data spanned p dimensions, and comes out smaller
 * than without the variable (docs/statistics.md). A variable of which more than half the values are
 * tied at its median has no part in the start's distances; if all are so, TOO_FEW_INLIERS.
 *
 * The search takes a copy of the data less an origin, for each variable the median of all its
 * finite values, which outliers on fewer than half the observations cannot take, and adds the
 * origin back to the mean: data far from zero lose no more than their own rounding, and moved by c
 * give what the same values moved exactly near 0 give, the mean but for its rounding at c. */
ZEB_API SSCompute _qlxdSSRobustCovariance;
ZEB_API SSCompute _qlxsSSRobustCovariance;

/* Turns the symmetric matrix `cor` into a valid correlation matrix `paramCor`, by raising its
 * eigenvalues to at least 1e-14 (1e-6 for float) and scaling back to a unit diagonal. The scaling
 * takes the floor down as far as raising grew the diagonal: a singular matrix keeps it, one with
 * eigenvalues 1.9, 1.9 and -0.8 is left with 0.79 of it. Method SPECTRAL.
 *
 * The diagonal of the input counts as all ones, except in UPPER_PACKED storage, which is decomposed
 * with the diagonal as stored. Of a full input only [k·p + l] with l < k is read. The two may be
 * one array unless only the result is full; if they are stored alike too, a matrix that needs no
 * repair is not written at all. The eigenvalues and the product come from the core's LAPACK and
 * BLAS, whose rounding the last bits of the result follow: the README says how far the DLL's
 * stand-in core and OpenBLAS part. */
ZEB_API SSCompute _qlxdSSCorParametrization;
ZEB_API SSCompute _qlxsSSCorParametrization;

/* Multiple imputation under a normal model. A value is missing if it is a quiet NaN with its sign
 * set. Any other NaN is observed, as is an infinity: either makes the estimate of EM a NaN, and the
 * call then ends with CONDITIONAL_NOT_POSITIVE_DEFINITE before any value is imputed, wherever it
 * lies. **The data are overwritten** with the last imputation. Weights and indices are ignored, and
 * the same input always gives the same output. Method IMPUTATION. `mvParams` holds five values:
 *   the most EM iterations (default 50),
 *   D, the steps of the chain for each imputation (default 30),
 *   the change of every estimate below which EM stops (default 0.001),
 *   m ≥ 1, the number of imputations,
 *   M ≥ 1, the number of missing values in the data.
 * A value of 0 or less selects the default.
 *
 * An estimate is p means and then an UPPER_PACKED covariance. Each array comes with its size:
 *   `mvInitEst`  optional: the estimate at which EM starts, used only with a size of p(p+3)/2;
 *   `mvBuf1`     optional: a prior mean (p), its strength, the degrees of freedom, and an
 *                UPPER_PACKED scale matrix, used only with a size of p(p+3)/2 + 2 or more;
 *   `mvBuf2`     receives m·M values, in the order of the observations and then variables. Its
 *                size must come with it (NO_MISSING_VALUES_SIZE), not without it, even beside
 *                estimates (NO_MISSING_VALUES), and be m·M exactly (BAD_MISSING_VALUES_SIZE);
 *   `mvBuf3`     receives the m·D estimates that are drawn, where both it and its size are given
 *                and the size is not 0, which must then be m·D·p(p+3)/2 exactly
 *                (BAD_MISSING_ESTIMATES_SIZE). Either alone, or a size of 0, asks for none.
 * NO_MISSING_OUTPUT if neither the values nor the estimates are asked for. The data say nothing
 * of a variable that has no observed value, which EM leaves at the default start's mean 0 and
 * variance 1, so that it needs a start or a prior: without either, NO_MISSING_START, before any
 * work and with nothing written, the data keeping their marks. If the private random stream
 * cannot be made, its status of zeb/rng.h is returned.
 *
 * Each variable is worked on about an origin, the median of its observed values in 32 observations
 * spread evenly over the data, so that data far from zero lose no more than their own rounding:
 * moved by c they give what they give moved back, to within a few ε c, where EM starts beside them
 * alike. From the default start, zero means, EM starts as far from the data as they lie from zero,
 * and stops elsewhere within its tolerance. A variable constant where it is observed, in either
 * precision, keeps a variance that EM shrinks in each iteration by about the share of its values
 * missing, and its values are drawn about what EM leaves when it stops, with success: near the
 * constant where EM meets its tolerance, further off where its iterations end first. EM settles
 * slowly where the missing values lie on outlying observations: its default 50 iterations can end
 * before it meets the tolerance, the values some tenths off the constant where the other variables
 * have unit spread (docs/statistics.md measures a case: at most 0.30 off after 50 iterations, 0.019
 * after 200). Once that variance falls below the reciprocal of the largest number (about 3e-39 in
 * float, 6e-309 in double) the call ends with CONDITIONAL_NOT_POSITIVE_DEFINITE: in float, 50
 * iterations that all run, as with a tolerance never met, go that far where up to a sixth of the
 * variable is missing on ordinary observations, and fewer the more of them lie on outlying ones, a
 * twelfth where all do. A variable constant in every observation gives
 * POSTERIOR_NOT_POSITIVE_DEFINITE without a prior. */
ZEB_API SSCompute _qlxdSSMissingValues;
ZEB_API SSCompute _qlxsSSMissingValues;

ZEB_END_DECLS

#endif
