// The measuring half of the accuracy harness.
#pragma once

#include "support/vm_accuracy.h"

namespace zeb::test {

inline constexpr int kScalarRun = 37;  // elements that share a scalar argument

struct Worst {
  double error = 0;
  Numbers arguments, results;
};

// The largest error so far, for each of kAllForms.
using Errors = std::array<Worst, std::size(kAllForms)>;

// `count` elements of `width` numbers each.
Numbers slice(const Numbers& numbers, int width, int first, int count = 1);

// Arguments for `count` elements.
Numbers draw(const Function& function, const Region& region, int count, Random& random);

// The same for one element, in place of `element`'s numbers, which are as many as it takes.
void draw_one(const Function& function, const Region& region, Random& random, Numbers& element);

// Adds the errors at these arguments. In flush mode only elements far from the subnormals count.
void measure(const AccuracyRow& row, const Numbers& arguments, Errors& errors, bool flush = false);

// The errors at `samples` arguments from each region.
Errors sample_errors(const AccuracyRow& row, int samples, bool flush = false);

// The farthest that the rough form of a row's reference comes from the full one at these arguments,
// in units in the last place of the double of the full result's modulus; elements whose rough
// results are no numbers, which the judge finds exactly, are left out.
double farthest_rough_distance(const AccuracyRow& row, const Numbers& arguments);

// Holds each double row's rough form within its margin over a few thousand arguments of each
// region, or ZEB_ROUGH_SAMPLES, and then prints the distances found.
void expect_rough_forms_within_margins(const std::vector<AccuracyRow>& rows);

double bound_for(const AccuracyRow& row, Form form);
void expect_within_bounds(const AccuracyRow& row, const Errors& errors);
void print_errors(const Function& function, const Errors& errors, const char* remark = "");

// Holds a reference's rough form within its margin: over `count` elements from each region, at the
// precisions the judge takes (64 bits and 40 more than a double), the farthest a rough real result
// lies from the exact one, in ulps of a double. Where the rough result is zero, infinite or NaN the
// judge asks the exact reference instead. ZEB_ROUGH_SAMPLES in the environment sets the count, and
// prints the distances.
void expect_rough_within_margin(const Reference& reference, const char* name,
                                const std::vector<std::pair<const char*, Region>>& regions,
                                int count = 2000);

}  // namespace zeb::test
