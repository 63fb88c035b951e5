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
  std::unique_ptr<T[]> data;
  int64_t count = 0;

  explicit Exact(int64_t n = 0) : data(new T[n]()), count(n) {}
  T* get() const { return data.get(); }
  T& operator[](int64_t k) const { return data[k]; }
};

// The entry of a precision's name.
template <class T>
constexpr auto by_precision(auto for_float, auto for_double) {
  if constexpr (std::is_same_v<T, float>) {
    return for_float;
  } else {
    return for_double;
  }
}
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
constexpr Construction kConstructions[] = ZEB_FUZZ_CONSTRUCTIONS(d);
constexpr Construction kFloatConstructions[] = ZEB_FUZZ_CONSTRUCTIONS(s);

// For each construction, its order and type; the quadratic one also comes with knots.
struct Spline {
  int64_t order, type;
};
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
constexpr int64_t kValueHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_BY_POINT, FIT_SEPARATE_ROWS};
constexpr int64_t kPartitionHints[] = {FIT_NO_HINT, FIT_GENERAL, FIT_QUASI_UNIFORM, FIT_UNIFORM};
constexpr int64_t kSiteHints[] = {FIT_NO_HINT, FIT_SORTED, FIT_UNIFORM};
constexpr int64_t kResultHints[] = {FIT_NO_HINT,
                                    FIT_SEPARATE_ROWS,
                                    FIT_FUNCTION_SITE_ORDER,
                                    FIT_FUNCTION_ORDER_SITE,
                                    FIT_SITE_FUNCTION_ORDER,
                                    FIT_SITE_ORDER_FUNCTION};

template <class T>
struct Data {
  int64_t nx, ny, xhint, yhint;
  uint32_t flags;
  std::vector<T> points;  // all nx of them
  Exact<T> x, y;
  std::vector<Exact<T>> rows;  // the values of functions 1, 2, ... under FIT_SEPARATE_ROWS
  Exact<T> bc, ic, coefficients;
  std::vector<Exact<T>> coefficient_rows;
  Spline spline;
  int64_t bctype, ictype, coefficient_hint;
};

// An ascending partition of small steps, or none if rounding has merged two points.
template <class T>
bool make_partition(Input& in, Data<T>& d) {
  d.nx = in.within(2, in.flag() ? 12 : 60);
  d.xhint = kPartitionHints[in.pick(std::size(kPartitionHints))];
  d.points.resize(d.nx);
  T at = T(in.real_within(-1e3, 1e3));
  const bool even = d.xhint == FIT_UNIFORM || d.xhint == FIT_QUASI_UNIFORM || in.flag();
  const T step = T(in.real_within(1e-3, 10));
  for (T& point : d.points) {
    point = at;
    at += even ? step : T(in.real_within(1e-4, 10));
  }
  if (d.xhint == FIT_UNIFORM) {
    for (int64_t i = 0; i < d.nx; ++i) d.points[i] = d.points[0] + T(i) * step;
  }
  for (int64_t i = 1; i < d.nx; ++i) {
    if (!(d.points[i - 1] < d.points[i])) return false;
  }
  d.x = Exact<T>(d.xhint == FIT_UNIFORM ? 2 : d.nx);
  if (d.xhint == FIT_UNIFORM) {
    d.x[0] = d.points[0], d.x[1] = d.points[d.nx - 1];
  } else {
    std::copy(d.points.begin(), d.points.end(), d.x.get());
  }
  return true;
}

