/* Data fitting in one dimension: cell search, splines, interpolation and integration.
 *
 * A task describes a partition x[0] < ... < x[nx-1], the values of ny functions on it, and a
 * spline. It only points at the caller's arrays, which must outlive their use. Any number of
 * threads may search, interpolate or integrate one task at once; nothing may overlap an edit.
 *
 * Every function returns a DFStatus. A `d` in its name means double and an `s` float; use the
 * letter with which the task was made. docs/fitting.md is the guide.
 *
 * Pointers that a function does not call optional must be valid. The editors, the queries and
 * DeleteTask return FIT_NO_TASK for a null task, and the statuses name the null arrays that are
 * looked for. Any other null pointer, such as a null task given to a construction, search,
 * interpolation or integration, ends the process with a segmentation fault (SIGSEGV; an access
 * violation under Windows). */
#ifndef ZEB_FIT_H
#define ZEB_FIT_H

#include <stdint.h>

#include "zeb/core.h"

ZEB_BEGIN_DECLS

/* ---- Statuses ---- */

typedef int32_t DFStatus;

enum {
  FIT_OK = 0,
  FIT_NO_TASK = -1000,
  FIT_NO_MEMORY = -1001,
  FIT_BAD_CONSTRUCTION = -1002, /* `reserved` is not null, or no such quadratic spline type */
  FIT_TOO_FEW_POINTS = -1004,
  FIT_NO_PARTITION = -1005,
  FIT_BAD_PARTITION_HINT = -1006,
  FIT_BAD_FUNCTION_COUNT = -1007,
  FIT_NO_VALUES = -1008,
  FIT_BAD_VALUE_HINT = -1009,
  FIT_BAD_ORDER = -1010,     /* also other than the order of the pieces a construction writes */
  FIT_BAD_TYPE = -1011,      /* also an order and a type that do not go together */
  FIT_BAD_IC_TYPE = -1012,   /* also one whose values are too few for a construction */
  FIT_BAD_IC_VALUES = -1013, /* missing, or knots that do not fit the partition */
  FIT_BAD_BC_TYPE = -1014,
  FIT_NO_BC_VALUES = -1015,
  FIT_NO_COEFFICIENTS = -1016,
  FIT_BAD_COEFFICIENT_HINT = -1017,
  FIT_NOT_PERIODIC = -1018, /* periodic ends, but a function's first and last values differ */
  FIT_BAD_ATTRIBUTE = -1019,
  FIT_BAD_ROW_INDEX = -1020,
  FIT_LOOKUP_BAD_SITE = -1022,    /* a site is not a point of the partition */
  FIT_LOOKUP_MANY_ORDERS = -1024, /* more than one derivative order was asked for */
  FIT_LOOKUP_NO_VALUE = -1025,    /* the order asked for is not 0 */
  FIT_BAD_DATA_HINT = -1026,
  FIT_BAD_RESULT_HINT = -1028,
  FIT_BAD_INTEGRAL_HINT = -1034,
  FIT_BAD_CHECK_FLAG = -1036, /* also flags of NewTask1D other than FIT_INT32 and FIT_INT64, and
                               * an nx past 2^31 - 1, more than the cells of FIT_INT32 can count */
  FIT_NO_OUTPUT = -1037,      /* from a query alone, whose `out` is null: the results of a search,
                               * interpolation or integration are not looked for, so a null array
                               * of them ends the process, as said at the top */
  FIT_SOLVER_FAILED = -1500
};

/* ---- Describing the data ---- */

/* The width of the integers in a task's arrays and answers: cells, `dorder`, queries. */
enum { FIT_INT32 = 0, FIT_INT64 = 1 };

/* Hints on a partition, or on sites and limits. */
enum {
  FIT_NO_HINT = 0,
  FIT_GENERAL = 1,       /* any ascending partition */
  FIT_QUASI_UNIFORM = 2, /* a nearly evenly spaced partition */
  FIT_UNIFORM = 4,       /* evenly spaced; the array holds only the first and the last */
  FIT_SORTED = 64        /* sites or limits in ascending order */
};

