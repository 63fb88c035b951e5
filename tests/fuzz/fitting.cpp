// The fitting task: a partition and values of any kind, a spline described as the header allows,
// its construction, and searches, interpolation and integration on it. Every array has exactly the
// length that the header asks, so that a read or write past it is caught.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz/input.h"
#include "zeb/fit.h"

namespace zeb::fuzz {
namespace {

// An array of exactly `count` elements; even an empty one has an address.
template <class T>
struct Exact {
  // Moving an Exact hands over the pointer and leaves the elements where they are, so an address
  // taken from get() stays good while any owner of the array lives.
  std::unique_ptr<T[]> data;
  int64_t count = 0;

  // The parentheses after new[] zero the elements, so an output that a call leaves untouched reads
  // as 0 and not as uninitialised memory.
  explicit Exact(int64_t n = 0) : data(new T[n]()), count(n) {}
  T* get() const { return data.get(); }
  // The const is shallow: the elements of a const Exact can still be written, and k is not checked
  // against count.
  T& operator[](int64_t k) const { return data[k]; }
};

// The entry of a precision's name.
template <class T>
constexpr auto by_precision(auto for_float, auto for_double) {
  // Resolved at compile time, so the two arguments may have different types, as the s and d
  // entries do.
  if constexpr (std::is_same_v<T, float>) {
    return for_float;
  } else {
    return for_double;
  }
}
// Needs a type T in scope at the place of use: FIT(EditPtr) becomes zeb_df_kernel_sEditPtr for
// float and zeb_df_kernel_dEditPtr for double.
#define FIT(name) by_precision<T>(zeb_df_kernel_s##name, zeb_df_kernel_d##name)

// The constructions, in the order of the splines that they build.
#define ZEB_FUZZ_CONSTRUCTIONS(t)                                                             \
  {                                                                                           \
    zeb_df_kernel_##t##DFLinearSpline1D, zeb_df_kernel_##t##DFQuadraticSpline1D,              \
        zeb_df_kernel_##t##DFDefaultCubicSpline1D, zeb_df_kernel_##t##DFNaturalCubicSpline1D, \
        zeb_df_kernel_##t##DFHermiteCubicSpline1D, zeb_df_kernel_##t##DFBesselCubicSpline1D,  \
        zeb_df_kernel_##t##DFHymanCubicSpline1D, zeb_df_kernel_##t##DFAkimaCubicSpline1D      \
  }
using Construction = decltype(&zeb_df_kernel_dDFLinearSpline1D);
// The order is shared with the first eight rows of kSplines and with the index that
// construction_of returns, so all three must change together.
constexpr Construction kConstructions[] = ZEB_FUZZ_CONSTRUCTIONS(d);
// The element type comes from the double entries, so this compiles only while the float ones have
// the same signature.
constexpr Construction kFloatConstructions[] = ZEB_FUZZ_CONSTRUCTIONS(s);

// For each construction, its order and type; the quadratic one also comes with knots.
struct Spline {
  int64_t order, type;
};
// The rows after the first eight have no construction of their own: knots share the quadratic one,
// and for the others construction_of returns 8.
constexpr Spline kSplines[] = {{FIT_ORDER_LINEAR, FIT_TYPE_DEFAULT},
                               {FIT_ORDER_QUADRATIC, FIT_TYPE_DEFAULT},
                               {FIT_ORDER_CUBIC, FIT_TYPE_DEFAULT},
                               {FIT_ORDER_CUBIC, FIT_TYPE_NATURAL},
                               {FIT_ORDER_CUBIC, FIT_TYPE_HERMITE},
                               {FIT_ORDER_CUBIC, FIT_TYPE_BESSEL},
                               {FIT_ORDER_CUBIC, FIT_TYPE_HYMAN},
                               {FIT_ORDER_CUBIC, FIT_TYPE_AKIMA},
                               {FIT_ORDER_QUADRATIC, FIT_TYPE_KNOTS},
                               {FIT_ORDER_NONE, FIT_TYPE_LOOKUP},
                               {FIT_ORDER_NONE, FIT_TYPE_STEP_RIGHT},
                               {FIT_ORDER_NONE, FIT_TYPE_STEP_LEFT},
                               {6, FIT_TYPE_DEFAULT}};

// The last entry sets a condition at the left end and none at the right.
constexpr int64_t kBoundaries[] = {FIT_BC_NONE,
                                   FIT_BC_NOT_A_KNOT,
                                   FIT_BC_FREE_ENDS,
                                   FIT_BC_FIRST_LEFT | FIT_BC_FIRST_RIGHT,
                                   FIT_BC_FIRST_LEFT | FIT_BC_SECOND_RIGHT,
                                   FIT_BC_SECOND_LEFT | FIT_BC_SECOND_RIGHT,
                                   FIT_BC_SECOND_LEFT | FIT_BC_FIRST_RIGHT,
                                   FIT_BC_PERIODIC,
                                   FIT_BC_MIDPOINT_VALUE,
                                   FIT_BC_FIRST_LEFT};
// Some entries combine flags across kinds, or give FIT_IC_EVEN_KNOTS without FIT_IC_KNOTS;
// condition_values returns 0 for those that it counts as neither knots nor a single derivative.
constexpr int64_t kConditions[] = {FIT_IC_NONE,
                                   FIT_IC_FIRST_DERIVATIVES,
                                   FIT_IC_SECOND_DERIVATIVES,
                                   FIT_IC_KNOTS,
                                   FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS,
                                   FIT_IC_KNOTS | FIT_IC_FIRST_DERIVATIVES,
                                   FIT_IC_EVEN_KNOTS,
                                   FIT_IC_FIRST_DERIVATIVES | FIT_IC_SECOND_DERIVATIVES};
constexpr int64_t kValueHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_BY_POINT, FIT_SEPARATE_ROWS};
constexpr int64_t kPartitionHints[] = {FIT_NO_HINT, FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM};
constexpr int64_t kSiteHints[] = {FIT_NO_HINT, FIT_SORTED, FIT_UNIFORM};
constexpr int64_t kResultHints[] = {FIT_NO_HINT,
                                    FIT_SEPARATE_ROWS,
                                    FIT_FUNCTION_SITE_ORDER,
                                    FIT_FUNCTION_ORDER_SITE,
                                    FIT_SITE_FUNCTION_ORDER,
                                    FIT_SITE_ORDER_FUNCTION};

// Every array that the task has been given, kept until the task is gone, so that the room left
// behind a pointer is known.
template <class T>
class Pool {
 public:
  // The pointer stays valid as the pool grows, because the vector moves the owners and not the
  // elements. Nothing is released early, so a task may keep an array that has since been replaced.
  T* make(int64_t count) { return arrays_.emplace_back(count).get(); }