template <class T>
void make_values(Input& in, Data<T>& d) {
  d.ny = in.within(1, 4);
  d.yhint = kValueHints[in.pick(std::size(kValueHints))];
  const bool separate = d.yhint == FIT_SEPARATE_ROWS;
  d.y = Exact<T>(separate ? d.nx : d.nx * d.ny);
  const bool periodic = in.flag();
  const auto fill = [&](T* row, int64_t count, int64_t stride) {
    for (int64_t k = 0; k < count; ++k)
      row[k * stride] = T(in.flag() ? in.real_within(-1e3, 1e3) : in.real());
    if (periodic) row[(count - 1) * stride] = row[0];
  };
  if (d.yhint == FIT_BY_POINT) {
    for (int64_t f = 0; f < d.ny; ++f) fill(d.y.get() + f, d.nx, d.ny);
  } else {
    fill(d.y.get(), d.nx, 1);
    for (int64_t f = 1; f < d.ny; ++f) {
      if (separate) {
        d.rows.emplace_back(d.nx);
        fill(d.rows.back().get(), d.nx, 1);
      } else {
        fill(d.y.get() + f * d.nx, d.nx, 1);
      }
    }
  }
}

// Internal conditions of the kind that the spline reads, or now and then of another, each with
// the number of values that the header gives for it.
template <class T>
void make_conditions(Input& in, Data<T>& d) {
  const bool knots = d.spline.type == FIT_TYPE_KNOTS;
  switch (in.pick(4)) {
    case 0: d.ictype = FIT_IC_NONE; break;
    case 1:
      d.ictype = knots                               ? FIT_IC_KNOTS
                 : d.spline.type == FIT_TYPE_HERMITE ? FIT_IC_FIRST_DERIVATIVES
                                                     : FIT_IC_SECOND_DERIVATIVES;
      break;
    case 2: d.ictype = knots ? FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS : FIT_IC_FIRST_DERIVATIVES; break;
    default: {
      constexpr int64_t kAny[] = {FIT_IC_FIRST_DERIVATIVES, FIT_IC_SECOND_DERIVATIVES, FIT_IC_KNOTS,
                                  FIT_IC_KNOTS | FIT_IC_EVEN_KNOTS};
      d.ictype = kAny[in.pick(4)];
    }
  }
  if (d.ictype == FIT_IC_NONE) return;
  if (d.ictype & FIT_IC_KNOTS) {
    const bool even = d.ictype & FIT_IC_EVEN_KNOTS;
    d.ic = Exact<T>(even ? 2 : d.nx + 1);
    const auto inside = [&](int64_t cell) {
      const T share = T(in.real_within(0.01, 0.99));
      return d.points[cell - 1] + share * (d.points[cell] - d.points[cell - 1]);
    };
    if (even) {
      d.ic[0] = inside(1), d.ic[1] = inside(d.nx - 1);
    } else {
      d.ic[0] = d.points[0], d.ic[d.nx] = d.points[d.nx - 1];
      for (int64_t j = 1; j < d.nx; ++j) d.ic[j] = in.flag() ? inside(j) : T(in.real());
    }
    return;
  }
  d.ic = Exact<T>(std::max<int64_t>(d.nx - 2, 1));
  for (int64_t k = 0; k < d.ic.count; ++k) d.ic[k] = T(in.real_within(-1e3, 1e3));
}

// The index in kConstructions of the construction that builds such a spline, or one past them all.
size_t construction_of(int64_t type, int64_t order) {
  if (order == FIT_ORDER_LINEAR) return 0;
  if (order == FIT_ORDER_QUADRATIC) return 1;
  constexpr int64_t kCubicTypes[] = {FIT_TYPE_DEFAULT, FIT_TYPE_NATURAL, FIT_TYPE_HERMITE,
                                     FIT_TYPE_BESSEL,  FIT_TYPE_HYMAN,   FIT_TYPE_AKIMA};
  const auto found = std::find(std::begin(kCubicTypes), std::end(kCubicTypes), type);
  return order == FIT_ORDER_CUBIC && found != std::end(kCubicTypes)
             ? 2 + (found - std::begin(kCubicTypes))
             : 8;
}

