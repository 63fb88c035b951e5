// The reductions of large angles, called directly: their low parts, and their ranges below the
// kernels' limits, show in no result of the functions.
#include <gtest/gtest.h>

#include <cfloat>

#include "vm/trig/reduce_large.h"
#include "vm/trig/reduce_scalar.h"
#include "vm/trig/sincos_scalar.h"

namespace zeb::vm {
namespace {

// Serves both reductions: count is a node in the first test and a quadrant in the second. Only x
// is listed, as the loops derive what -x must give by negating all three results.
struct Reduced {
  double x;
  u32 count;
  double hi, lo;
};

template <class T>
void expect_nodes(std::initializer_list<Reduced> cases) {
  for (const auto& [x, node, hi, lo] : cases) {
    // Lane 0 holds x and lane 1 holds -x, so one call checks both signs.
    const auto angle = reduce_large(splat<Vec<T>>(x) * Vec<T>{1, -1});
    const auto lane = [&](int j) {
      return std::tuple<u32, T, T>(angle.node[j], angle.r.hi[j], angle.r.lo[j]);
    };
    EXPECT_EQ(lane(0), std::tuple(node, T(hi), T(lo))) << x;
    // The minus wraps modulo 2^32 before the remainder is taken, which works since the nodes per
    // turn divide 2^32. In double, 65537 is 10430 turns and 3.377246, or 275 steps of 2π/512 and
    // 0.002488; -65537 must then give node 512 - 275 = 237.
    EXPECT_EQ(lane(1), std::tuple(-node % kNodesPerTurn<T>, T(-hi), T(-lo))) << -x;
  }
}

TEST(Reduction, ToTheNearestNode) {
  expect_nodes<float>({{10000.001, 141, -0.00750781782, 1.27784006e-10},
                       {123456, 162, -0.000993666705, -9.94049287e-12},
                       {FLT_MAX, 234, -0.00908809248, -1.38129508e-10}});
  expect_nodes<double>({{DBL_TRUE_MIN, 0, DBL_TRUE_MIN, 0},
                        {0x1p-20, 0, 0x1p-20, 0},
                        {65537, 275, 0.002488383564634964, -1.6657095211092363e-19},
                        {1e5, 253, 0.0010591222006818852, -7.525602132860929e-20},
                        {1e22, 429, -0.0016141494030211968, -2.2316809476449305e-20}});
}

TEST(Reduction, ToTheNearestQuadrant) {
  // 2^17 is 83443 quarter turns and 0.042103, and 83443 % 4 = 3; for -2^17 the quadrant is -3 % 4
  // = 1 in unsigned arithmetic.
  const Reduced cases[] = {
      {0x1p17, 3, 0.04210325344140148, 2.749716034614147e-18},
      {0x1p23, 2, -0.44698443334009846, -1.994004930687744e-18},
      {0x1p24 + 2, 1, -0.46476519347509354, -9.70919858748532e-18},
      {0x1p30, 0, -0.6653397029163253, -4.926984189897372e-17},
      {0x1p54, 1, 0.45710322723059693, 2.6419109826094337e-17},  // the first window's last binade
      {0x1p79, 0, -0.5159693243550164, 1.6137744502982835e-17},
      {5.319372648326541e+255, 1, 4.687165924254628e-19, -4.372052643623057e-36},
      {DBL_MAX, 2, -0.004961975150787273, -3.6564386774443156e-19},
  };
  const auto reduce = [](double x) {
    const auto [quadrant, r] = zeb_arq_kernel_dTrigReduceLarge(x);
    return std::tuple(quadrant, r.hi, r.lo);
  };
  for (const auto& [x, quadrant, hi, lo] : cases) {
    EXPECT_EQ(reduce(x), std::tuple(quadrant, hi, lo)) << x;
    EXPECT_EQ(reduce(-x), std::tuple(-quadrant % 4, -hi, -lo)) << -x;
  }
}

TEST(Reduction, ScalarSinCosTakesSmallArgumentsToo) {
  const double cases[][3] = {{-0.0, -0.0, 1},
                             {-1e-300, -1e-300, 1},
                             {-1, -0.8414709848078965, 0.5403023058681398},
                             {65536, 0.6920654538227232, -0.7218347509126642}};
  for (const auto& [x, sin, cos] : cases) {
    // Comparing bits tells -0.0 from 0.0, which == takes as equal, so the first case holds the
    // sine to the sign of its zero.
    EXPECT_EQ(bits(scalar_sincos(x).sin), bits(sin)) << x;
    EXPECT_EQ(scalar_sincos(x).cos, cos) << x;
  }
}

}  // namespace
}  // namespace zeb::vm
