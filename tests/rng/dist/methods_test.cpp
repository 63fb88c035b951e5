// The guide's tables of the distributions beside the header's list of them: a row of each, whose
// last cell, which says how it draws, names its methods in the header's order; and the variates of
// each method beside those of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "laws.h"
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

// Rows of the laws that differ in the method alone, drawn from streams alike: each pair of a
// distribution's methods gives other variates at one point at least, in each precision, so that a
// method's word that draws as another method does fails here, though it passes every law. Where
// their algorithms meet the methods may agree: below a mean of 27 both of Poisson's invert its
// distribution function at one uniform number a variate, the one exactly and the other by a
// polynomial of the normal quantile, and give the same 200 variates.
TEST(Methods, EachMethodDrawsVariatesOfItsOwn) {
  std::map<std::string, std::vector<const Law*>> at_point;
  for (const Law& law : laws()) at_point[law.point].push_back(&law);
  std::map<std::string, std::string> told_apart, alike;  // a pair of methods, and a point
  for (const auto& [point, rows] : at_point) {
    for (size_t i = 0; i < rows.size(); ++i) {
      for (size_t j = i + 1; j < rows.size(); ++j) {
        const Values first = sample(rows[i]->draw, Stream(QLX_BRNG_MT19937, {2026}), 200);
        const Values second = sample(rows[j]->draw, Stream(QLX_BRNG_MT19937, {2026}), 200);
        const std::string entry = point.substr(0, point.find(','));
        const std::string pair =
            entry + "'s methods `" + rows[i]->method.name + "` and `" + rows[j]->method.name + "`";
        (first == second ? alike : told_apart)[pair] = point;
      }
    }
  }
  for (const auto& [pair, point] : alike) {
    EXPECT_TRUE(told_apart.contains(pair))
        << pair << " give the same variates at every point of the laws, as at " << point;
  }
  EXPECT_FALSE(told_apart.empty());
}

}  // namespace
}  // namespace zeb::test
