// Complex Pow and Powx.
#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>
#include <set>

#include "simd/environment.h"
#include "support/stated_figures.h"
#include "support/vm_accuracy.h"
#include "vm/complex/arith/powx.h"
#include "vm/complex/extended_tables.h"
#include "vm/complex/result_cuts.h"

namespace zeb::test {
namespace {

// The logarithm of the base takes its angle from the 80-bit arctangent's table of 513 rows, whose
// rows are a place in [1, 2) of the base's angle: 1 + t/512, for t = 128 q, 256 - 128 q, 256 + 128
// q and 512 - 128 q in the four octants, so that row r meets the next where t is r + 1/2. Few of
// the elements of the regions have parts of like size, and the dense sweep cuts this place at every
// row, over bases of moduli from 3 to 9.9 and exponents of moderate size, which the second double
// row owns. An element given a place keeps its modulus and the sign of its imaginary part, and the
// smaller part moves an ulp at a time until the kernel's own rounding of 128 q gives the place's
// row.
using extended_atan::kNodes, extended_atan::kRows, extended_atan::octant_of, extended_atan::Octant,
    extended_atan::ratio_of, extended_atan::row_of;

double angle_place(const Numbers& e) {
  if (!std::isfinite(e[0]) || !std::isfinite(e[1]) || (e[0] == 0 && e[1] == 0)) return kNan;
  const Octant octant = octant_of(e[0], e[1]);
  const long double t = octant.axis() + octant.turn() * kNodes * ratio_of(e[0], e[1]);
  return static_cast<double>(1 + t / (kRows - 1));
}

void give_angle_place(Numbers& e, double place) {
  const long double modulus = std::hypot(static_cast<long double>(e[0]), e[1]);
  if (!std::isfinite(modulus) || modulus == 0) return;
  const long double t = (kRows - 1) * static_cast<long double>(place - 1);
  const int side = std::min(static_cast<int>(t / kNodes), 3);
  const Octant octant = {side == 1 || side == 2, side >= 2};
  const long double q = octant.turn() * (t - octant.axis()) / kNodes;
  const double larger = static_cast<double>(modulus / std::sqrt(1 + q * q));
  const double smaller = static_cast<double>(q * larger);
  double& re = e[0];
  double& im = e[1];
  re = std::copysign(octant.steep ? smaller : larger, octant.left ? -1.0 : 1.0);
  im = std::copysign(octant.steep ? larger : smaller, im);

  const int row = static_cast<int>(std::floor(t + 0.5));  // a place at an edge starts the next row
  for (int step = 0; step < 64; ++step) {
    const int reached = row_of(re, im);
    if (reached == row || reached < 0) return;
    double& part = octant_of(re, im).steep ? re : im;
    const bool grow = (reached < row) == (octant_of(re, im).turn() > 0);
    part = std::copysign(std::nextafter(std::abs(part), grow ? kInf : 0.0), part);
  }
}

std::vector<double> places_where_angle_rows_meet() {
  std::vector<double> edges = {1, 2};
  for (int r = 0; r + 1 < kRows; ++r) edges.push_back(1 + (r + 0.5) / (kRows - 1));
  return joined_edges({edges});
}

SweepCut angle_rows() {
  const Range re = either_sign(linear(3, 7)), im = either_sign(linear(0, 7));
  return {.of = angle_place,
          .give = give_angle_place,
          .edges = places_where_angle_rows_meet,
          .regions = {{re, im, linear(-1, 1)}, {re, im, linear(-10, 10)}}};
}

// The logarithm core takes the real part of ln a as log1p(|a|^2 - 1) where that is at most 0.03, in
// pieces by its binade, and by the series of its logarithm of |a|^2 from 0.96875 to 1.0625305:
// pieces that few bases of the regions reach. The dense sweep cuts |a|^2 - 1 at their ends, as it
// cuts Log10's, from 2^-100 up, over bases whose smaller part lies from 2^-7 to 0.45 where that
// leaves |a|^2 - 1 and from about its square root otherwise, and exponents with parts from 1/4 to
// 1, which the second double row's regions draw most densely (the first row's holds only bases
// with both parts from 1/2).
SweepCut excess_of_base() {
  const Range parts = either_sign(linear(0.25, 1));
  return norm_excess_cut(
      excesses_where_log1p_pieces_meet(0x1p-100),
      {near_unit_norm(magnitudes(0x1p-100, 0x1.1p-4), magnitudes(0x1p-7, 0.45), {parts})});
}

// ln a as the logarithm core gives it, each part rounded once from a far more precise value (the
// core's are within about 2^-64 of the truth), and w = b ln a as the power forms it.
std::complex<double> logarithm_of_base(const Numbers& e) {
  const long double x = e[0], y = e[1], s = x * x + y * y;
  const long double modulus = std::abs(s - 1) > static_cast<long double>(vm::kNearOne)
                                  ? 0.5L * std::log(s)
                                  : 0.5L * std::log1p(s - 1);
  return {static_cast<double>(modulus), static_cast<double>(std::atan2(y, x))};
}

std::complex<double> exponent_of_power(const Numbers& e) {
  const std::complex<double> l = logarithm_of_base(e);
  return {e[2] * l.real() - e[3] * l.imag(), e[2] * l.imag() + e[3] * l.real()};
}

double part_of(std::complex<double> w, int part) { return part ? w.imag() : w.real(); }

// Pow scales the exponent by a power of two, which scales w exactly. Powx, whose exponent is
// shared, scales the base's logarithm instead, and lands in the binade of the size where the base
// allows: a logarithm of an imaginary part within pi and of a real part within 700, and not below
// about 2^-53 |b|, where the base would round to 1. Neither scales w beyond 1 in modulus, where the
// first row's bound would no longer hold.
void give_size(Numbers& e, int part, double size, bool exponent_is_scalar) {
  const double w = part_of(exponent_of_power(e), part);
  if (!std::isfinite(w) || w == 0) return;
  if (!exponent_is_scalar) {
    const int k = std::ilogb(size) - std::ilogb(w);
    if (std::ldexp(std::abs(exponent_of_power(e)), k) > 1) return;
    e[2] = std::ldexp(e[2], k);
    e[3] = std::ldexp(e[3], k);
    return;
  }
  const std::complex<long double> log = logarithm_of_base(e);
  long double scale = std::abs(size / w);
  if (scale * std::abs(exponent_of_power(e)) > 1) return;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::complex<long double> scaled = scale * log;
    if (std::abs(scaled.imag()) >= std::numbers::pi || std::abs(scaled.real()) >= 700) return;
    const std::complex<long double> a = std::exp(scaled);
    e[0] = static_cast<double>(a.real());
    e[1] = static_cast<double>(a.imag());
    const double moved = part_of(exponent_of_power(e), part);
    if (!std::isfinite(moved) || moved == 0 || std::ilogb(moved) == std::ilogb(size)) return;
    scale = std::ldexp(scale, std::ilogb(size) - std::ilogb(moved));
  }
}

// The 80-bit exponential takes e^x of the real part of w below 2^-5 by four polynomials, from
// 2^-67, 2^-26, 2^-18 and 2^-11 up, and below 2^-67 as 1 + x, and the sine and cosine of the
// imaginary part below 2^-5 by three, from 2^-75, 2^-19 and 2^-11. Few elements of the regions come
// so small, and the dense sweep cuts each part of w at those sizes, over bases whose parts lie from
// 1/2 to 2 in size and exponents with parts from 2^-110 to 1/8, which the first double row judges.
std::vector<SweepCut> sizes_of_the_exponent(bool exponent_is_scalar) {
  const Range base = either_sign(linear(0.5, 2)), tiny = either_sign(logarithmic(0x1p-110, 0x1p-3));
  const auto cut = [=](int part, std::vector<double> sizes) {
    return SweepCut{
        .of = [=](const Numbers& e) { return part_of(exponent_of_power(e), part); },
        .give = [=](Numbers& e, double size) { give_size(e, part, size, exponent_is_scalar); },
        .edges = [=] { return sizes; },
        .regions = {{base, base, tiny}}};
  };
  return {cut(0, {0x1p-100, 0x1p-67, 0x1p-26, 0x1p-18, 0x1p-11, 0x1p-5}),
          cut(1, {0x1p-100, 0x1p-75, 0x1p-19, 0x1p-11, 0x1p-5})};
}

// The modulus of the result, e^(Re w), beside each power of two, where its ulp halves: an element
// is given Re w by scaling the exponent, or in Powx the base's logarithm, only inward, so that |w|,
// which the rows' bounds follow, does not grow.
SweepCut modulus_of_power(bool exponent_is_scalar) {
  return modulus_cut(
      [](const Numbers& e) {
        return static_cast<double>(std::exp(static_cast<long double>(exponent_of_power(e).real())));
      },
      [=](Numbers& e, double m) {
        const double re = exponent_of_power(e).real();
        if (!has_binade(re)) return;
        const long double scale = std::log(static_cast<long double>(m)) / re;
        if (std::abs(scale) > 1) return;
        if (!exponent_is_scalar) {
          for (const int k : {2, 3}) e[k] = static_cast<double>(scale * e[k]);
          return;
        }
        const std::complex<long double> scaled =
            scale * std::complex<long double>(logarithm_of_base(e));
        const std::complex<long double> a = std::exp(scaled);
        e[0] = static_cast<double>(a.real());
        e[1] = static_cast<double>(a.imag());
      });
}

// The results at the ends of the exponential's range, from 2^960 to overflow and from 2^-960 down
// to the subnormals, which the fourth double row's exponents, of at most 690 in size, do not reach.
std::vector<SweepCut> moduli_at_the_ends(bool exponent_is_scalar) {
  std::vector<SweepCut> cuts;
  for (const auto& [least, most] : {std::pair{DBL_TRUE_MIN, 0x1p-960}, {0x1p960, DBL_MAX}}) {
    SweepCut& cut = cuts.emplace_back(modulus_of_power(exponent_is_scalar));
    cut.least = least;
    cut.most = most;
  }
  return cuts;
}

// No table cuts the binades of the parts. A double result is exp(w) for w = b ln a with each part
// of ln a, each product and each sum rounded to double, which puts an absolute error of up to
// 5.42 |b| |ln a| units of 2^-53 into w and a relative one as large into the result: at most
// 5.42 |b| |ln a| + 1 ulp. The roundings seldom add up so, and the sweep finds up to about 2.7 ulp
// for each unit of |b| |ln a|, which stays below 4.7 in the first double row, below 70 in the
// second and below 700 in the third, where a base of any size meets an exponent of moderate size.
// The last row takes |Re w| to where the result overflows or vanishes, and no farther than needed:
// by exponents with real parts from 10 to 400 in size, beyond the second double row's, and
// imaginary parts up to 10, and bases from 2 to 10 in real part and up to 1 in imaginary part, so
// that ln a, of an angle below 1/2, keeps Im w below about 210. There |b| |ln a| stays below 942,
// and the error within the bound that vm.h states, 5106.
constexpr double kLargestProduct = 942;
const std::vector<double> kGrowth = stated_in_header("vm.h", "to at most {} |b| |Ln(a)| + {} ulp");

std::vector<AccuracyRow> rows(Function c, Function z) {
  const Range small = linear(-1, 1), moderate = linear(-10, 10), base = either_sign(linear(0.5, 2));
  const Range wide = either_sign(logarithmic(0x1p-70, 0x1p70));
  const auto row = [](Function f, std::vector<Region> regions, double bound,
                      std::vector<SweepCut> cuts = {}) {
    return AccuracyRow{.function = f,
                       .reference = mpc_pow,
                       .regions = std::move(regions),
                       .bounds = all_slots(bound),
                       .cost = 8,
                       .sweep_sixteenths = false,
                       .sweep_cuts = std::move(cuts)};
  };
  const bool scalar = z.second_argument_is_scalar;
  std::vector<SweepCut> small_exponents = sizes_of_the_exponent(scalar);
  small_exponents.push_back(modulus_of_power(scalar));
  AccuracyRow single = row(c, {moderate, {wide, wide, linear(-3, 3)}, {wide, wide, moderate}}, 0.71,
                           {modulus_of_power(c.second_argument_is_scalar), excess_of_base()});
  // Where a search under the caller's rounding up found the float functions' worst: a^b lies just
  // below 2^7 in modulus, b ln a rounded up takes the double result to 2^7 or past it, and its
  // rounding to float, up again, to the float above 2^7, 2 ulps off. There the modulus lies a
  // relative 2^-108.7 below 2^7, which the judge cannot tell from 2^7, and finds 1 ulp; with a.re
  // at -0x1.2p-29 it lies 2^-53.8 below, the result is the same, and the judge sees the 2 ulps.
  for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
    single.climbs_from.push_back({slot, {-0x1.aa57e0p-57, 0x1p-1, -7, 0}});
    single.climbs_from.push_back({slot, {-0x1.2p-29, 0x1p-1, -7, 0}});
  }
  return {
      single,
      row(z, {{base, base, small}}, 10, small_exponents),
      row(z, {moderate, {wide, wide, small}}, 150,
          {angle_rows(), excess_of_base(), modulus_of_power(scalar)}),
      row(z, {{wide, wide, moderate}}, 1500, {modulus_of_power(scalar)}),
      row(z, {{linear(2, 10), small, either_sign(linear(10, 400)), moderate}},
          kGrowth[0] * kLargestProduct + kGrowth[1], moduli_at_the_ends(scalar)),
  };
}

