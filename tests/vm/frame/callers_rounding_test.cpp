// Nearly every function rounds to nearest whatever the caller's MXCSR says. The unit forms that
// heed a directed rounding there, giving other bits than to nearest, are those that the table of
// docs/accuracy.md under a directed rounding names, each in the accuracies of its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "simd/environment.h"
#include "support/stated_figures.h"
#include "support/vm_accuracy.h"
#include "support/vm_errors.h"
#include "support/vm_exports.h"

namespace zeb::test {
namespace {

constexpr char kPage[] = "docs/accuracy.md";
constexpr char kTableHead[] = "| Function | Accuracy | to nearest | up | down | toward zero |";

// Elements whose numbers are small, moderate and large, of either sign: the large ones take the
// complex tangents to the parts that round beside 1, and exponentials and powers to overflow.
Numbers arguments_of(const Function& f) {
  constexpr int kElements = 128;
  const Range sizes[] = {either_sign(linear(0.05, 1)), either_sign(linear(1, 8)),
                         either_sign(linear(300, 2000))};
  Random random(17);
  Numbers arguments;
  for (int i = 0; i < kElements * f.argument_numbers(); ++i) {
    const double x = sizes[random() % std::size(sizes)](random);
    arguments.push_back(f.is_float ? static_cast<float>(x) : x);
  }
  return arguments;
}

// The unit forms that give other bits under some directed rounding than to nearest.
std::string forms_that_heed_the_rounding(const Function& f) {
  const Numbers arguments = arguments_of(f);
  const ScopedMode quiet(ARQ_ERRMODE_IGNORE);
  std::string forms;
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
    const Form form{slot};
    const Numbers nearest = evaluate(f, arguments, form);
    const bool heeds = std::ranges::any_of(kDirectedRoundings, [&](Rounding rounding) {
      const SseGuard caller({kRoundingField, rounding.bits});
      return !std::ranges::equal(evaluate(f, arguments, form), nearest, same_number);
    });
    if (heeds) forms += form.text();
  }
  return forms;
}

// {function: forms} of the page's table.
std::map<std::string, std::string> forms_of_the_table() {
  std::map<std::string, std::string> listed;
  std::map<std::string, std::set<int>> slots;
  for (const std::vector<std::string>& row : table_on_page(kPage, kTableHead)) {
    std::istringstream accuracies(row.at(1));
    for (std::string accuracy; std::getline(accuracies >> std::ws, accuracy, ',');) {
      const int slot = accuracy == "LA"   ? ARQ_SLOT_LA
                       : accuracy == "HA" ? ARQ_SLOT_HA
                                          : ARQ_SLOT_EP;
      slots[row.at(0)].insert(slot);
    }
  }
  for (const auto& [name, kept] : slots) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      if (kept.contains(slot)) listed[name] += Form{slot}.text();
    }
  }
  return listed;
}

TEST(CallersRounding, OnlyTheFormsOfTheDirectedTableHeedIt) {
  std::map<std::string, std::string> found;
  for (const Function& f : exported_vector_functions()) {
    if (const std::string forms = forms_that_heed_the_rounding(f); !forms.empty())
      found[f.name] = forms;
  }
  const auto mend = [](const std::string& name, const std::string& forms) {
    return "give it rows of those accuracies in tools/reports/rounding.py's FUNCTIONS, record a "
           "run "
           "with tools/reports/rounding.py --record, and say so in include/zeb/vm.h (" +
           name + (forms.empty() ? " in none" : forms) + ")";
  };
  expect_as_listed(found, forms_of_the_table(), "heeds the caller's directed rounding",
                   std::string(kPage) + "'s table under a directed rounding", mend);
}

}  // namespace
}  // namespace zeb::test