/* Hints on how values and coefficients are stored. FIT_NO_HINT means FIT_BY_FUNCTION. */
enum {
  FIT_BY_FUNCTION = 16,   /* one row for each function: y[f * nx + i] */
  FIT_BY_POINT = 32,      /* y[i * ny + f]; coefficients are stored by function all the same */
  FIT_SEPARATE_ROWS = 128 /* the array is row 0; EditIdxPtr gives the others */
};

/* ---- Describing a spline ---- */

/* The order is the number of coefficients of a piece. Those of the piece on [x[j], x[j+1]] start at
 * element j * order of the function's row and multiply the powers 0, 1, ... of (site - x[j]). */
enum {
  FIT_ORDER_NONE = 0, /* steps, look-up, or callbacks alone */
  FIT_ORDER_LINEAR = 2,
  FIT_ORDER_QUADRATIC = 3,
  FIT_ORDER_CUBIC = 4
};

/* Spline types. Interpolation and integration treat all the cubic ones alike. */
enum {
  FIT_TYPE_DEFAULT = 0,
  FIT_TYPE_KNOTS = 1, /* quadratic, nx pieces: piece j lies between two knots around x[j] */
  FIT_TYPE_NATURAL = 2,
  FIT_TYPE_HERMITE = 3,
  FIT_TYPE_BESSEL = 4,
  FIT_TYPE_AKIMA = 5,
  FIT_TYPE_LOOKUP = 6,     /* order 0: y[j] at x[j], and nothing in between */
  FIT_TYPE_STEP_RIGHT = 7, /* order 0: y[j] on [x[j], x[j+1]), continuous from the right */
  FIT_TYPE_STEP_LEFT = 8,  /* order 0: y[j] on (x[j-1], x[j]], continuous from the left */
  FIT_TYPE_HYMAN = 9
};

/* Boundary conditions. Combine one left and one right derivative; bc[0] and bc[1] give them. */
enum {
  FIT_BC_NONE = 0,
  FIT_BC_NOT_A_KNOT = 1,
  FIT_BC_FREE_ENDS = 2, /* the second derivative is 0 at both ends */
  FIT_BC_FIRST_LEFT = 4,
  FIT_BC_FIRST_RIGHT = 8,
  FIT_BC_SECOND_LEFT = 16,
  FIT_BC_SECOND_RIGHT = 32,
  FIT_BC_PERIODIC = 64,
  FIT_BC_MIDPOINT_VALUE = 128 /* default quadratic: bc[0] is the value amid the first cell */
};

/* Internal conditions, and the values that each takes. FIT_IC_KNOTS takes all nx + 1 knots; with
 * FIT_IC_EVEN_KNOTS added, the first and last inner knots of an evenly spaced run; with null
 * values, it means the cells' midpoints. A spline of FIT_TYPE_KNOTS takes its knots from the values
 * only under FIT_IC_KNOTS, and otherwise lies between the midpoints. */
enum {
  FIT_IC_NONE = 0,
  FIT_IC_FIRST_DERIVATIVES = 1,  /* nx - 2 values, at the inner points */
  FIT_IC_SECOND_DERIVATIVES = 2, /* likewise */
  FIT_IC_EVEN_KNOTS = 4,
  FIT_IC_KNOTS = 8
};

/* ---- The task ---- */

typedef struct DFTask DFTask;

/* Makes a task for nx >= 2 points and ny >= 0 functions; y is null exactly when ny is 0. `flags` is
 * FIT_INT32 or FIT_INT64, else FIT_BAD_CHECK_FLAG, as is FIT_INT32 with nx past 2^31 - 1. After
 * FIT_NO_MEMORY *task may still hold a record, fit only to delete. */
ZEB_API DFStatus zeb_df_kernel_dNewTask1D(DFTask** task, int64_t nx, const double* x, int64_t xhint,
                                          int64_t ny, const double* y, int64_t yhint,
                                          uint32_t flags);