const bool registered = register_accuracy(rows(VM(cPow), VM(zPow))) &&
                        register_accuracy(rows(VM(cPowx), double_powx()));

// An element given any place within a row, or at either end of its piece of the cut, reaches that
// row of the arctangent, keeps its modulus and the sign of its imaginary part, and stays within the
// second double row's region; and the pieces meet every row. Only a ratio below 2^-12, which takes
// the angle without a node, reaches no row.
TEST(Pow, BasesGivenAnAnglesPlaceReachItsRowOfTheArctangent) {
  const SweepCut cut = angle_rows();
  const std::vector<double> edges = cut.edges();
  ASSERT_EQ(std::ssize(edges), kRows + 1);
  Random random(31);
  const auto expect_row = [&](double place, int row) {
    Numbers e(4);
    const Region& region = cut.regions[random() % cut.regions.size()];
    for (size_t n = 0; n < e.size(); ++n) e[n] = region[std::min(n, region.size() - 1)](random);
    const Numbers drawn = e;
    cut.give(e, place);
    const int reached = row_of(e[0], e[1]);
    EXPECT_TRUE(reached == row || (reached < 0 && ratio_of(e[0], e[1]) < 0x1p-12))
        << "place " << place << " reaches row " << reached << ", not " << row;
    EXPECT_NEAR(std::hypot(e[0], e[1]), std::hypot(drawn[0], drawn[1]), 1e-14);
    EXPECT_LT(std::max(std::abs(e[0]), std::abs(e[1])), 10);
    EXPECT_EQ(std::signbit(e[1]), std::signbit(drawn[1]));
    EXPECT_NEAR(cut.of(e), place, 1e-12);
    return reached;
  };
  const Range within_a_row = linear(-0.5, 0.5);
  for (int i = 0; i < 20000; ++i) {
    const int row = random() % kRows;
    const double t = std::clamp(row + within_a_row(random), 0.0, kRows - 1.0);
    expect_row(1 + t / (kRows - 1), row);
  }
  std::set<int> met;
  for (int row = 0; row < kRows; ++row) {
    met.insert(expect_row(edges[row], row));
    met.insert(expect_row(std::nextafter(edges[row + 1], 0.0), row));
  }
  met.erase(-1);
  EXPECT_EQ(std::ssize(met), kRows);
}

