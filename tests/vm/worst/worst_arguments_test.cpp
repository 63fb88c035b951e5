// The arguments at which the sweep found the largest errors that docs/accuracy.md publishes, for
// the functions whose figures lie beside the rows of their tables, where a search aimed at those
// rows finds them. None may come out worse than the page, and each reaches its figure, so that a
// change to a kernel that moves its worst shows here and calls for a sweep of that function.
#include <mpc.h>

#include "support/vm_errors.h"

namespace zeb::test {
namespace {

struct WorstCase {
  Function function;
  Reference reference;
  int slot;
  Numbers arguments;
  double figure;  // as the page gives it, rounded up to hundredths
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

const WorstCase kWorstCases[] = {
    {VM(dLog10), mpfr_log10, ARQ_SLOT_LA, {0x1.001fff0484f9cp+0}, 2.09},
};

TEST(WorstArguments, ReachThePublishedFiguresAndNoMore) {
  for (const WorstCase& worst : kWorstCases) {
    const double error = error_at(worst);
    SCOPED_TRACE(worst.function.name + Form{worst.slot}.text());
    EXPECT_LE(error, worst.figure);
    EXPECT_GT(error, worst.figure - 0.01);
  }
}

}  // namespace
}  // namespace zeb::test
