// In flush mode a subnormal argument counts as a zero of its sign and a subnormal result is
// flushed to zero, but for the real functions that the vector guide names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>

#include "simd/environment.h"
#include "simd/lanes.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

// The forms in which a subnormal argument, of either sign and in any place, gives other results
// than a zero there. The other arguments are all `other`.
std::string forms_that_keep_subnormals(const Function& f, double other) {
  const double subnormal = f.is_float ? 3 * FLT_TRUE_MIN : 3 * DBL_TRUE_MIN;
  const int places = f.second_argument_is_scalar ? 1 : f.argument_numbers();
  std::string forms;
  for (const Form& form : kAllForms) {
    bool keeps = false;
    for (int place = 0; place < places; ++place) {
      for (const double sign : {1.0, -1.0}) {
        Numbers kept(f.argument_numbers(), other), zero = kept;
        kept[place] = sign * subnormal, zero[place] = sign * 0.0;
        const Numbers a = observe(f, kept, form, ARQ_FLUSH_ON).results;
        const Numbers b = observe(f, zero, form, ARQ_FLUSH_ON).results;
        keeps |= !std::ranges::equal(a, b, same_number);
      }
    }
    if (keeps) forms += form.text();
  }
  return forms;
}

// Whether the minimum of a subnormal and 2.5, with subnormals read as zeros, is that zero, as it is
// on processors. An emulator may give back the subnormal itself, and Fmin with it.
template <class T>
bool minimum_reads_subnormals_as_zeros() {
  const auto least = [](T x, T y) { return min(splat<Vec<T>>(x), splat<Vec<T>>(y))[0]; };
  return with_guard<SseGuard>(kSseFlushing, least, std::numeric_limits<T>::denorm_min(), T(2.5)) ==
         0;
}

TEST(FlushMode, OnlyTheNamedRealFunctionsKeepSubnormalArguments) {
  const std::string unit = " LA HA EP", all = unit + " LA strided HA strided EP strided";
  // Abs and double Ln in EP follow the caller's MXCSR with unit increments, and it keeps them here.
  // Powx copies its argument to the power 1, and hands 0.5 and 1.5 to Sqrt and Pow3o2.
  std::map<std::string, std::string> expected = {
      {"sSqrt", all},      {"dSqrt", all},        {"sCopySign", all},    {"dCopySign", all},
      {"sNextAfter", all}, {"dNextAfter", all},   {"sMinMag", all},      {"dMinMag", all},
      {"sAbs", unit},      {"dAbs", unit},        {"sRemainder", all},   {"dRemainder", all},
      {"sFmod", all},      {"dFmod", all},        {"sPow3o2", all},      {"dPow3o2", all},
      {"sPowr", all},      {"dPowr", all},        {"dLGamma", all},      {"dExpInt1", all},
      {"dErfcInv", unit},  {"sCdfNormInv", unit}, {"dCdfNormInv", unit}, {"dLn", " EP"},
      {"sPowx^1", all},    {"dPowx^1", all},      {"sPowx^0.5", all},    {"dPowx^0.5", all},
      {"sPowx^1.5", all},  {"dPowx^1.5", all}};
  if (!minimum_reads_subnormals_as_zeros<float>()) expected["sFmin"] = all;
  if (!minimum_reads_subnormals_as_zeros<double>()) expected["dFmin"] = all;
  std::map<std::string, std::string> found;
  const auto find = [&](const Function& f, const std::string& name, double other) {
    if (const std::string forms = forms_that_keep_subnormals(f, other); !forms.empty())
      found[name] = forms;
  };
  for (const Function& f : exported_vector_functions()) {
    if (f.argument_parts == 2 || f.result_parts == 2) continue;  // complex
    if (!f.second_argument_is_scalar) {
      find(f, f.name, 2.5);
      continue;
    }
    const std::pair<double, const char*> powers[] = {
        {2.5, ""},       {2, "^2"},   {1, "^1"},         {0.5, "^0.5"},    {1.5, "^1.5"},
        {-0.5, "^-0.5"}, {-1, "^-1"}, {1.0 / 3, "^1/3"}, {2.0 / 3, "^2/3"}};
    for (const auto& [power, text] : powers) find(f, f.name + text, power);
  }
  EXPECT_EQ(found, expected);
}

// Normal arguments, among them those whose results would be subnormal for the exponentials, the
// tails of the error and gamma functions, and the powers: every 1/8 from -250 to 250, and every
// whole number out to 1100, with tiny and huge numbers, each of either sign; for two arguments,
// every pair of a shorter list.
std::vector<Numbers> normal_arguments(const Function& f) {
  const double least = f.is_float ? FLT_MIN : DBL_MIN;
  Numbers some = {0.25, 0.5,   1,     3,           10,        1e-20, 1e-30, 1e-150, 1e-300, 1e20,
                  1e38, 1e300, least, 1.5 * least, 4 * least, 708,   745,   104,    88};
  for (size_t i = 0, end = some.size(); i < end; ++i) some.push_back(-some[i]);
  std::vector<Numbers> arguments;
  if (f.argument_numbers() == 2) {
    for (const double x : some)
      for (const double y : some) arguments.push_back({x, y});
    return arguments;
  }
  for (const double x : some) arguments.push_back({x});
  for (double x = -1100; x <= 1100; x += std::fabs(x) < 250 ? 0.125 : 1) arguments.push_back({x});
  return arguments;
}

// The forms in which a normal argument gives a subnormal result.
std::string forms_with_subnormal_results(const Function& f) {
  const double least = f.is_float ? FLT_MIN : DBL_MIN;
  Numbers all;
  for (const Numbers& element : normal_arguments(f))
    all.insert(all.end(), element.begin(), element.end());
  std::string forms;
  for (const Form& form : kAllForms) {
    const Numbers results = observe(f, all, form, ARQ_FLUSH_ON).results;
    if (std::ranges::any_of(results, [&](double r) { return r != 0 && std::fabs(r) < least; }))
      forms += form.text();
  }
  return forms;
}

TEST(FlushMode, OnlyTheNamedRealFunctionsGiveSubnormalResults) {
  const std::string all = " LA HA EP LA strided HA strided EP strided";
  // Remainder and Fmod are exact, NextAfter steps to the next number, TGamma and ExpInt1 compute
  // on the x87 unit, and ErfInv scales its tiny results.
  const std::map<std::string, std::string> expected = {
      {"sNextAfter", all}, {"dNextAfter", all}, {"sRemainder", all},
      {"dRemainder", all}, {"sFmod", all},      {"dFmod", all},
      {"dTGamma", all},    {"dExpInt1", all},   {"dErfInv", " LA HA LA strided HA strided"}};
  std::map<std::string, std::string> found;
  for (const Function& f : exported_vector_functions()) {
    if (f.argument_parts == 2 || f.result_parts == 2) continue;  // complex
    if (const std::string forms = forms_with_subnormal_results(f); !forms.empty())
      found[f.name] = forms;
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace zeb::test
