// ExpInt1.
#include <cfloat>

#include "vm/erf/references.h"

namespace zeb::test {
namespace {

const auto f = float_from_bits;

// E1(x) = -Ei(-x)
void exact_e1(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_neg(r, x, rounding);
  mpfr_eint(r, r, rounding);
  mpfr_neg(r, r, rounding);
}

// The three series of the logarithm meet below 1, and the largest errors lie just above it.
const Range kAroundOne =
    mapped(either_sign(logarithmic(0x1p-20, 0.25)), [](double d) { return 1 + d; });

// Where the rows of the logarithms' tables meet: up to 1 the series takes ln x in 80 bits from a
// table of 256 rows, picked by the fraction's leading eight bits; enhanced performance takes it up
// to 10 from 513 rows, c = 512 ... 1,024 from the estimate of 1/m.
std::vector<double> log_rows() {
  return joined_edges(
      {significands_where_leading_bits_change(8), significands_where_estimates_change(0x1p-10, 1)});
}

const bool registered = register_accuracy({
    {VM(sExpInt1),
     exact_e1,
     {linear(0, 11), kAroundOne, logarithmic(FLT_TRUE_MIN, 1)},
     {0.66, 0.66, float_ulps(1.1e-5)}},
    {.function = VM(dExpInt1),
     .reference = exact_e1,
     .regions = {linear(0, 11), kAroundOne, logarithmic(DBL_TRUE_MIN, 1)},
     .bounds = {0.68, 0.68, double_ulps(2.6e-10)},
     .sweep_cuts = {significand_cut(0, log_rows)}},

    // Here EP uses the scalar routine too.
    {.function = VM(sExpInt1),
     .reference = exact_e1,
     .regions = {linear(10.01, 105), logarithmic(FLT_TRUE_MIN, FLT_MIN / 2)},
     .bounds = all_slots(0.6),
     .cost = 4},
    {.function = VM(dExpInt1),
     .reference = exact_e1,
     .regions = {linear(10.01, 745), logarithmic(DBL_TRUE_MIN, DBL_MIN / 2)},
     .bounds = all_slots(0.6),
     .cost = 4},
});

TEST(ExpInt1, EndsOfTheDomain) {
  for (const Function& e1 : {VM(sExpInt1), VM(dExpInt1)}) {
    expect_cases(e1, {{0.0, kInf, ARQ_SINGULARITY},
                      {-0.0, kInf, ARQ_SINGULARITY},
                      {-f(1), kDefaultNan, ARQ_DOMAIN_ERROR},
                      {-kInf, kDefaultNan, ARQ_DOMAIN_ERROR},
                      {f(0xFF800123), f(0xFFC00123)},
                      {740, 0.0},
                      {746, 0.0},
                      {11356, 0.0},
                      {1e30, 0.0},
                      {kInf, 0.0}});
  }
}

TEST(ExpInt1, FloatsFollowTheFlushModeAndDoublesDoNot) {
  expect_cases(VM(sExpInt1), {{99, f(1)}, {100, 0.0}});
  expect_cases(VM(sExpInt1),
               {{99, 0.0}, {f(1), kInf, ARQ_SINGULARITY}, {-f(1), kInf, ARQ_SINGULARITY}},
               kFlushing);
  expect_cases(
      VM(dExpInt1),
      {{738, 5e-324}, {5e-324, 743.8628562564797}, {-5e-324, kDefaultNan, ARQ_DOMAIN_ERROR}},
      kFlushing);
}

}  // namespace
}  // namespace zeb::test