  int64_t room(const T* p) const {
    for (const Exact<T>& array : arrays_) {
      // A pointer into the middle gets what is left behind it: in an array of 12, one at offset 8
      // has room 4. Null, a foreign pointer and an empty array all come out as 0.
      if (p >= array.get() && p < array.get() + array.count) return array.get() + array.count - p;
    }
    return 0;
  }

 private:
  std::vector<Exact<T>> arrays_;
};

// The caller's view of a task: what it last read back, and the arrays it gave.
template <class T>
struct Data {
  // Copies of the task's attributes, which are out of date after an edit until read_back runs
  // again; the give_ and make_ functions size their arrays from them.
  int64_t nx, ny, xhint, yhint, order, type, ictype, bctype, coefficient_hint;
  uint32_t flags;
  // Filled by run at first and then by fit_arrays. In between an edit may change nx, so the size
  // must be compared with nx before this is indexed.
  std::vector<T> points;  // all nx of them
  Pool<T> pool;
};

template <class I, class T>
void read_back(Data<T>& d, const DFTask* task) {
  const auto query = [&](int64_t id) {
    // Stays 0 if the query writes nothing.
    I value = 0;
    zeb_df_kernel_iQueryVal(task, id, &value);
    return int64_t{value};
  };
  d.nx = query(FIT_ATTR_NX), d.ny = query(FIT_ATTR_NY), d.xhint = query(FIT_ATTR_X_HINT);
  d.yhint = query(FIT_ATTR_Y_HINT), d.order = query(FIT_ATTR_ORDER), d.type = query(FIT_ATTR_TYPE);
  d.ictype = query(FIT_ATTR_IC_TYPE), d.bctype = query(FIT_ATTR_BC_TYPE);
  d.coefficient_hint = query(FIT_ATTR_COEFFICIENT_HINT);
}

// An ascending partition of any width, or none if rounding has merged two points or run out of
// range.
template <class T>
std::vector<T> make_points(Input& in, int64_t nx, bool even) {
  // The scales themselves fit the type, but products with them need not: a start of 1e3 times
  // 2^120 is beyond the largest float. Such partitions are refused by the loop at the end.
  const int widest = by_precision<T>(120, 1000);
  const T scale = T(std::ldexp(1.0, int(in.within(-widest, widest))));
  const T unit = in.pick(4) ? T(1) : scale;
  std::vector<T> points(nx);
  // The start may take the large scale while the steps keep a unit of 1. Near 2^100 a step of 10
  // is lost in rounding, and the points merge.
  T at = T(in.real_within(-1e3, 1e3)) * (in.flag() ? unit : scale);
  const T step = T(in.real_within(1e-3, 10)) * unit;
  for (T& point : points) {
    point = at;
    at += even ? step : T(in.real_within(1e-4, 10)) * unit;
  }
  if (even) {
    // Even points are computed afresh from the first one, since repeated addition would let the
    // rounding errors pile up.
    for (int64_t i = 0; i < nx; ++i) points[i] = points[0] + T(i) * step;
  }
  for (int64_t i = 0; i < nx; ++i) {
    if (!std::isfinite(points[i]) || (i > 0 && !(points[i - 1] < points[i]))) return {};
  }
  return points;
}

// All nx points, or only the ends if the partition hint in force, or `hint`, is uniform.
template <class T>
void give_partition(Input& in, Data<T>& d, DFTask* task, int64_t hint) {
  const bool uniform = hint == FIT_UNIFORM;
  // There are three attempts: a partition of the kind wanted, then an even one, and last the
  // integers 0 to nx - 1, which cannot merge or overflow. The task therefore gets a partition
  // whatever the input holds.
  std::vector<T> points = make_points<T>(in, d.nx, uniform || hint == FIT_QUASI_UNIFORM);
  if (points.empty()) points = make_points<T>(in, d.nx, true);
  if (points.empty()) {
    for (int64_t i = 0; i < d.nx; ++i) points.push_back(T(i));
  }
  // Under the uniform hint the array has two elements and no more, so a read of a third falls
  // outside it.
  T* x = d.pool.make(uniform ? 2 : d.nx);
  if (uniform) {
    x[0] = points.front(), x[1] = points.back();
  } else {
    std::copy(points.begin(), points.end(), x);
  }
  FIT(EditPtr)(task, FIT_ATTR_X, x);
  // As the header advises, but the index may also stay behind.
  if (!uniform && in.flag()) zeb_df_kernel_iEditVal(task, FIT_ATTR_X_HINT, FIT_GENERAL);
}

// Values of the task's number of functions, in its layout.
template <class T>
void give_values(Input& in, Data<T>& d, DFTask* task) {
  if (d.ny < 1) return;
  const bool separate = d.yhint == FIT_SEPARATE_ROWS;
  // Picked once for all the functions, so that either each row ends on its first value, as a
  // periodic condition wants, or none is made to.
  const bool periodic = in.flag();
  const auto fill = [&](T* row, int64_t count, int64_t stride) {
    for (int64_t k = 0; k < count; ++k)
      row[k * stride] = T(in.flag() ? in.real_within(-1e3, 1e3) : in.real());
    if (periodic) row[(count - 1) * stride] = row[0];
  };
  // Separate rows put function 0 alone in this array; otherwise it holds all nx * ny values.
  T* y = d.pool.make(separate ? d.nx : d.nx * d.ny);
  if (d.yhint == FIT_BY_POINT) {
    // By point, the values of one function lie ny apart: with ny 3, function 1 at point 2 is
    // element 1 + 2 * 3 = 7.
    for (int64_t f = 0; f < d.ny; ++f) fill(y + f, d.nx, d.ny);
  } else {
    for (int64_t f = 0; f < (separate ? 1 : d.ny); ++f) fill(y + f * d.nx, d.nx, 1);
  }
  FIT(EditPtr)(task, FIT_ATTR_Y, y);
  // Row 0 went in with the pointer above, so the rows given by index start at 1.
  for (int64_t f = 1; separate && f < d.ny; ++f) {
    T* row = d.pool.make(d.nx);
    fill(row, d.nx, 1);
    FIT(EditIdxPtr)(task, FIT_ATTR_Y, f, row);
  }
}

// How many internal values a condition takes, as the header gives them.
int64_t condition_values(int64_t ictype, int64_t nx) {
  // Knots are tested first, so knots combined with a derivative flag still count as knots. For nx
  // 5 the results are 2 for even knots, 6 for other knots and 3 for one kind of derivative.
  if (ictype & FIT_IC_KNOTS) return ictype & FIT_IC_EVEN_KNOTS ? 2 : nx + 1;
  if (ictype == FIT_IC_FIRST_DERIVATIVES || ictype == FIT_IC_SECOND_DERIVATIVES) return nx - 2;
  return 0;
}

// Values for the condition in force, or now and then for another; knots mostly inside their cells.
template <class T>
T* make_conditions(Input& in, Data<T>& d, int64_t ictype) {
  // At least one element is made, since the count is 0 for no condition and -1 for derivatives on
  // a single point.
  const int64_t count = std::max<int64_t>(condition_values(ictype, d.nx), 1);
  T* ic = d.pool.make(count);
  // The points are known once the arrays fit the task.
  const bool known = int64_t(d.points.size()) == d.nx;
  // Cells count from 1, and cell c lies between points c - 1 and c. With points 0, 2, 4, cell 2
  // and a share of 0.5 this gives 2 + 0.5 * 2 = 3.
  const auto inside = [&](int64_t cell) {
    const T share = T(in.real_within(0.01, 0.99));
    if (!known) return T(in.real());
    return d.points[cell - 1] + share * (d.points[cell] - d.points[cell - 1]);
  };
  if ((ictype & FIT_IC_KNOTS) && (ictype & FIT_IC_EVEN_KNOTS)) {
    ic[0] = inside(1), ic[1] = inside(d.nx - 1);
  } else if (ictype & FIT_IC_KNOTS) {
    // The first and last of the nx + 1 knots sit on the ends of the partition, and the loop then
    // places knot j in cell j or, if the flag is not set, anywhere.
    ic[0] = known ? d.points[0] : T(in.real()), ic[d.nx] = known ? d.points.back() : T(in.real());
    for (int64_t j = 1; j < d.nx; ++j) ic[j] = in.flag() ? inside(j) : T(in.real());
  } else {
    for (int64_t k = 0; k < count; ++k) ic[k] = T(in.real_within(-1e3, 1e3));
  }
  return ic;
}

// A row holds order coefficients for each cell. Knots bound one cell more than the points do: for
// order 4 and nx 5 the row has 20 elements with knots and 16 without.
template <class T>
int64_t row_length(int64_t order, int64_t type, int64_t nx) {
  return order * (type == FIT_TYPE_KNOTS ? nx : nx - 1);
}

// Room for the coefficients of a spline of this order and type, in the layout of `hint`. Returns
// row 0; the other rows of separate storage are given once the task has the array.
template <class T>
T* make_coefficients(Input& in, Data<T>& d, int64_t order, int64_t type, int64_t hint) {
  const int64_t row = row_length<T>(order, type, d.nx);
  // With no functions there is still room for one row. In separate storage the array is row 0
  // alone.
  T* c = d.pool.make(hint & FIT_SEPARATE_ROWS ? row : row * std::max<int64_t>(d.ny, 1));
  // c is the start of its array, so room gives the full length, whichever layout was chosen above.
  for (int64_t k = 0; k < d.pool.room(c); ++k) c[k] = T(in.real_within(-10, 10));
  return c;
}

// Row 0 must already be with the task. The order and type passed here must be those that the task
// now has, as they set the length of each row.
template <class T>
void give_coefficient_rows(Input& in, Data<T>& d, DFTask* task, int64_t order, int64_t type) {
  for (int64_t f = 1; f < d.ny; ++f) {
    FIT(EditIdxPtr)
    (task, FIT_ATTR_COEFFICIENTS, f, make_coefficients(in, d, order, type, FIT_SEPARATE_ROWS));
  }
}

// Takes order, type and hint from d, so d has to be read back before this is called.
template <class T>
void give_coefficients(Input& in, Data<T>& d, DFTask* task) {
  if (d.ny < 1) return;
  FIT(EditPtr)
  (task, FIT_ATTR_COEFFICIENTS, make_coefficients(in, d, d.order, d.type, d.coefficient_hint));
  if (d.coefficient_hint & FIT_SEPARATE_ROWS) give_coefficient_rows(in, d, task, d.order, d.type);
}

template <class T>
void give_boundary_values(Input& in, Data<T>& d, DFTask* task) {
  T* bc = d.pool.make(2);
  bc[0] = T(in.real_within(-1e3, 1e3)), bc[1] = T(in.real_within(-1e3, 1e3));
  FIT(EditPtr)(task, FIT_ATTR_BC_VALUES, bc);
}

// The index in kConstructions of the construction that builds such a spline, or one past them all.
size_t construction_of(int64_t type, int64_t order) {
  // Linear and quadratic orders are decided without a look at the type, so a quadratic spline with
  // knots also gets construction 1.
  if (order == FIT_ORDER_LINEAR) return 0;
  if (order == FIT_ORDER_QUADRATIC) return 1;
  constexpr int64_t kCubicTypes[] = {FIT_TYPE_DEFAULT, FIT_TYPE_NATURAL, FIT_TYPE_HERMITE,
                                     FIT_TYPE_BESSEL,  FIT_TYPE_HYMAN,   FIT_TYPE_AKIMA};
  const auto found = std::find(std::begin(kCubicTypes), std::end(kCubicTypes), type);
  // The cubic types follow the two lower orders: Hermite is at place 2 in kCubicTypes and so gives
  // 4, its index in kConstructions. The 8 is the size of that table, and run then builds nothing.
  return order == FIT_ORDER_CUBIC && found != std::end(kCubicTypes)
             ? 2 + (found - std::begin(kCubicTypes))
             : 8;
}

// The whole spline in one call, mostly of a kind that some construction builds.
template <class T>
void describe(Input& in, Data<T>& d, DFTask* task) {
  Spline spline = kSplines[in.pick(std::size(kSplines))];
  // Order and type are now and then replaced independently, which can pair an order with a type
  // that no row of kSplines has.
  if (in.pick(3) == 0) spline.order = in.within(0, 8);
  if (in.pick(8) == 0) spline.type = in.within(0, 9);
  const int64_t bctype = kBoundaries[in.pick(std::size(kBoundaries))];
  T* bc = d.pool.make(2);
  bc[0] = T(in.real_within(-1e3, 1e3)), bc[1] = T(in.real_within(-1e3, 1e3));
  int64_t ictype = FIT_IC_NONE;
  // One value gives no condition, one gives the kind that suits the type, and the other two take
  // any row of kConditions.
  switch (in.pick(4)) {
    case 0: break;
    case 1:
      ictype = spline.type == FIT_TYPE_KNOTS     ? FIT_IC_KNOTS
               : spline.type == FIT_TYPE_HERMITE ? FIT_IC_FIRST_DERIVATIVES
                                                 : FIT_IC_SECOND_DERIVATIVES;
      break;
    default: ictype = kConditions[in.pick(std::size(kConditions))];
  }
  constexpr int64_t kCoefficientHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_SEPARATE_ROWS};
  const int64_t hint = kCoefficientHints[in.pick(3)];
  // Sized for the order and type as they stand after the replacements above, or left null in one
  // pick of eight.
  T* c = in.pick(8) ? make_coefficients(in, d, spline.order, spline.type, hint) : nullptr;
  const DFStatus status =
      FIT(EditPPSpline1D)(task, spline.order, spline.type, bctype, in.pick(8) ? bc : nullptr,
                          ictype, ictype ? make_conditions(in, d, ictype) : nullptr, c, hint);
  // The further rows go in only once the spline is accepted; after a refusal the task may still
  // have another order, for which these lengths would be wrong.
  if (status == FIT_OK && c && (hint & FIT_SEPARATE_ROWS)) {
    give_coefficient_rows(in, d, task, spline.order, spline.type);
  }
}

