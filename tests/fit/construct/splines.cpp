/*
 * Turns a problem held in doubles into library calls and checks the coefficients that come back. A
 * build narrows the data to the element type, lays it out in the storage asked for, describes it
 * to a task, runs the construction and returns one row of doubles per function. The checks view
 * such a row together with its problem and evaluate its pieces in extended precision. The
 * generated data is seeded from the size and the end type, so the same arguments give the same
 * problem again.
 */
#include "fit/construct/splines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

#include "fit/fixture.h"
#include "support/threads.h"

namespace zeb::test {

// Expands to the first three members of a Construction: the name as text, the float entry and the
// double entry. What follows it in a definition is the order, type, internal condition and fewest
// points.
#define ENTRIES(name) #name, zeb_df_kernel_sDF##name##Spline1D, zeb_df_kernel_dDF##name##Spline1D
const Construction kQuadratic = {ENTRIES(Quadratic), 3, FIT_TYPE_DEFAULT, FIT_IC_NONE, 2};
const Construction kQuadraticOnKnots = {ENTRIES(Quadratic), 3, FIT_TYPE_KNOTS, FIT_IC_KNOTS, 3};
const Construction kDefaultCubic = {ENTRIES(DefaultCubic), 4, FIT_TYPE_DEFAULT,
                                    FIT_IC_SECOND_DERIVATIVES, 3};
const Construction kNatural = {ENTRIES(NaturalCubic), 4, FIT_TYPE_NATURAL, FIT_IC_NONE, 2};
const Construction kHermite = {ENTRIES(HermiteCubic), 4, FIT_TYPE_HERMITE, FIT_IC_FIRST_DERIVATIVES,
                               3};
const Construction kBessel = {ENTRIES(BesselCubic), 4, FIT_TYPE_BESSEL, FIT_IC_NONE, 4};
const Construction kHyman = {ENTRIES(HymanCubic), 4, FIT_TYPE_HYMAN, FIT_IC_NONE, 4};
const Construction kAkima = {ENTRIES(AkimaCubic), 4, FIT_TYPE_AKIMA, FIT_IC_NONE, 5};

namespace {

// A problem's arrays as a caller would hold them, each of its exact length.
template <class T>
class Arrays {
 public:
  explicit Arrays(const Problem& problem)
      : problem_(problem),
        ny_(problem.y.size()),
        separate_(problem.storage == FIT_SEPARATE_ROWS),
        x_(narrow(problem.uniform ? Numbers{problem.x.front(), problem.x.back()} : problem.x)),
        bc_(narrow(problem.bc)),
        ic_(narrow(problem.ic)) {
    const Construction& kind = problem.construction;
    const i64 nx = problem.nx();
    // A spline on knots has a piece around each point, the others one per cell. A quadratic on 3
    // points thus takes 9 coefficients with knots and 6 without.
    row_length_ = kind.order * (kind.type == FIT_TYPE_KNOTS ? nx : nx - 1);
    const i64 blocks = separate_ ? ny_ : 1;
    // Separate rows get a vector per function, the other storages one vector for the lot: 3
    // functions on 14 points make three vectors of 14 or one of 42.
    values_.assign(blocks, std::vector<T>(nx * ny_ / blocks));
    // The filler lets a test tell a coefficient that was never written from one that was computed.
    coefficients_.assign(blocks, std::vector<T>(row_length_ * ny_ / blocks, kUnwritten));
    for (i64 f = 0; f < ny_; ++f) {
      // By point, function 1 of 3 has its value at point 2 in element 2 * 3 + 1 = 7; otherwise it
      // is element 2 of that function's own row.
      for (i64 i = 0; i < nx; ++i) {
        (problem.storage == FIT_BY_POINT ? values_[0][i * ny_ + f] : row(values_, f, nx)[i]) =
            problem.y[f][i];
      }
    }
  }