ZEB_API DFStatus zeb_df_kernel_sNewTask1D(DFTask** task, int64_t nx, const float* x, int64_t xhint,
                                          int64_t ny, const float* y, int64_t yhint,
                                          uint32_t flags);

/* Releases a task and sets *task to null. */
ZEB_API DFStatus zeb_df_kernel_DeleteTask(DFTask** task);

/* Describes the spline. `scoeff`, unless null, is room for order * (nx - 1) coefficients of each
 * function (order * nx for FIT_TYPE_KNOTS). A refused call keeps the arguments that had passed.
 * Only a negative order or type is refused here. Any other type is kept, such as 42, which no
 * spline has: a quadratic or cubic task then refuses it where it is used, with
 * FIT_BAD_CONSTRUCTION from the quadratic construction and FIT_BAD_TYPE from interpolation and
 * integration, though the cubic constructions build with it; a linear task ignores the type.
 * iEditVal refuses such a type at once. */
ZEB_API DFStatus zeb_df_kernel_dEditPPSpline1D(DFTask* task, int64_t order, int64_t type,
                                               int64_t bctype, const double* bcvals, int64_t ictype,
                                               const double* icvals, double* scoeff,
                                               int64_t scoeffhint);
ZEB_API DFStatus zeb_df_kernel_sEditPPSpline1D(DFTask* task, int64_t order, int64_t type,
                                               int64_t bctype, const float* bcvals, int64_t ictype,
                                               const float* icvals, float* scoeff,
                                               int64_t scoeffhint);

/* What the editors and queries reach. */
typedef enum DFAttribute {
  /* Arrays. */
  FIT_ATTR_X = 1,
  FIT_ATTR_Y = 2,
  FIT_ATTR_IC_VALUES = 3,
  FIT_ATTR_BC_VALUES = 4,
  FIT_ATTR_COEFFICIENTS = 5,
  /* Integers. */
  FIT_ATTR_NX = 14,
  FIT_ATTR_X_HINT = 15,
  FIT_ATTR_NY = 16,
  FIT_ATTR_Y_HINT = 17,
  FIT_ATTR_ORDER = 18,
  FIT_ATTR_TYPE = 19, /* the types of order 0 can be set only by EditPPSpline1D */
  FIT_ATTR_IC_TYPE = 20,
  FIT_ATTR_BC_TYPE = 21,
  FIT_ATTR_COEFFICIENT_HINT = 22,
  FIT_ATTR_CHECK_FLAG = 23 /* 0 or 1, merely kept for the caller */
} DFAttribute;

/* Set or read an array. Values and coefficients are cut into rows by the sizes and hints that the
 * task has at that moment, so set them again after changing those; a query gives their row 0. */
ZEB_API DFStatus zeb_df_kernel_dEditPtr(DFTask* task, int64_t id, const double* value);
ZEB_API DFStatus zeb_df_kernel_sEditPtr(DFTask* task, int64_t id, const float* value);
ZEB_API DFStatus zeb_df_kernel_dQueryPtr(const DFTask* task, int64_t id, double** out);
ZEB_API DFStatus zeb_df_kernel_sQueryPtr(const DFTask* task, int64_t id, float** out);

/* Set or read one row of FIT_ATTR_Y or FIT_ATTR_COEFFICIENTS. A row never set reads as null. */
ZEB_API DFStatus zeb_df_kernel_dEditIdxPtr(DFTask* task, int64_t id, int64_t index,
                                           const double* value);
ZEB_API DFStatus zeb_df_kernel_sEditIdxPtr(DFTask* task, int64_t id, int64_t index,
                                           const float* value);
ZEB_API DFStatus zeb_df_kernel_dQueryIdxPtr(const DFTask* task, int64_t id, int64_t index,
                                            double** out);
ZEB_API DFStatus zeb_df_kernel_sQueryIdxPtr(const DFTask* task, int64_t id, int64_t index,
                                            float** out);

/* Set or read an integer; `out` points at one of the task's width. After changing the partition or
 * nx, set FIT_ATTR_X_HINT to FIT_GENERAL: that rebuilds the index which speeds up searches. */