// One edit of any kind that the header allows, with arrays sized by the task as it stands, and
// values mostly of those that the header names.
template <class I, class T>
void edit(Input& in, Data<T>& d, DFTask* task) {
  // Earlier edits may have changed any attribute, and the arrays made below are sized from d.
  read_back<I>(d, task);
  switch (in.pick(6)) {
    case 0: {
      constexpr int64_t kIds[] = {
          FIT_ATTR_NX,         FIT_ATTR_X_HINT,      FIT_ATTR_NY,
          FIT_ATTR_Y_HINT,     FIT_ATTR_ORDER,       FIT_ATTR_TYPE,
          FIT_ATTR_IC_TYPE,    FIT_ATTR_BC_TYPE,     FIT_ATTR_COEFFICIENT_HINT,
          FIT_ATTR_CHECK_FLAG, FIT_ATTR_COEFFICIENTS};
      const int64_t id = kIds[in.pick(std::size(kIds))];
      // Kept for the ids that have no case below, so those also get -1 and values beyond their
      // named ones.
      int64_t value = in.within(-1, 8);
      switch (id) {
        // A larger nx leaves the arrays that the task already has too short; fit_arrays replaces
        // them before anything is computed.
        case FIT_ATTR_NX: value = in.within(1, in.flag() ? 12 : 60); break;
        case FIT_ATTR_X_HINT: value = kPartitionHints[in.pick(std::size(kPartitionHints))]; break;
        case FIT_ATTR_Y_HINT:
        case FIT_ATTR_COEFFICIENT_HINT:
          value = in.pick(8) ? kValueHints[in.pick(std::size(kValueHints))] : 64;
          break;
        case FIT_ATTR_IC_TYPE: value = kConditions[in.pick(std::size(kConditions))]; break;
        case FIT_ATTR_BC_TYPE: value = kBoundaries[in.pick(std::size(kBoundaries))]; break;
        default: break;
      }
      // A hint that asks for all the points, of which the task may hold only two ends.
      T* x = nullptr;
      FIT(QueryPtr)(task, FIT_ATTR_X, &x);
      // The points go in before the hint changes, so that the task does not hold two ends under a
      // hint that asks for nx points.
      if (id == FIT_ATTR_X_HINT && value != FIT_UNIFORM && d.pool.room(x) < d.nx) {
        give_partition(in, d, task, value);
      }
      zeb_df_kernel_iEditVal(task, id, value);
      break;
    }
    case 1: describe(in, d, task); break;
    case 2:
      switch (in.pick(4)) {
        case 0: give_partition(in, d, task, d.xhint); break;
        case 1: give_values(in, d, task); break;
        case 2: give_coefficients(in, d, task); break;
        default: give_boundary_values(in, d, task);
      }
      break;
    case 3: FIT(EditPtr)(task, FIT_ATTR_IC_VALUES, make_conditions(in, d, d.ictype)); break;
    case 4: {
      const bool values = in.flag();
      const int64_t row = values ? d.nx : row_length<T>(d.order, d.type, d.nx);
      // The index runs from -1 to ny, one step past either end of the valid rows 0 to ny - 1.
      FIT(EditIdxPtr)
      (task, values ? FIT_ATTR_Y : FIT_ATTR_COEFFICIENTS, in.within(-1, d.ny), d.pool.make(row));
      break;
    }
    // Offers a null pointer under ids on both sides of 0, whether or not they name an array.
    default: FIT(EditPtr)(task, in.within(-1, 7), nullptr);
  }
}