  // Hands the task pointers into these vectors. The construction writes its coefficients through
  // them, so the vectors must keep their buffers until coefficient_rows() has read them.
  DFStatus describe(DFTask*& task) {
    const Construction& kind = problem_.construction;
    DFStatus status = FIT(NewTask1D)(&task, problem_.nx(), x_.data(),
                                     problem_.uniform ? FIT_UNIFORM : FIT_GENERAL, ny_,
                                     values_[0].data(), problem_.storage, FIT_INT64);
    if (status) return status;
    // The types are set afterwards, since this editor refuses them without values.
    status = FIT(EditPPSpline1D)(
        task, kind.order, kind.type, FIT_BC_NONE, bc_.empty() ? nullptr : bc_.data(),
        ic_.empty() ? FIT_IC_NONE : FIT_IC_KNOTS, ic_.empty() ? nullptr : ic_.data(),
        coefficients_[0].data(), problem_.storage);
    if (status) return status;
    // Replaces the FIT_BC_NONE and the provisional internal type passed above. Both are set even
    // where the values are null, so a problem can name a condition without supplying it.
    EXPECT_EQ(zeb_df_kernel_iEditVal(task, FIT_ATTR_BC_TYPE, problem_.bctype), FIT_OK);
    EXPECT_EQ(zeb_df_kernel_iEditVal(task, FIT_ATTR_IC_TYPE, kind.ictype), FIT_OK);
    // Function 0 got its rows through the two calls above, so this starts at 1. Contiguous storage
    // skips the loop.
    for (i64 f = 1; separate_ && f < ny_; ++f) {
      FIT(EditIdxPtr)(task, FIT_ATTR_Y, f, values_[f].data());
      FIT(EditIdxPtr)(task, FIT_ATTR_COEFFICIENTS, f, coefficients_[f].data());
    }
    return FIT_OK;
  }

  // Coefficients are read function after function even for FIT_BY_POINT, which rearranges the
  // values alone.
  std::vector<Numbers> coefficient_rows() {
    std::vector<Numbers> rows;
    for (i64 f = 0; f < ny_; ++f) {
      const T* first = row(coefficients_, f, row_length_);
      rows.emplace_back(first, first + row_length_);
    }
    return rows;
  }

 private:
  static std::vector<T> narrow(const Numbers& numbers) { return {numbers.begin(), numbers.end()}; }

  T* row(std::vector<std::vector<T>>& blocks, i64 f, i64 length) const {
    return separate_ ? blocks[f].data() : &blocks[0][f * length];
  }

