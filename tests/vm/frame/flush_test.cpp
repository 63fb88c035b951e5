// In flush mode a subnormal argument counts as a zero of its sign and a subnormal result is
// flushed to zero, but for the real functions that the vector guide names; the functions that
// give zero where a result without flushing is the least normal number, or a subnormal where high
// accuracy's is normal, are those that its table names; and those that give the least normal
// number where the result without flushing is subnormal, those of its other table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "simd/environment.h"
#include "simd/lanes.h"
#include "support/stated_figures.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

// The same for a list of this file that a list of docs/vector.md's paragraphs on flushing gives.
void expect_in_both_lists(const std::map<std::string, std::string>& found,
                          const std::map<std::string, std::string>& expected,
                          const std::string& does) {
  const auto mend = [](const std::string& name, const std::string& forms) {
    return forms.empty() ? "take it off both lists"
                         : "write {\"" + name + "\", \"" + forms + "\"} in this test's list, and " +
                               "say so in the page's";
  };
  expect_as_listed(found, expected, does,
                   "this test's list, which docs/vector.md's paragraphs on flushing give in words,",
                   mend);
}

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
  expect_in_both_lists(found, expected, "keeps subnormal arguments in flush mode");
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
  expect_in_both_lists(found, expected,
                       "gives subnormal results of normal arguments in flush mode");
}

// Whether the high-accuracy result of each element, without flushing, is a normal number.
std::vector<bool> normal_results(const Function& f, const Numbers& elements) {
  const double least = f.is_float ? FLT_MIN : DBL_MIN;
  const Numbers results = observe(f, elements, {ARQ_SLOT_HA, false}, ARQ_FLUSH_OFF).results;
  std::vector<bool> normal;
  for (const double r : results) normal.push_back(std::fabs(r) >= least);
  return normal;
}

// The magnitude of x as an encoding of f's type, and back, with x's sign.
u64 encoding(const Function& f, double x) {
  return f.is_float ? std::bit_cast<u32>(std::fabs(float(x))) : std::bit_cast<u64>(std::fabs(x));
}
double number(const Function& f, u64 e, double sign) {
  const double x = f.is_float ? std::bit_cast<float>(u32(e)) : std::bit_cast<double>(e);
  return std::copysign(x, sign);
}

// Beside each place where the high-accuracy results cross the least normal number, as number k of
// `element` runs over `grid` (of one sign, by increasing magnitude): the normal elements up to four
// encodings on either side of the first encoding past the crossing, which bisection finds.
void add_beside_least_normal_results(const Function& f, Numbers element, int k, const Numbers& grid,
                                     std::vector<Numbers>& found) {
  const double least = f.is_float ? FLT_MIN : DBL_MIN;
  Numbers line;
  for (const double x : grid) {
    element[k] = x;
    line.insert(line.end(), element.begin(), element.end());
  }
  const std::vector<bool> normal = normal_results(f, line);
  for (size_t i = 0; i + 1 < grid.size(); ++i) {
    if (normal[i] == normal[i + 1]) continue;
    u64 low = encoding(f, grid[i]), high = encoding(f, grid[i + 1]);
    while (high - low > 1) {
      const u64 middle = low + (high - low) / 2;
      element[k] = number(f, middle, grid[i]);
      (normal_results(f, element)[0] == normal[i] ? low : high) = middle;
    }
    for (u64 e = high - std::min<u64>(high, 4); e <= high + 4; ++e) {
      element[k] = number(f, e, grid[i]);
      if (std::fabs(element[k]) >= least) found.push_back(element);
    }
  }
}

// Normal arguments, and those beside each place where a high-accuracy result crosses the least
// normal number as one number runs over the others' values and the other numbers stay at each of
// them, of either sign.
std::vector<Numbers> arguments_near_least_normal_results(const Function& f) {
  std::vector<Numbers> arguments = normal_arguments(f);
  Numbers values;
  for (const Numbers& element : arguments)
    values.insert(values.end(), element.begin(), element.end());
  std::ranges::sort(values, {}, [](double x) { return std::fabs(x); });
  values.erase(std::ranges::unique(values).begin(), values.end());
  const int width = f.second_argument_is_scalar ? 1 : f.argument_numbers();
  const Numbers others = {1, 2.5, -0.5, 10};
  for (int k = 0; k < width; ++k) {
    for (const double other : width > 1 ? others : Numbers{2.5}) {
      for (const double sign : {1.0, -1.0}) {
        Numbers grid;
        for (const double x : values) {
          if (std::signbit(x) == std::signbit(sign)) grid.push_back(x);
        }
        add_beside_least_normal_results(f, Numbers(f.argument_numbers(), other), k, grid,
                                        arguments);
      }
    }
  }
  return arguments;
}