ZEB_API DFStatus zeb_df_kernel_iEditVal(DFTask* task, int64_t id, int64_t value);
ZEB_API DFStatus zeb_df_kernel_iQueryVal(const DFTask* task, int64_t id, void* out);

/* ---- Cell search ----
 *
 * The cell of a site s is the number of points at or below it: 0 left of the partition, c for
 * x[c-1] <= s < x[c], nx right of the partition. The last point itself is in cell nx - 1. On a
 * uniform partition cells are computed, and a site within rounding of a point may get the cell on
 * the other side of it. A NaN gets some cell from 0 to nx. */

/* A data hint is an array of at least five numbers. If element FIT_DATA_HAS_PEAK is 1, the sites
 * crowd around the cell, from 0 to nx, in element FIT_DATA_PEAK_CELL; if it is 0, nothing is known.
 * Any other contents give FIT_BAD_DATA_HINT, unless another hint has settled how to search. */
enum { FIT_DATA_HAS_PEAK = 1, FIT_DATA_PEAK_CELL = 4 };

/* The caller's own search. It writes a cell for each of the *n sites, and a flag: nonzero if the
 * cell is final, 0 if it is a guess for the module to correct. It returns a negative status to end
 * the call, FIT_CELLS_FINAL if every cell is final whatever the flags, and otherwise 0 or more.
 * A guess c stands wherever x[c-1] <= s <= x[c]: unlike the rule above, a site on a point x[c]
 * guessed c keeps c, and interpolation then evaluates the piece left of the point at its right end,
 * where every other search takes the piece right of it. Any other guess becomes the rule's cell.
 * When integrating, `extra` points at an int32_t: 0 for left limits, 1 for right ones. */
enum { FIT_CELLS_FINAL = 1000 };
typedef DFStatus (*dDFSearchCallback)(int64_t* n, const double* site, int64_t* cell, int32_t* flag,
                                      void* params, void* extra);
typedef DFStatus (*sDFSearchCallback)(int64_t* n, const float* site, int64_t* cell, int32_t* flag,
                                      void* params, void* extra);

/* Writes the cells of `nsite` sites as integers of the task's width. `sitehint` may be FIT_UNIFORM
 * or FIT_SORTED; `datahint` and `cb` are optional; `method` is not read. The first of these that
 * applies chooses the search: `cb`, a uniform or quasi-uniform partition, sorted sites, a peak,
 * the task's own index. `cb` gets at most 128 sites at a time, and its last status is returned. */