  const Problem& problem_;
  i64 ny_, row_length_;
  bool separate_;
  std::vector<T> x_, bc_, ic_;
  std::vector<std::vector<T>> values_, coefficients_;
};

// Reads the rows back whatever the status, so after a refusal they still show which coefficients
// were touched.
template <class T>
Outcome build_with(const Problem& problem, Construction::Entry entry) {
  Arrays<T> arrays(problem);
  DFTask* task = nullptr;
  DFStatus status = arrays.describe(task);
  if (status == FIT_OK) {
    // Comes after the whole description, so an edit can override anything that was set there.
    if (problem.edit) problem.edit(task);
    status =
        entry(task, 0, problem.reserved, problem.table ? problem.table : threads(problem.threads));
  }
  zeb_df_kernel_DeleteTask(&task);
  return {status, arrays.coefficient_rows()};
}

// Horner's scheme from the highest power down, with coefficients in ascending order. For {0.5, -1,
// 0.375, 0.125}, t = 2 and the first derivative, the sum goes 0.375, 1.5, 2. A derivative beyond
// the degree leaves the loop unentered and gives 0.
double polynomial(std::span<const double> coefficients, double t, int derivative) {
  Float80 sum = 0;
  for (int power = coefficients.size() - 1; power >= derivative; --power) {
    Float80 term = coefficients[power];
    for (int k = 0; k < derivative; ++k) term *= power - k;
    sum = sum * t + term;
  }
  return sum;
}

// The order of the derivative that a boundary type gives at an end, or 0.
int given_order(i64 bctype, bool left) {
  if (bctype & (left ? FIT_BC_FIRST_LEFT : FIT_BC_FIRST_RIGHT)) return 1;
  return bctype & (left ? FIT_BC_SECOND_LEFT : FIT_BC_SECOND_RIGHT) ? 2 : 0;
}

}  // namespace

std::string Problem::description() const {
  return (testing::Message() << construction.name << " of type " << construction.type
                             << (is_float ? ", float" : ", double") << (uniform ? ", uniform" : "")
                             << ", nx " << nx() << ", ny " << y.size() << ", ends " << bctype
                             << ", storage " << storage)
      .GetString();
}

Outcome build(const Problem& problem) {
  return problem.is_float ? build_with<float>(problem, problem.construction.for_float)
                          : build_with<double>(problem, problem.construction.for_double);
}

// Coefficients are in powers of the offset from the point with the piece's own index, not of the
// site itself.
double Spline::at(i64 piece, double site, int derivative) const {
  const size_t order = problem.construction.order;
  return polynomial({&row[piece * order], order}, site - problem.x[piece], derivative);
}

// The largest magnitude is taken as at least 1, so tiny coefficients don't shrink the bound
// towards 0. In double with a largest coefficient of 4 it is 32 * 2^-52 * 4 = 2^-45.
double Spline::tolerance() const {
  double largest = 1;
  for (const double c : row) largest = std::max(largest, std::abs(c));
  return 32 * problem.epsilon() * largest;
}

// The order of the draws is part of the data: the boundary values come first, then the steps, the
// functions and the internal values. Uniform steps draw nothing, so the two kinds of partition get
// different functions.
Problem random_problem(const Construction& construction, i64 nx, i64 ny, i64 bctype, bool uniform) {
  std::mt19937 random(nx * 1000 + bctype);
  const auto numbers = [&](i64 count) {
    Numbers result(count);
    // Multiples of 1/1024 from -1 to 1: a remainder of 0 gives -1, and 2048 gives 1.
    for (double& number : result) number = (random() % 2049) / 1024.0 - 1;
    return result;
  };
  Problem problem = {construction, {-1.25}, {}, bctype, numbers(2)};
  problem.uniform = uniform;
  while (problem.nx() < nx) {
    // General steps run from 8/16 to 24/16, uniform ones are 12/16 = 0.75. Sums of sixteenths stay
    // exact in float at the sizes used here.
    problem.x.push_back(problem.x.back() + (uniform ? 12 : 8 + random() % 17) / 16.0);
  }
  for (i64 f = 0; f < ny; ++f) {
    Numbers& y = problem.y.emplace_back(numbers(nx));
    // A periodic spline has to take the same value at both ends.
    if (bctype == FIT_BC_PERIODIC) y.back() = y.front();
  }
  if (construction.ictype & (FIT_IC_FIRST_DERIVATIVES | FIT_IC_SECOND_DERIVATIVES)) {
    problem.ic = numbers(nx - 2);
  }
  return problem;
}

// The Spline passed to the check refers to the problem and to a local outcome, so it must not be
// kept after the check returns. The first function that fails ends the loop.
void for_each_spline(const Problem& problem, const std::function<void(const Spline&)>& check) {
  SCOPED_TRACE(problem.description());
  const Outcome outcome = build(problem);
  ASSERT_EQ(outcome.status, FIT_OK);
  for (size_t f = 0; f < problem.y.size() && !testing::Test::HasFailure(); ++f) {
    check({problem, problem.y[f], outcome.rows[f]});
  }
}

void for_each_problem(const Construction& construction, const std::vector<i64>& bctypes,
                      const std::function<void(Problem&)>& visit) {
  const i64 fewest = construction.fewest_points;
  const std::pair<i64, i64> sizes[] = {{fewest, 1},   {fewest + 1, 2}, {fewest + 2, 1}, {14, 3},
                                       {fewest, 257}, {24, 22},        {2066, 5}};
  for (const auto& [nx, ny] : sizes) {
    for (const i64 bctype : bctypes) {
      // Two points leave no inner point at which this condition could hold.
      if (nx == 2 && bctype == FIT_BC_NOT_A_KNOT) continue;
      for (const bool uniform : {false, true}) {
        const Problem common = random_problem(construction, nx, ny, bctype, uniform);
        for (const i64 storage : {FIT_BY_FUNCTION, FIT_BY_POINT, FIT_SEPARATE_ROWS}) {
          for (const bool is_float : {false, true}) {
            // Each visit gets its own copy, which it may change without affecting the storages and
            // precisions that follow on the same data.
            Problem problem = common;
            problem.storage = storage;
            problem.is_float = is_float;
            problem.threads = storage == FIT_SEPARATE_ROWS ? 1 : 3;
            visit(problem);
            if (testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

// Expects one piece per cell, since it reads point i + 1 for each piece i. The left value must
// match exactly, being the constant coefficient itself, while the right one is summed and may
// round.
void expect_interpolates(const Spline& spline, int smoothness) {
  const double tolerance = spline.tolerance();
  for (i64 i = 0; i < spline.pieces(); ++i) {
    const double next = spline.problem.x[i + 1];
    ASSERT_EQ(spline.coefficient(i, 0), spline.y[i]) << "piece " << i;
    ASSERT_NEAR(spline.at(i, next), spline.y[i + 1], tolerance) << "piece " << i;
    for (int order = 1; order <= smoothness && i + 1 < spline.pieces(); ++order) {
      ASSERT_NEAR(spline.at(i, next, order), spline.at(i + 1, next, order), tolerance)
          << "piece " << i << ", derivative " << order;
    }
  }
}

void expect_given_ends(const Spline& spline) {
  const Problem& problem = spline.problem;
  const bool free = problem.bctype == FIT_BC_FREE_ENDS;
  for (const bool left : {true, false}) {
    // Free ends carry no bit for a given derivative, so their order is set here, and the value
    // expected below is 0 instead of an entry of bc.
    const int order = free ? 2 : given_order(problem.bctype, left);
    if (order == 0) continue;
    const double found = left ? spline.at(0, problem.x.front(), order)
                              : spline.at(spline.pieces() - 1, problem.x.back(), order);
    EXPECT_NEAR(found, free ? 0 : problem.bc[!left], spline.tolerance()) << "left: " << left;
  }
}

// Keeps the partition and the end type but overwrites the values, boundary and internal data. The
// degree can be at most 3, as four coefficients are listed.
void expect_reproduces(Problem problem, int degree) {
  const Numbers all = {0.5, -1, 0.375, 0.125};
  const auto p = [&](double x, int derivative) {
    return polynomial(std::span(all).first(degree + 1), x, derivative);
  };
  const Numbers& x = problem.x;
  problem.y.resize(1);
  for (i64 i = 0; i < problem.nx(); ++i) problem.y[0][i] = p(x[i], 0);
  problem.bc = {p(x.front(), given_order(problem.bctype, true)),
                p(x.back(), given_order(problem.bctype, false))};
  if (problem.bctype == FIT_BC_MIDPOINT_VALUE) problem.bc = {p((x[0] + x[1]) / 2, 0)};
  const int inner_order = problem.construction.ictype == FIT_IC_FIRST_DERIVATIVES ? 1 : 2;
  for (size_t i = 0; i < problem.ic.size(); ++i) problem.ic[i] = p(x[i + 1], inner_order);

  for_each_spline(problem, [&](const Spline& spline) {
    for (i64 i = 0; i < spline.pieces(); ++i) {
      // Agreement of the value and of every derivative below the order at one point fixes the
      // whole piece.
      for (int order = 0; order < problem.construction.order; ++order) {
        ASSERT_NEAR(spline.at(i, x[i], order), p(x[i], order), spline.tolerance())
            << "piece " << i << ", derivative " << order;
      }
    }
  });
}

// Compares without a tolerance and includes the row's length, so the expected numbers must be ones
// that a float computation reaches exactly.
void expect_coefficients(Problem problem, const Numbers& expected) {
  for (const bool is_float : {false, true}) {
    problem.is_float = is_float;
    const Outcome outcome = build(problem);
    EXPECT_EQ(outcome.status, FIT_OK) << problem.description();
    EXPECT_EQ(outcome.rows[0], expected) << problem.description();
  }
}

}  // namespace zeb::test