// A base given |a|^2 - 1 anywhere within a piece of the logarithm core, or at its lower end, lands
// in that piece, keeps the exponent and keeps its smaller part from about 2^-50 to 1/2, within the
// second double row's regions and out of the first row's.
TEST(Pow, BasesGivenAnExcessLandInItsPieceOfTheLogarithm) {
  const SweepCut cut = excess_of_base();
  const std::vector<double> edges = cut.edges();
  const Region& region = cut.regions.front();
  Random random(33);
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    for (const double sign : {1, -1}) {
      for (int n = 0; n < 40; ++n) {
        Numbers e(4);
        for (size_t k = 0; k < e.size(); ++k) e[k] = region[std::min(k, region.size() - 1)](random);
        const Numbers drawn = e;
        const double d = sign * edges[i] * std::pow(edges[i + 1] / edges[i], n / 40.0);
        cut.give(e, d);
        const double landed = sign * norm_excess(e);
        EXPECT_TRUE(edges[i] <= landed && landed < edges[i + 1]) << d << to_text(e);
        const double smaller = std::min(std::abs(e[0]), std::abs(e[1]));
        EXPECT_TRUE(0x1p-51 < smaller && smaller < 0.5) << d << to_text(e);
        EXPECT_EQ(e[2], drawn[2]);
        EXPECT_EQ(e[3], drawn[3]);
      }
    }
  }
}