template <class T>
bool describe(Input& in, Data<T>& d, DFTask* task) {
  d.spline = kSplines[in.pick(std::size(kSplines))];
  if (in.pick(4) == 0) d.spline.order = in.within(0, 6);
  if (in.pick(8) == 0) d.spline.type = in.within(0, 9);
  d.bctype = kBoundaries[in.pick(std::size(kBoundaries))];
  d.bc = Exact<T>(2);
  d.bc[0] = T(in.real_within(-1e3, 1e3)), d.bc[1] = T(in.real_within(-1e3, 1e3));
  make_conditions(in, d);
  constexpr int64_t kCoefficientHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_SEPARATE_ROWS};
  d.coefficient_hint = kCoefficientHints[in.pick(3)];
  const int64_t pieces = d.spline.type == FIT_TYPE_KNOTS ? d.nx : d.nx - 1;
  const int64_t row = d.spline.order * pieces;
  const bool separate = d.coefficient_hint & FIT_SEPARATE_ROWS;
  d.coefficients = Exact<T>(separate ? row : row * d.ny);
  for (int64_t k = 0; k < d.coefficients.count; ++k) d.coefficients[k] = T(in.real_within(-10, 10));
  const DFStatus status = FIT(EditPPSpline1D)(
      task, d.spline.order, d.spline.type, d.bctype, in.pick(8) ? d.bc.get() : nullptr, d.ictype,
      d.ictype ? d.ic.get() : nullptr, d.coefficients.get(), d.coefficient_hint);
  if (status != FIT_OK) return false;
  if (separate) {
    for (int64_t f = 1; f < d.ny; ++f) {
      d.coefficient_rows.emplace_back(row);
      FIT(EditIdxPtr)(task, FIT_ATTR_COEFFICIENTS, f, d.coefficient_rows.back().get());
    }
  }
  return true;
}

// The cell of a site, as the header defines it.
template <class T>
int64_t true_cell(const Data<T>& d, T site) {
  if (site == d.points.back()) return d.nx - 1;
  return std::upper_bound(d.points.begin(), d.points.end(), site) - d.points.begin();
}

// Sites or limits of any kind, in the number that the hint asks for.
template <class T>
Exact<T> make_sites(Input& in, const Data<T>& d, int64_t count, int64_t hint) {
  Exact<T> sites(hint == FIT_UNIFORM ? 2 : count);
  const T low = d.points.front(), high = d.points.back(), span = high - low;
  for (int64_t k = 0; k < sites.count; ++k) {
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
  Exact<T> hint(5);
  hint[FIT_DATA_HAS_PEAK] = T(in.pick(3) > 0);
  hint[FIT_DATA_PEAK_CELL] = T(in.pick(3) ? in.within(0, d.nx) : in.real());
  return hint;
}

// The caller's search, which knows the cells or guesses any of 0 to nx.
template <class T>
struct UserSearch {
  const Data<T>* data;
  int mode;
};

template <class T>
DFStatus user_search(int64_t* n, const T* site, int64_t* cell, int32_t* flag, void* params, void*) {
  const auto& search = *static_cast<const UserSearch<T>*>(params);
  const Data<T>& d = *search.data;
  for (int64_t k = 0; k < *n; ++k) {
    const bool knows = search.mode & 1;
    cell[k] = knows ? true_cell(d, site[k]) : (k * 7 + search.mode) % (d.nx + 1);
    flag[k] = knows && (search.mode & 2);
  }
  return search.mode & 4 ? FIT_CELLS_FINAL : 0;
}

template <class T>
DFStatus zero_interpolation(int64_t* n, int64_t*, const T*, T* r, void* params, void*) {
  const int64_t per_site = *static_cast<const int64_t*>(params);
  std::fill(r, r + *n * per_site, T(0));
  return FIT_OK;
}

template <class T>
DFStatus zero_integral(int64_t*, int64_t*, T*, int64_t*, T*, T* r, void* params, void*) {
  std::fill(r, r + *static_cast<const int64_t*>(params), T(0));
  return FIT_OK;
}

template <class I, class T>
void search(Input& in, const Data<T>& d, const DFTask* task, UserSearch<T>* user) {
  const int64_t count = in.within(0, 300), hint = kSiteHints[in.pick(std::size(kSiteHints))];
  const Exact<T> sites = make_sites(in, d, count, hint);
  const Exact<T> datahint = make_data_hint(in, d);
  Exact<I> cells(count);
  const DFStatus status =
      FIT(DFSearch1D)(task, 0, count, sites.get(), hint, in.flag() ? datahint.get() : nullptr,
                      cells.get(), user ? user_search<T> : nullptr, user, serial_threads());
  show("search of %lld sites: %d\n", (long long)count, status);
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
  int64_t* state;
  T scale;
  void* cell;
  int64_t flags;
  DFStatus (*cb)(int64_t*, const T*, int64_t*, int32_t*, void*, void*);
  void* params;
  int32_t* flag;
};

template <class T>
struct NamedSearch {
  const char* method;
  DFStatus (*call)(const NamedCall<T>& c);
};

#define ZEB_FUZZ_NAMED_SEARCH(name, T, Callback, State, Cell, method)                     \
  {#method, [](const NamedCall<T>& c) {                                                   \
     return name(c.nx, c.x, c.nsite, c.site, reinterpret_cast<State*>(c.state), c.scale,  \
                 c.datahint, c.nbins, nullptr, static_cast<Cell*>(c.cell), c.flags, c.cb, \
                 c.params, nullptr, c.flag);                                              \
   }},