// Whether every row that the task points at has the room that its attributes now ask for.
template <class T>
bool rows_fit(const Data<T>& d, const DFTask* task, DFAttribute id, int64_t length) {
  // A null row or a failed query counts as fitting, as there is no array to outgrow. In a shared
  // array the room runs to the array's end, so the last row is the first to fall short.
  for (int64_t f = 0; f < d.ny; ++f) {
    T* row = nullptr;
    if (FIT(QueryIdxPtr)(task, id, f, &row) != FIT_OK || !row) continue;
    if (d.pool.room(row) < length) return false;
  }
  return true;
}

// What a careful caller does after its edits: it gives again each array that the header now sizes
// larger than the one the task has, and reads the partition back.
template <class I, class T>
void fit_arrays(Input& in, Data<T>& d, DFTask* task) {
  // The attributes come first, because every length compared below depends on them.
  read_back<I>(d, task);
  const bool uniform = d.xhint == FIT_UNIFORM;
  T* x = nullptr;
  FIT(QueryPtr)(task, FIT_ATTR_X, &x);
  if (d.pool.room(x) < (uniform ? 2 : d.nx)) {
    give_partition(in, d, task, d.xhint);
    // The old pointer no longer names the partition in force, so it is asked for again before the
    // points are read through it.
    FIT(QueryPtr)(task, FIT_ATTR_X, &x);
  }
  d.points.resize(d.nx);
  for (int64_t i = 0; i < d.nx; ++i) {
    // Two ends are spread over nx points: with ends 0 and 8 and nx 5, point 1 is 0 + 8 * (1 / 4) =
    // 2.
    d.points[i] = uniform ? x[0] + (x[1] - x[0]) * (T(i) / T(d.nx - 1)) : x[i];
  }
  // The last point is copied, not computed, so that rounding cannot move it off the end and
  // true_cell can compare with it exactly. For nx 1 it also replaces the result of 0 / 0.
  d.points.back() = uniform ? x[1] : x[d.nx - 1];

  T* y = nullptr;
  FIT(QueryPtr)(task, FIT_ATTR_Y, &y);
  const bool by_point = d.yhint == FIT_BY_POINT;
  // By point the functions are interleaved, so the whole block of nx * ny is measured from its
  // start; in the other layouts each row is measured by itself. A null y is left null.
  if (by_point ? y && d.pool.room(y) < d.nx * d.ny : !rows_fit(d, task, FIT_ATTR_Y, d.nx)) {
    give_values(in, d, task);
  }
  T* ic = nullptr;
  FIT(QueryPtr)(task, FIT_ATTR_IC_VALUES, &ic);
  // A task without condition values keeps none; only an array that is too short for the type is
  // replaced.
  if (ic && d.pool.room(ic) < condition_values(d.ictype, d.nx)) {
    FIT(EditPtr)(task, FIT_ATTR_IC_VALUES, make_conditions(in, d, d.ictype));
  }
  if (!rows_fit(d, task, FIT_ATTR_COEFFICIENTS, row_length<T>(d.order, d.type, d.nx))) {
    give_coefficients(in, d, task);
  }
}

