// The groups of NIST's sets SmLs07 to SmLs09, which lie near 10^12, where a double keeps 3 or 4
// digits of their spread of 0.1: for the routines that search the data for outliers.
#pragma once

#include <cstdlib>

#include "stats/fixture.h"
#include "stats/reference/reference_sets.h"

namespace zeb::test {

inline constexpr double kGroupsCentre = 1e12;

struct FarGroup {
  std::string name;
  Sample<double> sample;
};

// Each group as doubles, as one variable and beside itself reversed as two.
inline std::vector<FarGroup> far_groups() {
  std::vector<FarGroup> groups;
  for (const char* name : {"SmLs07", "SmLs08", "SmLs09"}) {
    const GroupedSet& set = grouped_set(name);
    for (size_t g = 0; g < set.groups.size(); ++g) {
      Sample<double> one = {1, std::ssize(set.groups[g]), {}, {}};
      for (const std::string& value : set.groups[g])
        one.cells.push_back(std::strtod(value.c_str(), nullptr));
      Sample<double> two = {2, one.n, {}, {}};
      for (i64 i = 0; i < one.n; ++i)
        two.cells.insert(two.cells.end(), {one(i, 0), one(one.n - 1 - i, 0)});
      const std::string group = std::string(name) + ", group " + std::to_string(g + 1);
      groups.push_back({group + ", 1 variable", one});
      groups.push_back({group + ", 2 variables", two});
    }
  }
  return groups;
}

// The same values less kGroupsCentre, which is exact.
inline Sample<double> near_zero(Sample<double> far) {
  for (double& value : far.cells) value -= kGroupsCentre;
  return far;
}

}  // namespace zeb::test