template <class T>
constexpr NamedSearch<T> kNamedSearches[] = {ZEB_FIT_SEARCHES(ZEB_FUZZ_NAMED_SEARCH, d, double)};
template <>
constexpr NamedSearch<float> kNamedSearches<float>[] = {
    ZEB_FIT_SEARCHES(ZEB_FUZZ_NAMED_SEARCH, s, float)};

template <class T>
void search_by_name(Input& in, const Data<T>& d, UserSearch<T>* user) {
  const auto& named = kNamedSearches<T>[in.pick(std::size(kNamedSearches<T>))];
  const std::string_view method = named.method;
  const bool uniform = method == "Uniform" || method == "UniUserDef";
  const int64_t count = in.within(0, 300);
  const Exact<T> sites = make_sites(in, d, count, method == "Sorted" ? FIT_SORTED : FIT_NO_HINT);
  const Exact<T> datahint = make_data_hint(in, d);
  Exact<T> ends(2);
  ends[0] = d.points.front(), ends[1] = d.points.back();
  Exact<int64_t> cells(count), state(1);
  Exact<int32_t> flags(count);
  state[0] = in.within(0, d.nx);
  const T span = d.points.back() - d.points.front();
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
  for (int64_t k = 0; k < ndorder; ++k) asked += dorder[k] = in.flag();
  const int64_t per_site = d.ny * std::max<int64_t>(asked, 1);
  Exact<T> r(count * per_site);
  const bool cells_given = in.pick(4) == 0;
  Exact<I> cells(count);
  for (int64_t k = 0; k < count; ++k) {
    cells[k] =
        in.flag() ? true_cell(d, hint == FIT_UNIFORM ? sites[0] : sites[k]) : in.within(0, d.nx);
  }
  const int64_t type =
      cells_given ? FIT_CELLS_GIVEN : FIT_VALUES | (in.flag() ? FIT_RETURN_CELLS : 0);
  const Exact<T> datahint = make_data_hint(in, d);
  const uint8_t callbacks = in.take<uint8_t>();
  const auto callback = [&](int bit) { return callbacks & bit ? zero_interpolation<T> : nullptr; };
  int64_t room = per_site;
  const DFStatus status = FIT(DFInterpolate1D)(
      task, type, 0, count, sites.get(), hint, ndorder, dorder.get(),
      in.flag() ? datahint.get() : nullptr, r.get(), kResultHints[in.pick(std::size(kResultHints))],
      cells.get(), callback(1), &room, callback(2), &room, callback(4), &room,
      user ? user_search<T> : nullptr, user, serial_threads());
  show("interpolation of %lld sites: %d\n", (long long)count, status);
}

