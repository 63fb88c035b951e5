// Spline problems in either precision, and the checks of what defines a spline.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "zeb/fit.h"

namespace zeb::test {

using Numbers = std::vector<double>;

struct Construction {
  using Entry = DFStatus (*)(const DFTask*, i64, const void*, const ThreadingTable*);

  const char* name;
  Entry for_float, for_double;
  i64 order, type, ictype;
  i64 fewest_points;
};

extern const Construction kQuadratic, kQuadraticOnKnots, kDefaultCubic, kNatural, kHermite, kBessel,
    kHyman, kAkima;

inline constexpr i64 kFirstAndFirst = FIT_BC_FIRST_LEFT | FIT_BC_FIRST_RIGHT;
inline constexpr i64 kFirstAndSecond = FIT_BC_FIRST_LEFT | FIT_BC_SECOND_RIGHT;
inline constexpr i64 kSecondAndFirst = FIT_BC_SECOND_LEFT | FIT_BC_FIRST_RIGHT;
inline constexpr i64 kSecondAndSecond = FIT_BC_SECOND_LEFT | FIT_BC_SECOND_RIGHT;
inline const std::vector<i64> kGivenEnds = {kFirstAndFirst, kFirstAndSecond, kSecondAndFirst,
                                            kSecondAndSecond};
inline const std::vector<i64> kCubicEnds = {FIT_BC_NOT_A_KNOT, FIT_BC_FREE_ENDS, FIT_BC_PERIODIC,
                                            kFirstAndFirst,    kFirstAndSecond,  kSecondAndFirst,
                                            kSecondAndSecond};

// What a coefficient holds until the construction writes it.
inline constexpr double kUnwritten = 777;

struct Problem {
  Construction construction;
  Numbers x;  // every point, even of a uniform partition
  std::vector<Numbers> y;
  i64 bctype = FIT_BC_FREE_ENDS;
  Numbers bc = {}, ic = {};  // null if empty
  bool uniform = false;
  bool is_float = false;
  i64 storage = FIT_BY_FUNCTION;
  int threads = 1;
  const ThreadingTable* table = nullptr;  // in place of one with `threads` threads
  const void* reserved = nullptr;
  std::function<void(DFTask*)> edit = {};  // runs just before the construction

  i64 nx() const { return x.size(); }
  double epsilon() const { return is_float ? 0x1p-23 : 0x1p-52; }
  std::string description() const;
};

struct Outcome {
  DFStatus status;
  std::vector<Numbers> rows;
};

Outcome build(const Problem& problem);

// One function of a problem, with the coefficients that were built for it.
struct Spline {
  const Problem& problem;
  const Numbers& y;
  const Numbers& row;

  i64 pieces() const { return row.size() / problem.construction.order; }
  double coefficient(i64 piece, int power) const {
    return row[piece * problem.construction.order + power];
  }
  double slope(i64 cell) const {
    return (y[cell + 1] - y[cell]) / (problem.x[cell + 1] - problem.x[cell]);
  }

  // A derivative of one piece, which may be continued beyond its cell.
  double at(i64 piece, double site, int derivative = 0) const;

  // A bound on rounding errors, in proportion to the largest coefficient.
  double tolerance() const;
};

// Random data that floats hold exactly, with the boundary and internal values that suit them.
Problem random_problem(const Construction& construction, i64 nx, i64 ny, i64 bctype,
                       bool uniform = false);

// Builds a problem, expects success, and hands over each function.
void for_each_spline(const Problem& problem, const std::function<void(const Spline&)>& check);

// Both precisions, partitions and all storages, from the fewest points to chunks and threads.
void for_each_problem(const Construction& construction, const std::vector<i64>& bctypes,
                      const std::function<void(Problem&)>& visit);

// The pieces pass through the values, and their derivatives up to `smoothness` agree at the points.
void expect_interpolates(const Spline& spline, int smoothness);

// The derivatives given at the ends hold; free ends count as second derivatives of 0.
void expect_given_ends(const Spline& spline);

// With the ends and internal values taken from it, a polynomial of this degree comes back.
void expect_reproduces(Problem problem, int degree);

// The first function has exactly these coefficients, in both precisions.
void expect_coefficients(Problem problem, const Numbers& expected);

}  // namespace zeb::test
