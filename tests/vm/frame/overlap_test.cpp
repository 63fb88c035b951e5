// Which results of a call lie on which of its arguments, for every layout the walk must tell apart.
#include <gtest/gtest.h>

#include "vm/frame/overlap.h"

namespace zeb::vm {
namespace {

double x[64];

struct Case {
  const char* layout;
  Array<const double> a;
  Array<double> r;
  i64 first;
  bool meets_another, meets_any;
};

TEST(Overlap, ResultsMeetArgumentsOfOtherElementsOrTheirOwn) {
  const Case cases[] = {
      {"apart", {x, 1}, {x + 32, 1}, 0, false, false},
      {"in place", {x, 1}, {x, 1}, 0, false, true},
      {"in place, strided", {x, 3}, {x, 3}, 0, false, true},
      {"in place, backwards", {x + 30, -2}, {x + 30, -2}, 0, false, true},
      {"in place, increment 0", {x, 0}, {x, 0}, 0, true, true},
      {"one argument for every result", {x, 0}, {x + 8, 1}, 0, false, false},
      {"every result on one argument", {x + 8, 1}, {x + 10, 0}, 0, true, true},
      {"one element on", {x, 1}, {x + 1, 1}, 0, true, true},
      {"one element back", {x + 1, 1}, {x, 1}, 0, true, true},
      {"between each other", {x, 2}, {x + 1, 2}, 0, true, true},
      {"forwards over backwards", {x, 1}, {x + 15, -1}, 0, true, true},
      {"met only before `first`", {x, 1}, {x + 8, 1}, 8, false, false},
      {"met from `first` on", {x, 1}, {x + 8, 1}, 4, true, true},
  };
  for (const Case& c : cases) {
    const UnaryCall<double> call{"", 16, {c.a}, {c.r}};
    EXPECT_EQ(results_meet_arguments(call, c.first, false), c.meets_another) << c.layout;
    EXPECT_EQ(results_meet_arguments(call, c.first, true), c.meets_any) << c.layout;
  }
}

// Each of two results and two arguments counts, and only elements of the same type can be one.
TEST(Overlap, EveryArrayOfTheCallCounts) {
  const TwoResultCall<double> second_on_argument{"", 8, {{x, 1}}, {{x + 32, 1}, {x + 4, 1}}};
  EXPECT_TRUE(results_meet_arguments(second_on_argument, 0, false));
  const BinaryCall<double> on_second_argument{"", 8, {{x, 1}, {x + 16, 1}}, {{x + 16, 1}}};
  EXPECT_FALSE(results_meet_arguments(on_second_argument, 0, false));
  EXPECT_TRUE(results_meet_arguments(on_second_argument, 0, true));
  // The real parts of complex arguments under their moduli.
  ComplexDouble z[8];
  const UnaryCall<ComplexDouble, double> moduli{
      "", 8, {{z, 1}}, {{reinterpret_cast<double*>(z), 2}}};
  EXPECT_TRUE(results_meet_arguments(moduli, 0, false));
}

}  // namespace
}  // namespace zeb::vm