template <class I, class T>
void integrate(Input& in, const Data<T>& d, const DFTask* task, UserSearch<T>* user) {
  const int64_t count = in.within(0, 100);
  const int64_t lhint = kSiteHints[in.pick(3)], rhint = kSiteHints[in.pick(3)];
  const Exact<T> left = make_sites(in, d, count, lhint), right = make_sites(in, d, count, rhint);
  const Exact<T> ldatahint = make_data_hint(in, d), rdatahint = make_data_hint(in, d);
  Exact<T> r(count * d.ny);
  const uint8_t callbacks = in.take<uint8_t>();
  const auto callback = [&](int bit) { return callbacks & bit ? zero_integral<T> : nullptr; };
  int64_t room = d.ny;
  constexpr int64_t kHints[] = {FIT_NO_HINT, FIT_BY_FUNCTION, FIT_BY_POINT, FIT_SEPARATE_ROWS};
  const DFStatus status = FIT(DFIntegrate1D)(
      task, 0, count, left.get(), lhint, right.get(), rhint, in.flag() ? ldatahint.get() : nullptr,
      in.flag() ? rdatahint.get() : nullptr, r.get(), kHints[in.pick(4)], callback(1), &room,
      callback(2), &room, callback(4), &room, user ? user_search<T> : nullptr, user,
      serial_threads());
  show("integration of %lld pairs: %d\n", (long long)count, status);
}

template <class I, class T>
void run(Input& in) {
  Data<T> d;
  d.flags = sizeof(I) == 8 ? FIT_INT64 : FIT_INT32;
  if (!make_partition(in, d)) return;
  make_values(in, d);
  DFTask* task = nullptr;
  const DFStatus made =
      FIT(NewTask1D)(&task, d.nx, d.x.get(), d.xhint, d.ny, d.y.get(), d.yhint, d.flags);
  if (made == FIT_OK) {
    for (size_t f = 0; f < d.rows.size(); ++f) {
      FIT(EditIdxPtr)(task, FIT_ATTR_Y, f + 1, d.rows[f].get());
    }
    if (describe(in, d, task)) {
      // Mostly the construction for the spline described, now and then any or none.
      const size_t construction =
          in.pick(4) ? construction_of(d.spline.type, d.spline.order) : in.pick(10);
      if (construction < std::size(kConstructions)) {
        const DFStatus built = by_precision<T>(kFloatConstructions, kConstructions)[construction](
            task, 0, nullptr, serial_threads());
        show("construction %zu of order %lld, type %lld, ends %lld, ic %lld, nx %lld: %d\n",
             construction, (long long)d.spline.order, (long long)d.spline.type, (long long)d.bctype,
             (long long)d.ictype, (long long)d.nx, built);
      }
      UserSearch<T> user = {&d, int(in.pick(8))};
      for (int calls = in.within(1, 3); calls > 0; --calls) {
        UserSearch<T>* by_user = in.pick(4) == 0 ? &user : nullptr;
        switch (in.pick(4)) {
          case 0: search<I>(in, d, task, by_user); break;
          case 3: search_by_name(in, d, &user); break;
          case 1: interpolate<I>(in, d, task, by_user); break;
          default: integrate<I>(in, d, task, by_user);
        }
      }
    }
  }
  if (task) expect(zeb_df_kernel_DeleteTask(&task) == FIT_OK && !task, "a task is deleted");
}

}  // namespace

int fitting(const uint8_t* data, size_t size) {
  Input in(data, size);
  switch (in.pick(4)) {
    case 0: run<int32_t, double>(in); break;
    case 1: run<int64_t, double>(in); break;
    case 2: run<int32_t, float>(in); break;
    default: run<int64_t, float>(in);
  }
  return 0;
}

}  // namespace zeb::fuzz