// The forms in which some normal argument, of those beside results of the least normal number,
// `differs(kept, flushed, high)`: its result without flushing, in flush mode, and in high accuracy
// without flushing.
template <class Differs>
std::string forms_where(const Function& f, Differs differs) {
  Numbers all;
  for (const Numbers& element : arguments_near_least_normal_results(f))
    all.insert(all.end(), element.begin(), element.end());
  const Numbers high = observe(f, all, {ARQ_SLOT_HA, false}, ARQ_FLUSH_OFF).results;
  std::string forms;
  for (const Form& form : kAllForms) {
    const Numbers kept = observe(f, all, form, ARQ_FLUSH_OFF).results;
    const Numbers flushed = observe(f, all, form, ARQ_FLUSH_ON).results;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (differs(kept[i], flushed[i], high[i])) {
        forms += form.text();
        break;
      }
    }
  }
  return forms;
}

std::map<std::string, std::string> real_functions_where(auto differs) {
  std::map<std::string, std::string> found;
  for (const Function& f : exported_vector_functions()) {
    if (f.argument_parts == 2 || f.result_parts == 2) continue;  // complex
    const double least = f.is_float ? FLT_MIN : DBL_MIN;
    const auto differs_here = [&](double kept, double flushed, double high) {
      return differs(least, kept, flushed, high);
    };
    if (const std::string forms = forms_where(f, differs_here); !forms.empty())
      found[f.name] = forms;
  }
  return found;
}

// The forms that a cell's accuracies name, "every accuracy" or "LA and EP", the strided forms
// doing as the unit ones.
std::string forms_named(const std::string& accuracies) {
  std::string forms;
  for (const bool strided : {false, true}) {
    for (const Form& form : kAllForms) {
      const std::string word = form.text().substr(1, 2);
      const bool named =
          accuracies == "every accuracy" || accuracies.find(word) != std::string::npos;
      if (form.strided == strided && named) forms += form.text();
    }
  }
  return forms;
}

// The functions and forms of a row of one of docs/vector.md's tables of flushed results, keyed as
// the searches key them: each cell names functions in groups, "`Tan` in LA and EP; `Mul` in every
// accuracy", the floats' first; a cell without such groups, "none", names no function.
std::map<std::string, std::string> named_on_the_page(const std::vector<std::string>& row) {
  std::map<std::string, std::string> named;
  for (const auto& [cell, prefix] : {std::pair{row.at(1), "s"}, {row.at(2), "d"}}) {
    std::istringstream groups(cell);
    for (std::string group; std::getline(groups, group, ';');) {
      const size_t accuracies = group.rfind("` in ");
      if (accuracies == std::string::npos) continue;
      const std::string forms = forms_named(group.substr(accuracies + 5));
      for (const std::string& name : code_spans(group)) named[prefix + name] = forms;
    }
  }
  return named;
}

// How a cell names a function in these forms, "`Tan` in LA and EP", or nothing where its strided
// forms do otherwise than its unit ones, which no cell can say.
std::string group_naming(const std::string& name, const std::string& forms) {
  for (const char* accuracies :
       {"every accuracy", "LA", "HA", "EP", "LA and HA", "LA and EP", "HA and EP"}) {
    if (forms_named(accuracies) == forms) return "`" + name.substr(1) + "` in " + accuracies;
  }
  return "";
}

// The same for a row of a table of docs/vector.md, whose cells name functions as `group_naming`.
void expect_named_in_row(const std::map<std::string, std::string>& found,
                         const std::map<std::string, std::string>& named, const std::string& head,
                         const std::string& row) {
  const auto mend = [](const std::string& name, const std::string& forms) {
    const std::string cell = name[0] == 's' ? "Float" : "Double";
    const std::string naming = group_naming(name, forms);
    if (forms.empty()) return "take it out of the row's " + cell + " cell";
    if (naming.empty()) return std::string("its strided forms do otherwise than its unit ones");
    return "name it in the row's " + cell + " cell as " + naming;
  };
  expect_as_listed(found, named, "gives \"" + row + "\"",
                   "the row of that name in the table of docs/vector.md headed \"" + head + "\"",
                   mend);
}

// Holds the real functions that differ so in flush mode to a row of a table of docs/vector.md.
void expect_the_page_names_those_that(const std::string& head, size_t row, auto differs) {
  const std::vector<std::string> cells = table_on_page("docs/vector.md", head).at(row);
  expect_named_in_row(real_functions_where(differs), named_on_the_page(cells), head, cells.at(0));
}

constexpr const char* kFlushedToZero = "| Without flushing | Float | Double |";
constexpr const char* kRaisedToLeastNormal = "| In flush mode | Float | Double |";

TEST(FlushMode, TheRealFunctionsThatFlushTheLeastNormalResultAreThoseThePageNames) {
  const auto flushes_the_least_normal = [](double least, double kept, double flushed, double) {
    return std::fabs(kept) == least && flushed == 0;
  };
  expect_the_page_names_those_that(kFlushedToZero, 0, flushes_the_least_normal);
}