// The cell of a site, as the header defines it.
template <class T>
int64_t true_cell(const Data<T>& d, T site) {
  // The right end belongs to the last cell, where the search below would return nx.
  if (site == d.points.back()) return d.nx - 1;
  // The result is the number of points not above the site. For points 0, 1, 2 the site -1 gives 0,
  // 0 gives 1, 1.5 gives 2 and 3 gives 3. A NaN gives nx, since no point compares above it.
  return std::upper_bound(d.points.begin(), d.points.end(), site, [](T a, T b) { return a < b; }) -
         d.points.begin();
}

// Sites or limits of any kind, in the number that the hint asks for.
template <class T>
Exact<T> make_sites(Input& in, const Data<T>& d, int64_t count, int64_t hint) {
  // Under the uniform hint the caller passes two ends whatever the count, so code that indexes by
  // site must not use this array beyond them.
  Exact<T> sites(hint == FIT_UNIFORM ? 2 : count);
  const T low = d.points.front(), high = d.points.back(), span = high - low;
  for (int64_t k = 0; k < sites.count; ++k) {
    // The picks are any real number, a point of the partition exactly, or a place up to a fifth of
    // the span outside it: for a partition from 0 to 10, from -2 to 12.
    switch (in.pick(4)) {
      case 0: sites[k] = T(in.real()); break;
      case 1: sites[k] = d.points[in.pick(d.nx)]; break;
      default: sites[k] = low + span * T(in.real_within(-0.2, 1.2));
    }
  }
  if (hint == FIT_SORTED)
    std::sort(sites.get(), sites.get() + sites.count, [](T a, T b) { return a < b; });
  if (hint == FIT_UNIFORM && !(sites[0] <= sites[1])) std::swap(sites[0], sites[1]);
  return sites;
}

