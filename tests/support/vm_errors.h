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

// The lowest binades of the normal numbers, which count as near the subnormals: a product there has
// a subnormal low part, whose rounding may cost a result of its size much of an ulp.
inline constexpr int kBinadesNearSubnormals = 16;

// Up to `count` elements of a region with a number, a result or a product of two numbers near the
// subnormal limit of the function's type (below 2^kBinadesNearSubnormals times its least normal
// number), found among at most 64 times as many elements drawn from it.
Numbers draw_near_subnormal_limit(const Function& function, const Region& region, int count,
                                  Random& random);

// The roundings that a caller may set in MXCSR, as its rounding field holds them.
inline constexpr unsigned kRoundingField = 0x6000;
struct Rounding {
  const char* name;
  unsigned bits;
};
inline constexpr Rounding kToNearest = {"to nearest", 0x0000};
inline constexpr Rounding kDirectedRoundings[] = {
    {"up", 0x4000}, {"down", 0x2000}, {"toward zero", 0x6000}};

// Adds the errors at these arguments. In flush mode only elements far from the subnormals count.
// Under another rounding than to nearest, which only functions that keep the caller's rounding
// heed, the function is called with that rounding set and judged against the exact result, and
// statuses are not judged: rounding toward zero may take an overflow to the largest number, with
// no report.
void measure(const AccuracyRow& row, const Numbers& arguments, Errors& errors, bool flush = false,
             Rounding rounding = kToNearest);

// The results of each of kAllForms at the same arguments.
using FormResults = std::vector<Numbers>;

// Adds the errors of results found already, as measure() finds them.
void add_errors(const AccuracyRow& row, const Numbers& arguments, const FormResults& results,
                Errors& errors, bool flush = false);

// The errors at `samples` arguments from each region and, outside flush mode, at up to as many
// more from it near the subnormal limit, from a stream of their own.
Errors sample_errors(const AccuracyRow& row, int samples, bool flush = false,
                     Rounding rounding = kToNearest);

// The farthest that the rough form of a reference comes from the full one at these elements of f,
// in units in the last place of f's own type (a float's or a double's) at the full result's
// modulus, at the precisions that the judge takes: 64 bits, and 40 more than the type's. Elements
// whose rough results the judge would not take (no numbers, zero or infinite) are left out.
double farthest_rough_distance(const Function& f, const Reference& reference,
                               const Numbers& arguments);

// Holds a reference's rough form within its margin over a few thousand elements of f from each
// region, or ZEB_ROUGH_SAMPLES, and then prints the distances found; unnamed regions are numbered.
void expect_rough_within_margin(const Function& f, const Reference& reference, const char* name,
                                const std::vector<std::pair<std::string, Region>>& regions);
void expect_rough_within_margin(const Function& f, const Reference& reference, const char* name,
                                const std::vector<Region>& regions);

// The same for each row whose reference has a rough form, over the row's regions.
void expect_rough_forms_within_margins(const std::vector<AccuracyRow>& rows);

double bound_for(const AccuracyRow& row, Form form);
// What a form's worst error says where it passes the row's bound: the function, the form, the
// error, the bound, the element and its results.
std::string beyond_bound(const AccuracyRow& row, size_t form, const Worst& worst);
void expect_within_bounds(const AccuracyRow& row, const Errors& errors);
// The shortest digits that read back as the same double. The sweep prints every error of its
// figures and worst elements so, and tools/reports/accuracy.py rounds them as the page and the
// worst arguments write them: an error rounded to fewer digits may fall on the wrong side of a
// case's hundredths, and one just short of no correct bit, rounded up, would read as none.
std::string shortest(double x);
// The numbers of an element, exactly: "0x1.8p+1, -0x1p-3".
std::string in_hexadecimal(const Numbers& numbers);
void print_errors(const Function& function, const Errors& errors, const char* remark = "");

}  // namespace zeb::test