// An element given a size of a part of w lands in its binade wherever w, scaled, stays within 1/2
// in modulus, and in Powx the base's logarithm too stays within reach: an imaginary part below 3
// and a modulus above 2^-40, so that the base that it moves to is not rounded to 1. Nearly every
// element of Pow lands, and more than half of those of Powx.
TEST(Pow, ExponentsGivenASizeReachItsBinade) {
  Random random(32);
  for (const bool exponent_is_scalar : {false, true}) {
    for (int part : {0, 1}) {
      const SweepCut cut = sizes_of_the_exponent(exponent_is_scalar)[part];
      const Region& region = cut.regions.front();
      const Range size = logarithmic(0x1p-100, 0x1p-5);
      int reached = 0;
      for (int i = 0; i < 4000; ++i) {
        Numbers e = {region[0](random), region[1](random), region[2](random), region[2](random)};
        const double wanted = size(random);
        const double ratio = std::abs(wanted / cut.of(e));
        const std::complex<double> scaled = ratio * logarithm_of_base(e);
        const bool within_reach =
            ratio * std::abs(exponent_of_power(e)) <= 0.5 &&
            (!exponent_is_scalar || (std::abs(scaled.imag()) < 3 && std::abs(scaled) > 0x1p-40));
        cut.give(e, wanted);
        reached += std::ilogb(cut.of(e)) == std::ilogb(wanted);
        if (!within_reach) continue;
        EXPECT_EQ(std::ilogb(cut.of(e)), std::ilogb(wanted))
            << to_text(e) << (exponent_is_scalar ? " in Powx" : " in Pow");
      }
      EXPECT_GE(reached, exponent_is_scalar ? 2000 : 3960) << (exponent_is_scalar ? "Powx" : "Pow");
    }
  }
}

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

// The caller's flush bits reach the product b ln a, which reads a subnormal part of b as zero, and
// in float the widened arguments and the parts rounded to float, but not the 80-bit logarithm and
// exponential, which keep a subnormal double base and its power.
TEST(Pow, TheCallersFlushBitsReachTheProductAndTheFloatPartsAlone) {
  const Numbers tiny_exponent = {2, 0, 1, 5e-324}, subnormal_base = {0x1p-1070, 0, 1, 0};
  const Numbers subnormal_float_base = {0x1p-140, 0, 1, 0};
  EXPECT_GT(evaluate(VM(zPow), tiny_exponent)[1], 0);
  EXPECT_EQ(evaluate(VM(cPow), subnormal_float_base), (Numbers{0x1p-140, 0}));
  const SseGuard flushing(kSseFlushing);
  EXPECT_EQ(evaluate(VM(zPow), tiny_exponent), (Numbers{2, 0}));
  EXPECT_EQ(evaluate(VM(zPow), subnormal_base), (Numbers{0x1p-1070, 0}));
  EXPECT_EQ(evaluate(VM(cPow), subnormal_float_base), (Numbers{0, 0}));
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