template <class T>
Exact<T> make_data_hint(Input& in, const Data<T>& d) {
  // Two of the five elements are set and the others stay 0.
  Exact<T> hint(5);
  hint[FIT_DATA_HAS_PEAK] = T(in.pick(3) > 0);
  // Mostly a cell from 0 to nx, otherwise any real number, which need not name a cell at all.
  hint[FIT_DATA_PEAK_CELL] = T(in.pick(3) ? in.within(0, d.nx) : in.real());
  return hint;
}

// The caller's search, which knows the cells or guesses any of 0 to nx.
template <class T>
struct UserSearch {
  const Data<T>* data;
  // Bits: 1 gives the true cells and not guesses, 2 sets the flag of each known cell, and 4
  // returns FIT_CELLS_FINAL. Any of 0 to 7 may occur.
  int mode;
};

template <class T>
DFStatus user_search(int64_t* n, const T* site, int64_t* cell, int32_t* flag, void* params, void*) {
  const auto& search = *static_cast<const UserSearch<T>*>(params);
  const Data<T>& d = *search.data;
  for (int64_t k = 0; k < *n; ++k) {
    const bool knows = search.mode & 1;
    // A guess is repeatable and stays within 0..nx: for nx 4 and mode 2 the first three sites get
    // cells 2, 4 and 1.
    cell[k] = knows ? true_cell(d, site[k]) : (k * 7 + search.mode) % (d.nx + 1);
    flag[k] = knows && (search.mode & 2);
  }
  // Does not depend on bit 1, so modes 4 and 6 declare guessed cells final.
  return search.mode & 4 ? FIT_CELLS_FINAL : 0;
}

template <class T>
DFStatus zero_interpolation(int64_t* n, int64_t*, const T*, T* r, void* params, void*) {
  // params must point at the number of results per site, as interpolate passes it; any larger
  // number would write past the end of r.
  const int64_t per_site = *static_cast<const int64_t*>(params);
  std::fill(r, r + *n * per_site, T(0));
  return FIT_OK;
}

template <class T>
DFStatus zero_integral(int64_t*, int64_t*, T*, int64_t*, T*, T* r, void* params, void*) {
  // Writes one zero per function, with the number of functions taken from params.
  std::fill(r, r + *static_cast<const int64_t*>(params), T(0));
  return FIT_OK;
}

template <class I, class T>
void search(Input& in, const Data<T>& d, const DFTask* task, UserSearch<T>* user) {
  const int64_t count = in.within(0, 300), hint = kSiteHints[in.pick(std::size(kSiteHints))];
  const Exact<T> sites = make_sites(in, d, count, hint);
  const Exact<T> datahint = make_data_hint(in, d);
  // The cells have the task's integer width, not a fixed one.
  Exact<I> cells(count);
  const DFStatus status =
      FIT(DFSearch1D)(task, 0, count, sites.get(), hint, in.flag() ? datahint.get() : nullptr,
                      cells.get(), user ? user_search<T> : nullptr, user, serial_threads());
  show("search of %lld sites: %d\n", (long long)count, status);
  // A negative status is an error, after which the cells need not have been written; other values
  // go on to the check.
  if (status < 0) return;
  for (int64_t k = 0; k < count; ++k) {
    expect(cells[k] >= 0 && cells[k] <= d.nx, "a cell lies in 0..nx");
  }
}

// A named search, with what each method reads as the header describes it.
template <class T>
struct NamedCall {
  int64_t nx, nsite, nbins = 0;
  const T *x, *site, *datahint;
  // One element, which a method may read as the type that its row of the table names.
  int64_t* state;
  T scale;
  // Untyped, because the methods differ in the type of cell they write; the macro casts it to the
  // type of the entry.
  void* cell;
  int64_t flags;
  DFStatus (*cb)(int64_t*, const T*, int64_t*, int32_t*, void*, void*);
  void* params;
  int32_t* flag;
};

template <class T>
struct NamedSearch {
  const char* method;
  // The lambdas in the table capture nothing, so each converts to this plain pointer and the table
  // can be constexpr.
  DFStatus (*call)(const NamedCall<T>& c);
};

// Makes one row of the table: the method's name as text, and a lambda that puts the fields of
// NamedCall into the argument order of the entry.
#define ZEB_FUZZ_NAMED_SEARCH(name, T, Callback, State, Cell, method)                     \
  {#method, [](const NamedCall<T>& c) {                                                   \
     return name(c.nx, c.x, c.nsite, c.site, reinterpret_cast<State*>(c.state), c.scale,  \
                 c.datahint, c.nbins, nullptr, static_cast<Cell*>(c.cell), c.flags, c.cb, \
                 c.params, nullptr, c.flag);                                              \
   }},

// The general table holds the double entries, so T may be double or, through the specialisation
// below, float.
template <class T>
constexpr NamedSearch<T> kNamedSearches[] = {ZEB_FIT_SEARCHES(ZEB_FUZZ_NAMED_SEARCH, d, double)};
template <>
constexpr NamedSearch<float> kNamedSearches<float>[] = {
    ZEB_FIT_SEARCHES(ZEB_FUZZ_NAMED_SEARCH, s, float)};

template <class T>
void search_by_name(Input& in, const Data<T>& d, UserSearch<T>* user) {
  const auto& named = kNamedSearches<T>[in.pick(std::size(kNamedSearches<T>))];
  const std::string_view method = named.method;
  // These two methods get the two ends in place of the nx points.
  const bool uniform = method == "Uniform" || method == "UniUserDef";
  const int64_t count = in.within(0, 300);
  const Exact<T> sites = make_sites(in, d, count, method == "Sorted" ? FIT_SORTED : FIT_NO_HINT);
  const Exact<T> datahint = make_data_hint(in, d);
  Exact<T> ends(2);
  ends[0] = d.points.front(), ends[1] = d.points.back();
  // The cells are 64 bits wide, which leaves room for count of them in either integer width.
  Exact<int64_t> cells(count), state(1);
  Exact<int32_t> flags(count);
  state[0] = in.within(0, d.nx);
  const T span = d.points.back() - d.points.front();
  // For the method named Peak this is a cell from 0 to nx. For the others it is cells per unit of
  // length: nx 5 over a span of 8 gives 4 / 8 = 0.5.
  const T scale = method == "Peak" ? T(in.within(0, d.nx)) : T(d.nx - 1) / span;
  const NamedCall<T> call = {d.nx,
                             count,
                             0,
                             uniform ? ends.get() : d.points.data(),
                             sites.get(),
                             datahint.get(),
                             state.get(),
                             scale,
                             cells.get(),
                             in.flag() ? FIT_NARROW_CELLS : 0,
                             user_search<T>,
                             user,
                             flags.get()};
  named.call(call);
}

