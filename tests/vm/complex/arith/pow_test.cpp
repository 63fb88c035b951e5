// Complex Pow and Powx.
#include "simd/environment.h"
#include "support/vm_accuracy.h"

namespace zeb::test {
namespace {

// The tables of zPowx take the exponent by address, so it is called through its entries.
Function double_powx() {
  static const std::array unit{_arqzPowx_50, _arqzPowx_HA, _arqzPowx_26};
  static const std::array strided{_arqzPowxI_50, _arqzPowxI_HA, _arqzPowxI_26};
  return describe("zPowx", unit.data(), strided.data());
}

// No table cuts the binades of the parts. A double result is exp(w) for w = b ln a with each part
// of ln a, each product and each sum rounded to double, which puts an absolute error of up to
// 5.42 |b| |ln a| units of 2^-53 into w and a relative one as large into the result: at most
// 5.42 |b| |ln a| + 1 ulp. The roundings seldom add up so, and the sweep finds up to about 2.7 ulp
// for each unit of |b| |ln a|, which stays below 4.7 in the first double row, below 70 in the
// second and below 700 in the third, where a base of any size meets an exponent of moderate size.
std::vector<AccuracyRow> rows(Function c, Function z) {
  const Range small = linear(-1, 1), moderate = linear(-10, 10), base = either_sign(linear(0.5, 2));
  const Range wide = either_sign(logarithmic(0x1p-70, 0x1p70));
  const auto row = [](Function f, std::vector<Region> regions, double bound) {
    return AccuracyRow{.function = f,
                       .reference = mpc_pow,
                       .regions = std::move(regions),
                       .bounds = all_slots(bound),
                       .cost = 8,
                       .sweep_sixteenths = false};
  };
  return {
      row(c, {moderate, {wide, wide, linear(-3, 3)}, {wide, wide, moderate}}, 0.71),
      row(z, {{base, base, small}}, 8),
      row(z, {moderate, {wide, wide, small}}, 150),
      row(z, {{wide, wide, moderate}}, 1500),
  };
}

const bool registered = register_accuracy(rows(VM(cPow), VM(zPow))) &&
                        register_accuracy(rows(VM(cPowx), double_powx()));

TEST(Pow, SpecialValuesAndOverflow) {
  for (const Function& f : {VM(cPow), VM(zPow), VM(cPowx), double_powx()}) {
    expect_cases(f, {
                        {{kNan, 1, 0, 0}, {kNan, kNan}},
                        {{1, 0, 1, kNan}, {kNan, kNan}},
                        {{0, 0, 2, 0}, {0, 0}},
                        {{0, 0, 2, 1}, {0, -0.0}},
                        {{0, 0, -2, 0}, {kInf, kNan}},
                        {{0, 0, 0, 0}, {kNan, kNan}},
                        {{2, 3, 0, 0}, {1, 0}},
                        {{1, 0, kInf, 0}, {kNan, kNan}},
                        {{kInf, 0, 2, 0}, {kInf, kNan}},
                        {{kInf, 0, -2, 0}, {0, 0}},
                        {{0, 1, 2, 0}, {-1, 1.2246467991473532e-16}},
                        {{1e30, 1e30, 17, 0x1p-20}, {kInf, kInf}, ARQ_OVERFLOW},
                        {{1e30, 1e30, 17, 0}, {kInf, kInf}},
                        {{1e30, 0, 17, 0x1p-20}, {kInf, kInf}},
                    });
  }
  expect_cases(VM(cPow),
               {{{2, 0, 3, 0}, {8, 0}}, {{2, 0, -140, 0}, {0x1p-140, 0}, ARQ_OK, kUnderflowFlag}});
}

TEST(Pow, FollowsTheCallersRoundingAndNotTheFlushMode) {
  expect_cases(VM(cPow), {{{0x1p-140, 0, 1, 0}, {0x1p-140, 0}}}, {.mode = ARQ_FLUSH_ON});

  const ComplexFloat five{5, 0}, half{0.5, 0};
  ComplexFloat root;
  {
    const SseGuard toward_zero({0x6000, 0x6000});
    _arqcPow(1, &five, &half, &root);
  }
  EXPECT_EQ(root.re, 0x1.1e3778p1f);  // the nearest float is the next one
}

// The exact power is 878 ulp from this result, which is within 0.3 ulp of the exponential of the
// product rounded to double.
TEST(Pow, RoundsTheProductOfTheExponentAndTheLogarithmToDouble) {
  expect_cases(
      VM(zPow),
      {{{-0x1.ffffffe1780f8p+69, 0x1.0f0828c0bc12cp+3, 0x1.29854472fc7ap+3, -0x1.d3f347011c744p+2},
        {0x1.884d9ec4d3982p+682, 0x1.cbdb7a9b7a71ap+683}}});
}

TEST(Powx, ReportsTheBaseAsBothArguments) {
  const ArqErrorRecord report = observe(double_powx(), {1e200, 2e200, 3, 0.5}).reports.at(0);
  EXPECT_EQ(report.arg2, 1e200);
  EXPECT_EQ(report.arg2_im, 2e200);
}

TEST(Powx, DoubleKernelsReadTheExponentOnceFromItsAddress) {
  ComplexDouble z[] = {{2, 0}, {3, 0}};
  zeb_arq_kernel_zPowx_ttab[ARQ_SLOT_HA](2, z, &z[0], z);
  EXPECT_NEAR(z[1].re, 9, 1e-14);
}

}  // namespace
}  // namespace zeb::test
