// The guide's tables of the distributions beside the header's list of them: a row of each, whose
// last cell, which says how it draws, names its methods in the header's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/distributions.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

constexpr char kPage[] = "docs/random.md";

void expect_a_row_of_each(std::string_view head, bool Distribution::*kind, std::string_view what) {
  std::set<std::string> rows;
  for (const std::vector<std::string>& row : table_on_page(kPage, head)) {
    const std::vector<std::string> named = method_names_in(row.back());
    for (const std::string& name : code_spans(row[0])) {
      const Distribution& found = distribution(name);
      EXPECT_TRUE(found.*kind) << kPage << "'s table of " << what << " has a row of " << name;
      rows.insert(name);
      const std::vector<std::string> methods = named_methods(found);
      for (const std::string& method : methods) {
        EXPECT_TRUE(std::ranges::count(named, method))
            << kPage << "'s row of " << name << " does not name its method `" << method << "`";
      }
      for (const std::string& method : named) {
        EXPECT_TRUE(std::ranges::count(methods, method))
            << kPage << "'s row of " << name << " names `" << method
            << "`, which rng.h gives it no word for";
      }
      EXPECT_TRUE(!std::ranges::is_permutation(named, methods) || named == methods)
          << kPage << "'s row of " << name << " names its methods in another order than rng.h";
    }
  }
  for (const Distribution& each : distributions()) {
    EXPECT_TRUE(!(each.*kind) || rows.contains(each.name))
        << kPage << "'s table of " << what << " has no row of " << each.name;
  }
}

TEST(Methods, TheGuidesTablesOfDistributionsNameEachDistributionAndMethod) {
  expect_a_row_of_each("| Name | Parameters | Variate | Support | Method |", &Distribution::real,
                       "real distributions");
  expect_a_row_of_each("| Name | Parameters | Variate | Method |", &Distribution::integer,
                       "integer distributions");
}

}  // namespace
}  // namespace zeb::test