template <class I, class T>
void interpolate(Input& in, const Data<T>& d, const DFTask* task, UserSearch<T>* user) {
  const int64_t count = in.within(0, 300), hint = kSiteHints[in.pick(std::size(kSiteHints))];
  const Exact<T> sites = make_sites(in, d, count, hint);
  const int64_t ndorder = in.within(0, 8);
  Exact<I> dorder(ndorder);
  int64_t asked = 0;
  // The assignment happens first and its value is added, so asked counts the orders that are set:
  // 1, 0, 1 gives 2.
  for (int64_t k = 0; k < ndorder; ++k) asked += dorder[k] = in.flag();
  // At least one result per site and function, even if no order is set. With ny 2 and two orders
  // set it is 4, and three sites need 12 elements in r.
  const int64_t per_site = d.ny * std::max<int64_t>(asked, 1);
  Exact<T> r(count * per_site);
  const bool cells_given = in.pick(4) == 0;
  Exact<I> cells(count);
  for (int64_t k = 0; k < count; ++k) {
    // Under the uniform hint sites has two elements, so the first of them stands in for every k.
    cells[k] =
        in.flag() ? true_cell(d, hint == FIT_UNIFORM ? sites[0] : sites[k]) : in.within(0, d.nx);
  }
  const int64_t type =
      cells_given ? FIT_CELLS_GIVEN : FIT_VALUES | (in.flag() ? FIT_RETURN_CELLS : 0);
  const Exact<T> datahint = make_data_hint(in, d);
  const uint8_t callbacks = in.take<uint8_t>();
  // Bits 1, 2 and 4 of one input byte switch the three callbacks on independently, and a clear bit
  // passes null.
  const auto callback = [&](int bit) { return callbacks & bit ? zero_interpolation<T> : nullptr; };
  // Handed to all three callbacks as their params, so that zero_interpolation fills what one site
  // takes in r.
  int64_t room = per_site;
  const DFStatus status = FIT(DFInterpolate1D)(
      task, type, 0, count, sites.get(), hint, ndorder, dorder.get(),
      in.flag() ? datahint.get() : nullptr, r.get(), kResultHints[in.pick(std::size(kResultHints))],
      cells.get(), callback(1), &room, callback(2), &room, callback(4), &room,
      user ? user_search<T> : nullptr, user, serial_threads());
  show("interpolation of %lld sites: %d\n", (long long)count, status);
}

// What the header promises of the integrals of pairs that it lets the caller see: equal limits
// give 0, and the reversed pairs the negatives to the bit. A caller's search that guesses may give
// a reversed pair other cells, as may the other side's search give a NaN, which then can fall to
// another callback; evenly spaced limits are the module's own.
template <class T>
void expect_integrals(const Exact<T>& left, const Exact<T>& right, const Exact<T>& forward,
                      const Exact<T>& backward, int64_t ny, bool by_function, bool reversed) {
  const int64_t count = left.count;
  for (int64_t p = 0; p < count; ++p) {
    for (int64_t f = 0; f < ny; ++f) {
      // By function the pairs of one function are adjacent, otherwise the functions of one pair.
      // With 3 pairs and ny 2, pair 1 of function 1 is element 4 or 3.
      const int64_t k = by_function ? f * count + p : p * ny + f;
      show("pair %lld, function %lld: %a to %a gives %a, back %a\n", (long long)p, (long long)f,
           double(left[p]), double(right[p]), double(forward[k]), double(backward[k]));
      if (left[p] == right[p]) {
        expect(forward[k] == 0 && (!reversed || backward[k] == 0), "equal limits give 0");
        continue;
      }
      if (std::isnan(left[p]) || std::isnan(right[p])) continue;
      const T negated = -forward[k];
      // The sign of a zero difference of antiderivatives is that of neither limit.
      const bool same = std::memcmp(&negated, &backward[k], sizeof(T)) == 0 ||
                        (negated == 0 && backward[k] == 0) ||
                        (std::isnan(forward[k]) && std::isnan(backward[k]));
      // When reversed is false, backward does not hold the results of a completed call and must
      // not be compared.
      if (reversed) expect(same, "a reversed pair gives the negative to the bit");
    }
  }
}

