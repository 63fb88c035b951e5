// The arguments at which the sweep found the largest errors that docs/accuracy.md publishes, for
// the functions whose figures lie beside the rows of their tables, where a search aimed at those
// rows finds them. None may come out worse than the page, and each reaches its figure, so that a
// change to a kernel that moves its worst shows here and calls for a sweep of that function.
#include <mpc.h>

#include <cmath>

#include "support/vm_errors.h"

namespace zeb::test {
namespace {

struct WorstCase {
  Function function;
  Reference reference;
  int slot;
  Numbers arguments;
  double figure;        // as the page gives it, rounded up to hundredths
  bool reached = true;  // false where the figure is a bound in closed form, above what was found
};

// The largest error of the slot over its plain and strided forms.
double error_at(const WorstCase& worst) {
  const AccuracyRow row{.function = worst.function,
                        .reference = worst.reference,
                        .regions = {},
                        .bounds = all_slots(HUGE_VAL)};
  Errors errors;
  measure(row, worst.arguments, errors);
  return std::max(errors[worst.slot].error, errors[worst.slot + 3].error);
}

// Pow, Powr and Powx give the same bits where Powx takes no shortcut, and each takes the others'
// worst arguments too.
const WorstCase kWorstCases[] = {
    {VM(dLog10), mpfr_log10, ARQ_SLOT_LA, {0x1.001fff0484f9cp+0}, 2.09},
    {VM(dAtanpi), mpfr_atanpi, ARQ_SLOT_LA, {0x1.fa4f86aa53af5p-1}, 3.40},
    {VM(dPow), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPow), mpfr_pow, ARQ_SLOT_LA, {0x1.002022e306228p+0, -0x1.5721f16ab0f82p+20}, 1.66},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    {VM(dPowr), mpfr_powr, ARQ_SLOT_LA, {0x1.002022e306228p+0, -0x1.5721f16ab0f82p+20}, 1.66},
    {VM(dPowx), mpfr_pow, ARQ_SLOT_HA, {0x1.002016921b4c9p+0, -0x1.595c85ae0b7ddp+20}, 1.23},
    // The bound of the products for b = 9; the search finds less.
    {VM(dPowx), mpfr_pow, ARQ_SLOT_LA, {-0x1.b39d556fc60dcp-88, 9}, 5.71, false},
};

TEST(WorstArguments, ReachThePublishedFiguresAndNoMore) {
  for (const WorstCase& worst : kWorstCases) {
    const double error = error_at(worst);
    SCOPED_TRACE(worst.function.name + Form{worst.slot}.text());
    EXPECT_LE(error, worst.figure);
    if (worst.reached) {
      EXPECT_GT(error, worst.figure - 0.01);
    }
  }
}

}  // namespace
}  // namespace zeb::test