ZEB_API DFStatus zeb_df_kernel_dDFSearch1D(const DFTask* task, int64_t method, int64_t nsite,
                                           const double* site, int64_t sitehint,
                                           const double* datahint, void* cell, dDFSearchCallback cb,
                                           void* params, const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFSearch1D(const DFTask* task, int64_t method, int64_t nsite,
                                           const float* site, int64_t sitehint,
                                           const float* datahint, void* cell, sDFSearchCallback cb,
                                           void* params, const ThreadingTable* threading);

/* The searches by name, without a task or threads: zeb_df_kernel_{d,s}DF<method>Search1D<form>.
 * All take the same parameters and read only those that they need.
 *
 *   Uniform       x holds the two ends; `scale` is 1 / step.
 *   QuasiUniform  `scale` is (nx - 1) / (x[nx-1] - x[0]).
 *   Sorted        ascending sites; *state, 0 at first, carries the cell from call to call.
 *   Peak          `scale` is the cell around which the sites crowd.
 *   Hybrid        `bins` and `scale` are a task's index of the partition; `bins` may be null.
 *   UserDef       calls `cb` with `flag`, `params` and `extra`, and corrects its guesses. `flag`
 *                 has room for nsite flags: `cb` gets all the sites at once, or 1024 at a time
 *                 for 32-bit cells.
 *   UniUserDef    the same, but replaces the guesses as Uniform would, from x and `scale` as there.
 *
 * The form 32 has 32-bit cells and state, and the forms 64 and 64Pack 64-bit ones. The plain form
 * has a 64-bit state, and 64-bit cells unless the two low bits of `flags` are FIT_NARROW_CELLS. */
enum { FIT_NARROW_CELLS = 2 };

#define ZEB_FIT_SEARCH_PARAMETERS(T, Callback, State, Cell)                                       \
  int64_t nx, const T *x, int64_t nsite, const T *site, State *state, T scale, const T *datahint, \
      int64_t nbins, const int64_t *bins, Cell *cell, int64_t flags, Callback cb, void *params,   \
      void *extra, int32_t *flag

/* Applies FORM(name, element, callback, state, cell, method) to every named search. */
#define ZEB_FIT_SEARCH_FORMS(FORM, t, T, method)                                                \
  FORM(zeb_df_kernel_##t##DF##method##Search1D, T, t##DFSearchCallback, int64_t, void, method)  \
  FORM(zeb_df_kernel_##t##DF##method##Search1D32, T, t##DFSearchCallback, int32_t, int32_t,     \
       method)                                                                                  \
  FORM(zeb_df_kernel_##t##DF##method##Search1D64, T, t##DFSearchCallback, int64_t, int64_t,     \
       method)                                                                                  \
  FORM(zeb_df_kernel_##t##DF##method##Search1D64Pack, T, t##DFSearchCallback, int64_t, int64_t, \
       method)
#define ZEB_FIT_SEARCHES(FORM, t, T)             \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, Uniform)      \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, QuasiUniform) \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, Sorted)       \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, Peak)         \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, Hybrid)       \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, UserDef)      \
  ZEB_FIT_SEARCH_FORMS(FORM, t, T, UniUserDef)

#define ZEB_FIT_DECLARE_SEARCH(name, T, Callback, State, Cell, method) \
  ZEB_API DFStatus name(ZEB_FIT_SEARCH_PARAMETERS(T, Callback, State, Cell));
ZEB_FIT_SEARCHES(ZEB_FIT_DECLARE_SEARCH, d, double)
ZEB_FIT_SEARCHES(ZEB_FIT_DECLARE_SEARCH, s, float)

/* ---- Construction ----
 *
 * Each function writes the coefficients of all the task's functions. `method` is not read and
 * `reserved` must be null. A task whose order is not the construction's (2 for linear, 3 for
 * quadratic and 4 for cubic splines) has rows of another size and stride, and gets FIT_BAD_ORDER.
 */

/* The chords between neighbouring points. FIT_BC_PERIODIC is checked; other ends are ignored. */
ZEB_API DFStatus zeb_df_kernel_dDFLinearSpline1D(const DFTask* task, int64_t method,
                                                 const void* reserved,
                                                 const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFLinearSpline1D(const DFTask* task, int64_t method,
                                                 const void* reserved,
                                                 const ThreadingTable* threading);

/* A quadratic spline with a continuous derivative, of one of two types:
 * - FIT_TYPE_DEFAULT, with FIT_BC_MIDPOINT_VALUE. The pieces meet at the points.
 * - FIT_TYPE_KNOTS, with FIT_IC_KNOTS, nx >= 3 and a derivative given at each end. The pieces meet
 *   at the knots, each of which must lie strictly inside its cell, or FIT_BAD_IC_VALUES results. */
ZEB_API DFStatus zeb_df_kernel_dDFQuadraticSpline1D(const DFTask* task, int64_t method,
                                                    const void* reserved,
                                                    const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFQuadraticSpline1D(const DFTask* task, int64_t method,
                                                    const void* reserved,
                                                    const ThreadingTable* threading);

/* The cubic splines below accept FIT_BC_NOT_A_KNOT, FIT_BC_FREE_ENDS, FIT_BC_PERIODIC, or a
 * derivative at each end. Boundary and internal values serve all functions alike. Periodic ends
 * need equal first and last values; under FIT_TYPE_DEFAULT and FIT_TYPE_HERMITE they also need
 * `bcvals`, even for a construction that does not read it. The partition's order is not checked. */

/* The internal values are the nx - 2 second derivatives at the inner points, so the first
 * derivative is in general not continuous. Periodic ends give both the second derivative bc[0].
 * nx >= 3. */
ZEB_API DFStatus zeb_df_kernel_dDFDefaultCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFDefaultCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);

/* Twice continuously differentiable. nx >= 2, or 3 for not-a-knot ends, which with three points
 * give the cubic that is level at the middle one. Below four points, periodicity is not checked. */
ZEB_API DFStatus zeb_df_kernel_dDFNaturalCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFNaturalCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);

/* In the remaining four, the derivative at a point depends only on the data nearby. The second
 * derivative may jump, and not-a-knot means that an end piece passes through the third point. */

/* The internal values are the nx - 2 derivatives at the inner points. Periodic ends give both the
 * derivative bc[0]. nx >= 3. */
ZEB_API DFStatus zeb_df_kernel_dDFHermiteCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFHermiteCubicSpline1D(const DFTask* task, int64_t method,
                                                       const void* reserved,
                                                       const ThreadingTable* threading);

/* The derivative at a point is that of the parabola through it and its neighbours. nx >= 4. */
ZEB_API DFStatus zeb_df_kernel_dDFBesselCubicSpline1D(const DFTask* task, int64_t method,
                                                      const void* reserved,
                                                      const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFBesselCubicSpline1D(const DFTask* task, int64_t method,
                                                      const void* reserved,
                                                      const ThreadingTable* threading);

/* Bessel's derivatives, limited so that an inner piece stays between its two values. The
 * derivatives at the ends are not limited: only free ends promise as much for the end pieces. nx
 * >= 4. */
ZEB_API DFStatus zeb_df_kernel_dDFHymanCubicSpline1D(const DFTask* task, int64_t method,
                                                     const void* reserved,
                                                     const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFHymanCubicSpline1D(const DFTask* task, int64_t method,
                                                     const void* reserved,
                                                     const ThreadingTable* threading);

/* The derivative at a point leans towards the side on which the data are straighter. Also accepts
 * FIT_BC_NONE, which extrapolates the slopes of the two end cells. nx >= 5. */
ZEB_API DFStatus zeb_df_kernel_dDFAkimaCubicSpline1D(const DFTask* task, int64_t method,
                                                     const void* reserved,
                                                     const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFAkimaCubicSpline1D(const DFTask* task, int64_t method,
                                                     const void* reserved,
                                                     const ThreadingTable* threading);

/* ---- Interpolation ---- */

/* The `type` of a request. Values are computed in every case. */
enum {
  FIT_VALUES = 1,
  FIT_RETURN_CELLS = 2, /* a bit: also write the cell of each site */
  FIT_CELLS_GIVEN = 4   /* alone: take the cells from `cell` and do not search */
};

/* Layouts of the results, named from the outermost index to the innermost. FIT_NO_HINT and
 * FIT_SEPARATE_ROWS mean the first; any other hint gives FIT_BAD_RESULT_HINT, except on the short
 * cut for one site of a linear, quadratic or cubic spline of one function, with at most four
 * entries of `dorder`, no cells returned, sites not uniform and no search callback, whose results
 * lie alike in every layout and which reads no hint. */
enum {
  FIT_FUNCTION_SITE_ORDER = 16,
  FIT_FUNCTION_ORDER_SITE = 32,
  FIT_SITE_FUNCTION_ORDER = 256,
  FIT_SITE_ORDER_FUNCTION = 512
};

/* Takes the place of the spline at *n sites. `piece` names the piece, or for order 0 the point,
 * that would have served each. It writes `r` as FIT_FUNCTION_SITE_ORDER for those *n sites, and
 * returns a negative status to end the call. Several threads may call it at once. */
typedef DFStatus (*dDFInterpCallback)(int64_t* n, int64_t* piece, const double* site, double* r,
                                      void* params, void* library_params);
typedef DFStatus (*sDFInterpCallback)(int64_t* n, int64_t* piece, const float* site, float* r,
                                      void* params, void* library_params);

/* Evaluates every function at `nsite` sites. Entry d of the `ndorder` entries of `dorder` is 1 to
 * ask for the derivative of order d, else 0; asking for none means the value. `dorder` and `cell`
 * hold integers of the task's width. The optional callbacks `le`, `re` and `i` serve the sites left
 * of, right of and inside the partition; without the first two, the end pieces are continued.
 * `sitehint`, `datahint` and `search` are as for Search1D; `method` is not read.
 *
 * FIT_TYPE_LOOKUP answers only for the value at points of the partition; on a uniform one a site
 * may miss its point by 2^-40 (2^-12 in float). */
ZEB_API DFStatus zeb_df_kernel_dDFInterpolate1D(
    const DFTask* task, int64_t type, int64_t method, int64_t nsite, const double* site,
    int64_t sitehint, int64_t ndorder, const void* dorder, const double* datahint, double* r,
    int64_t rhint, void* cell, dDFInterpCallback le, void* le_params, dDFInterpCallback re,
    void* re_params, dDFInterpCallback i, void* i_params, dDFSearchCallback search,
    void* search_params, const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFInterpolate1D(
    const DFTask* task, int64_t type, int64_t method, int64_t nsite, const float* site,
    int64_t sitehint, int64_t ndorder, const void* dorder, const float* datahint, float* r,
    int64_t rhint, void* cell, sDFInterpCallback le, void* le_params, sDFInterpCallback re,
    void* re_params, sDFInterpCallback i, void* i_params, sDFSearchCallback search,
    void* search_params, const ThreadingTable* threading);

/* ---- Integration ---- */

/* Takes the place of the spline from *llim up to *rlim; *n is always 1. On a uniform partition,
 * rounding can leave the limits of an empty part slightly out of order. It writes one integral for
 * each function, and returns a negative status to end the call. Several threads may call it at
 * once. */
typedef DFStatus (*dDFIntegrateCallback)(int64_t* n, int64_t* lcell, double* llim, int64_t* rcell,
                                         double* rlim, double* r, void* params,
                                         void* library_params);
typedef DFStatus (*sDFIntegrateCallback)(int64_t* n, int64_t* lcell, float* llim, int64_t* rcell,
                                         float* rlim, float* r, void* params, void* library_params);

/* Integrates every function from llim[p] to rlim[p], in either direction, for `nlim` pairs: the
 * reversed pair gives the negative to the bit, and equal limits give 0, whatever their cells. With
 * `rhint` FIT_BY_FUNCTION or FIT_SEPARATE_ROWS the integral is r[f * nlim + p]; with FIT_BY_POINT
 * or FIT_NO_HINT it is r[p * ny + f]. The optional callbacks `le`, `re` and `i` serve the parts of
 * a pair left of, right of and inside the partition. Each side has its own hints, as for Search1D;
 * if both name a peak, the integral between the peaks is computed only once. `method` is not read.
 * FIT_TYPE_LOOKUP cannot be integrated. */
ZEB_API DFStatus zeb_df_kernel_dDFIntegrate1D(
    const DFTask* task, int64_t method, int64_t nlim, const double* llim, int64_t llimhint,
    const double* rlim, int64_t rlimhint, const double* ldatahint, const double* rdatahint,
    double* r, int64_t rhint, dDFIntegrateCallback le, void* le_params, dDFIntegrateCallback re,
    void* re_params, dDFIntegrateCallback i, void* i_params, dDFSearchCallback search,
    void* search_params, const ThreadingTable* threading);
ZEB_API DFStatus zeb_df_kernel_sDFIntegrate1D(
    const DFTask* task, int64_t method, int64_t nlim, const float* llim, int64_t llimhint,
    const float* rlim, int64_t rlimhint, const float* ldatahint, const float* rdatahint, float* r,
    int64_t rhint, sDFIntegrateCallback le, void* le_params, sDFIntegrateCallback re,
    void* re_params, sDFIntegrateCallback i, void* i_params, sDFSearchCallback search,
    void* search_params, const ThreadingTable* threading);

ZEB_END_DECLS

#endif