template <class I, class T>
void integrate(Input& in, const Data<T>& d, const DFTask* task, UserSearch<T>* user) {
  const int64_t count = in.within(0, 100);
  const int64_t lhint = kSiteHints[in.pick(3)], rhint = kSiteHints[in.pick(3)];
  const Exact<T> left = make_sites(in, d, count, lhint), right = make_sites(in, d, count, rhint);
  const Exact<T> ldatahint = make_data_hint(in, d), rdatahint = make_data_hint(in, d);
  const T* ldata = in.flag() ? ldatahint.get() : nullptr;
  const T* rdata = in.flag() ? rdatahint.get() : nullptr;
  const uint8_t callbacks = in.take<uint8_t>();
  const auto callback = [&](int bit) { return callbacks & bit ? zero_integral<T> : nullptr; };
  int64_t room = d.ny;
  constexpr int64_t kHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_BY_POINT, FIT_SEPARATE_ROWS};
  const int64_t hint = kHints[in.pick(4)];
  // The forward and backward integrals share all but the limits through this lambda, so a
  // difference between them can come only from the swap.
  const auto run = [&](const Exact<T>& from, int64_t from_hint, const T* from_data,
                       const Exact<T>& to, int64_t to_hint, const T* to_data, Exact<T>& r) {
    return FIT(DFIntegrate1D)(task, 0, count, from.get(), from_hint, to.get(), to_hint, from_data,
                              to_data, r.get(), hint, callback(1), &room, callback(2), &room,
                              callback(4), &room, user ? user_search<T> : nullptr, user,
                              serial_threads());
  };
  Exact<T> forward(count * d.ny), backward(count * d.ny);
  const DFStatus status = run(left, lhint, ldata, right, rhint, rdata, forward);
  show("integration of %lld pairs, hints %lld and %lld, callbacks %d, search %d: %d\n",
       (long long)count, (long long)lhint, (long long)rhint, callbacks & 7, user ? user->mode : -1,
       status);
  // Under the uniform hint a side holds two ends and not count limits, so expect_integrals could
  // not index it by pair.
  if (status < 0 || lhint == FIT_UNIFORM || rhint == FIT_UNIFORM) return;
  const bool reversible = !user || (user->mode & 1);
  // The second integration runs only if the cells do not come from a guess, and an error in it
  // turns the comparison off.
  const bool reversed = reversible && run(right, rhint, rdata, left, lhint, ldata, backward) >= 0;
  expect_integrals(left, right, forward, backward, d.ny,
                   hint == FIT_BY_FUNCTION || hint == FIT_SEPARATE_ROWS, reversed);
}

template <class I, class T>
void run(Input& in) {
  Data<T> d;
  // The flag must agree with I, because every later query and cell array relies on that width.
  d.flags = sizeof(I) == 8 ? FIT_INT64 : FIT_INT32;
  d.nx = in.within(2, in.flag() ? 12 : 60);
  d.xhint = kPartitionHints[in.pick(std::size(kPartitionHints))];
  const bool uniform = d.xhint == FIT_UNIFORM;
  d.points = make_points<T>(in, d.nx, uniform || d.xhint == FIT_QUASI_UNIFORM);
  // There is no fallback here, unlike in give_partition: a partition that came out empty ends the
  // input.
  if (d.points.empty()) return;
  T* x = d.pool.make(uniform ? 2 : d.nx);
  if (uniform) {
    x[0] = d.points.front(), x[1] = d.points.back();
  } else {
    std::copy(d.points.begin(), d.points.end(), x);
  }
  d.ny = in.within(0, 4);
  d.yhint = kValueHints[in.pick(std::size(kValueHints))];
  // Without functions there are no values.
  T* y = d.ny ? d.pool.make(d.yhint == FIT_SEPARATE_ROWS ? d.nx : d.nx * d.ny) : nullptr;
  DFTask* task = nullptr;
  const DFStatus made = FIT(NewTask1D)(&task, d.nx, x, d.xhint, d.ny, y, d.yhint, d.flags);
  if (made == FIT_OK) {
    // Replaces the zeros with which the task was created, and needs d.ny and d.yhint, which are
    // set above and not yet read back.
    give_values(in, d, task);
    describe(in, d, task);
    // Edits of any attribute between the values and the construction.
    for (int64_t edits = in.within(0, 6); edits > 0; --edits) edit<I>(in, d, task);
    // Edits may have made the arrays too short for the attributes, and the construction reads and
    // writes their full length.
    fit_arrays<I>(in, d, task);
    // Mostly the construction for the spline described, else any, whatever the task's order.
    const size_t construction = in.flag() ? construction_of(d.type, d.order) : in.pick(9);
    // Both ways of picking can give 8, which stands for no construction; the task is then used as
    // the edits left it.
    if (construction < std::size(kConstructions)) {
      const DFStatus built = by_precision<T>(kFloatConstructions, kConstructions)[construction](
          task, 0, nullptr, serial_threads());
      show("construction %zu of order %lld, type %lld, ends %lld, ic %lld, nx %lld, ny %lld: %d\n",
           construction, (long long)d.order, (long long)d.type, (long long)d.bctype,
           (long long)d.ictype, (long long)d.nx, (long long)d.ny, built);
    }
    // In one pick of four the task is edited after the construction, so what follows can meet
    // coefficients that no longer match its attributes.
    for (int64_t edits = in.pick(4) ? 0 : in.within(1, 3); edits > 0; --edits) {
      edit<I>(in, d, task);
    }
    // Refreshes d.points as well, which the sites and true_cell below depend on.
    fit_arrays<I>(in, d, task);
    // Holds the address of d, so the caller's search sees the points that were just read back.
    UserSearch<T> user = {&d, int(in.pick(8))};
    for (int calls = in.within(1, 3); calls > 0; --calls) {
      UserSearch<T>* by_user = in.pick(4) == 0 ? &user : nullptr;
      switch (in.pick(4)) {
        case 0: search<I>(in, d, task, by_user); break;
        // This one gets the caller's search each time, since the method picked by name may need
        // it.
        case 3: search_by_name(in, d, &user); break;
        case 1: interpolate<I>(in, d, task, by_user); break;
        default: integrate<I>(in, d, task, by_user);
      }
    }
  }
  // The task is tested rather than the status, so that one is deleted whenever it exists. The
  // arrays belong to d and are released after it.
  if (task) expect(zeb_df_kernel_DeleteTask(&task) == FIT_OK && !task, "a task is deleted");
}

}  // namespace

int fitting(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Two bits' worth of input choose the integer width and the precision, which stay fixed for the
  // whole task.
  switch (in.pick(4)) {
    case 0: run<int32_t, double>(in); break;
    case 1: run<int64_t, double>(in); break;
    case 2: run<int32_t, float>(in); break;
    default: run<int64_t, float>(in);
  }
  return 0;
}

}  // namespace zeb::fuzz