TEST(FlushMode,
     TheRealFunctionsThatComputeSubnormalsWhereHighAccuracyIsNormalAreThoseThePageNames) {
  const auto below_the_least_normal = [](double least, double kept, double flushed, double high) {
    return kept != 0 && std::fabs(kept) < least && std::fabs(high) >= least && flushed == 0;
  };
  expect_the_page_names_those_that(kFlushedToZero, 1, below_the_least_normal);
}

TEST(FlushMode,
     TheRealFunctionsThatGiveTheLeastNormalNumberForSubnormalResultsAreThoseThePageNames) {
  const auto raised_to_the_least_normal = [](double least, double kept, double flushed, double) {
    return kept != 0 && std::fabs(kept) < least && std::fabs(flushed) == least;
  };
  expect_the_page_names_those_that(kRaisedToLeastNormal, 0, raised_to_the_least_normal);
}

// Whether a text of forms, as the searches key them, holds this one.
bool names_form(const std::string& forms, const Form& form) {
  std::istringstream words(forms);
  std::vector<std::string> texts;
  for (std::string word; words >> word;) {
    if (word == "strided" && !texts.empty()) {
      texts.back() += " strided";
    } else {
      texts.push_back(" " + word);
    }
  }
  return std::ranges::find(texts, form.text()) != texts.end();
}

// An element of f whose last number is x and whose others are 2.
Numbers element_at(const Function& f, double x) {
  Numbers element(f.argument_numbers(), 2);
  element.back() = x;
  return element;
}

// The two arguments, one encoding apart, on either side of the place where the result of a form
// without flushing, as the element's last number grows from -1100, first reaches `bound`: whole
// numbers find where, and bisection narrows it down.
std::pair<double, double> beside_crossing(const Function& f, const Form& form, double bound) {
  const auto reaches = [&](double x) {
    return std::fabs(observe(f, element_at(f, x), form, ARQ_FLUSH_OFF).results[0]) >= bound;
  };
  double above = -1100;
  while (above < 0 && !reaches(above)) ++above;
  double below = above - 1;
  EXPECT_TRUE(!reaches(below) && reaches(above)) << f.name << form.text();
  for (double middle = below + (above - below) / 2; middle != below && middle != above;
       middle = below + (above - below) / 2) {
    (reaches(middle) ? above : below) = middle;
  }
  return {below, above};
}

// Where the exact result lies below the least normal number by less than the share that
// docs/vector.md gives, the functions that its table names give that number in flush mode, and
// +0 below, with the report that the page gives; vm.h says so of Exp and Exp10 too.
TEST(FlushMode, SubnormalResultsJustBelowTheLeastNormalNumberGiveItWhereThePageSays) {
  const std::map<std::string, std::string> named =
      named_on_the_page(table_on_page("docs/vector.md", kRaisedToLeastNormal).at(0));
  const double exp_share =
      stated_in_header("vm.h",
                       "ARQ_UNDERFLOW where the exact result lies below it by less than "
                       "2^-{} of it")[0];
  std::map<std::string, std::string> shared;
  for (const std::vector<std::string>& row :
       table_on_page("docs/vector.md",
                     "| Below the least normal number by less than | Functions | "
                     "Report |")) {
    const int exponent = std::stoi(row.at(0).substr(row.at(0).find("2^-") + 3));
    const double share = std::ldexp(1.0, -exponent);
    const ArqStatus report = row.at(2) == "`ARQ_UNDERFLOW`" ? ARQ_UNDERFLOW : ARQ_OK;
    const std::string prefix = row.at(1).starts_with("float") ? "s" : "d";
    for (const Function& f : exported_vector_functions()) {
      const std::vector<std::string> names = code_spans(row.at(1));
      if (std::ranges::find(names, f.name.substr(1)) == names.end() || !f.name.starts_with(prefix))
        continue;
      shared[f.name] = row.at(0);
      if (f.name == "dExp" || f.name == "dExp10") {
        EXPECT_EQ(exponent, exp_share) << f.name;
      }
      const double least = f.is_float ? FLT_MIN : DBL_MIN;
      for (const Form& form : kAllForms) {
        if (!named.contains(f.name) || !names_form(named.at(f.name), form)) continue;
        const auto [out, in] = beside_crossing(f, form, least * (1 - share));
        for (const auto& [x, result] : {std::pair{in, least}, {out, 0.0}}) {
          const Outcome flushed = observe(f, element_at(f, x), form, ARQ_FLUSH_ON);
          const double kept = observe(f, element_at(f, x), form, ARQ_FLUSH_OFF).results[0];
          EXPECT_TRUE(kept > 0 && kept < least && same_number(flushed.results[0], result) &&
                      flushed.status == report)
              << f.name << form.text() << " at " << to_text(element_at(f, x)) << ": "
              << to_text(flushed.results) << " with status " << flushed.status
              << " in flush mode, and " << to_text({kept}) << " without flushing";
        }
      }
    }
  }
  for (const auto& [name, forms] : named)
    EXPECT_TRUE(shared.contains(name))
        << "docs/vector.md's table of shares has no row for " << name;
}

}  // namespace
}  // namespace zeb::test
