// In flush mode a subnormal argument counts as a zero of its sign, but for the real functions that
// the vector guide names, which look at its bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>

#include "support/vm_exports.h"

namespace zeb::test {
namespace {

// The forms in which a subnormal argument, of either sign and in any place, gives other results
// than a zero there. The other arguments are 2.5.
std::string forms_that_keep_subnormals(const Function& f) {
  const double subnormal = f.is_float ? 3 * FLT_TRUE_MIN : 3 * DBL_TRUE_MIN;
  const int places = f.second_argument_is_scalar ? 1 : f.argument_numbers();
  std::string forms;
  for (const Form& form : kAllForms) {
    bool keeps = false;
    for (int place = 0; place < places; ++place) {
      for (const double sign : {1.0, -1.0}) {
        Numbers kept(f.argument_numbers(), 2.5), zero = kept;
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

TEST(FlushMode, OnlyTheNamedRealFunctionsKeepSubnormalArguments) {
  const std::string unit = " LA HA EP", all = unit + " LA strided HA strided EP strided";
  // Abs and double Ln in EP follow the caller's MXCSR with unit increments, and it keeps them here.
  const std::map<std::string, std::string> expected = {
      {"sSqrt", all},      {"dSqrt", all},        {"sCopySign", all},    {"dCopySign", all},
      {"sNextAfter", all}, {"dNextAfter", all},   {"sMinMag", all},      {"dMinMag", all},
      {"sAbs", unit},      {"dAbs", unit},        {"sRemainder", all},   {"dRemainder", all},
      {"sFmod", all},      {"dFmod", all},        {"sPow3o2", all},      {"dPow3o2", all},
      {"sPowr", all},      {"dPowr", all},        {"dLGamma", all},      {"dExpInt1", all},
      {"dErfcInv", unit},  {"sCdfNormInv", unit}, {"dCdfNormInv", unit}, {"dLn", " EP"}};
  std::map<std::string, std::string> found;
  for (const Function& f : exported_vector_functions()) {
    if (f.argument_parts == 2 || f.result_parts == 2) continue;  // complex
    if (const std::string forms = forms_that_keep_subnormals(f); !forms.empty())
      found[f.name] = forms;
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace zeb::test
