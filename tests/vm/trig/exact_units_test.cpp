// Sind, Cosd and Tand; Sinpi, Cospi and Tanpi.
#include <bit>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "simd/environment.h"
#include "support/vm_errors.h"
#include "vm/trig/degrees_scalar.h"
#include "vm/trig/exact_sine.h"
#include "vm/trig/half_turn_kernel.h"

namespace zeb::test {
namespace {

constexpr Scope kNotEP{.ep = false};

template <auto kFunction>
int in_degrees(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  return kFunction(result, x, 360, rounding);
}

enum class Ratio { kSine, kCosine, kTangent };

// A rough form of the sine, cosine or tangent of an angle of which `right_angle` units make a right
// angle, in long double. What is left of the angle after whole turns (fmod is exact), less the
// nearest multiple of a right angle (exact by Sterbenz's lemma), is at most about half a right
// angle; it is turned into radians with two roundings of 64 bits, and there the ratio's condition
// is at most π/2, so the result is off by a few units of long double, 2^-9 ulp of a double or so.
template <Ratio kRatio>
void rough_in_turns(mpfr_ptr result, mpfr_srcptr angle, double right_angle) {
  const double rest = std::fmod(mpfr_get_d(angle, MPFR_RNDN), 4 * right_angle);
  if (std::isnan(rest)) {
    mpfr_set_nan(result);  // of an infinity or a NaN, left to the exact reference
    return;
  }
  const double quadrant = std::nearbyint(rest / right_angle);
  const long double radians =
      (rest - quadrant * right_angle) * (std::numbers::pi_v<long double> / (2 * right_angle));
  int turn = (static_cast<int>(quadrant) % 4 + 4) % 4;
  long double value;
  if (kRatio == Ratio::kTangent) {
    value = turn % 2 ? -1 / std::tan(radians) : std::tan(radians);
  } else {
    if (kRatio == Ratio::kCosine) turn = (turn + 1) % 4;  // cos a = sin(a + a right angle)
    value = turn % 2 ? std::cos(radians) : std::sin(radians);
    if (turn >= 2) value = -value;
  }
  mpfr_set_ld(result, value, MPFR_RNDN);
}

template <Ratio kRatio>
void rough_in_degrees(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t) {
  rough_in_turns<kRatio>(result, x, 90);
}

template <Ratio kRatio>
void rough_in_half_turns(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t) {
  rough_in_turns<kRatio>(result, x, 0.5);
}

// Over 2·10^4 arguments in each region that the double rows draw from and among the subnormals, the
// rough forms come to 1.22e-3 ulp (the tangents) and 8.4e-4 (the sines and cosines); the margin is
// thirteen times the larger.
constexpr double kRoughTurnsMargin = 0x1p-6;

const Reference kSind{in_degrees<mpfr_sinu>, rough_in_degrees<Ratio::kSine>, kRoughTurnsMargin};
const Reference kCosd{in_degrees<mpfr_cosu>, rough_in_degrees<Ratio::kCosine>, kRoughTurnsMargin};
const Reference kTand{in_degrees<mpfr_tanu>, rough_in_degrees<Ratio::kTangent>, kRoughTurnsMargin};
const Reference kSinpi{mpfr_sinpi, rough_in_half_turns<Ratio::kSine>, kRoughTurnsMargin};
const Reference kCospi{mpfr_cospi, rough_in_half_turns<Ratio::kCosine>, kRoughTurnsMargin};
const Reference kTanpi{mpfr_tanpi, rough_in_half_turns<Ratio::kTangent>, kRoughTurnsMargin};

// Multiples of a right angle, and numbers at every small distance from them.
Range near_right_angles(double right_angle, double most) {
  return either_sign([=](Random& random) {
    const double offset = either_sign(logarithmic(0x1p-54, 0x1p-6))(random);
    return (std::floor(logarithmic(1, most)(random)) + offset) * right_angle;
  });
}

// Magnitudes from `least` to `most`. Up to `large` they pass every limit between two paths.
std::vector<Region> angles(double right_angle, double least, double large, double most) {
  return {linear(-4 * right_angle, 4 * right_angle), either_sign(logarithmic(1, large)),
          near_right_angles(right_angle, std::sqrt(large)), either_sign(logarithmic(least, most))};
}

auto float_degrees() { return angles(90, FLT_TRUE_MIN, 0x1p54, FLT_MAX); }
auto double_degrees(double least = DBL_TRUE_MIN) { return angles(90, least, 0x1p80, DBL_MAX); }
auto float_half_turns(double least = FLT_TRUE_MIN) { return angles(0.5, least, 0x1p33, FLT_MAX); }
auto double_half_turns(double least = DBL_TRUE_MIN) { return angles(0.5, least, 0x1p61, DBL_MAX); }

std::vector<Region> between(double least, double most) {
  return {either_sign(logarithmic(least, most))};
}

// The rows that the kernels read, by their own steps: the multiple of 4096 · 360 taken off, and the
// nearest step of 360/512 or 180/256, from the shifted sum's low bits.
int degree_row(double angle, u64 rows) {
  const double turns = (angle * 0.002777777777777778 + 0x1.8p64) - 0x1.8p64;
  const double rest = angle - turns * 360;
  return std::bit_cast<u64>(rest * 1.4222222222222223 + 0x1.8p52) & (rows - 1);
}

int ha_degree_row(double x) { return degree_row(std::abs(x), 512); }
int tand_row(double x) { return degree_row(x, 256); }

// The even degree nearest |x| mod 360 folded onto [0, 90], and the whole degree of |x| mod 360
// within its quadrant, with 90 added where the quadrant of the cosine takes the sine's pair.
int scalar_sind_row(double x) {
  double z = std::fmod(std::abs(x), 360);
  if (z >= 180) z -= 180;
  return (static_cast<int>(90 - std::abs(z - 90)) + 1) >> 1;
}

int scalar_cosd_row(double x) {
  int degrees = static_cast<int>(std::fmod(std::abs(x), 360)), quadrant = 1;
  if (degrees > 179) quadrant += 2, degrees -= 180;
  if (degrees > 89) quadrant += 1, degrees -= 90;
  return degrees + (quadrant % 2 ? 0 : 90);
}

// A multiple of 256 taken off (by Sinpi and Cospi only beyond their limit), and the nearest
// multiple of 1/256 in the shifted sum's low bits.
int half_turn_row(double x) {
  double a = std::abs(x);
  if (a > vm::kHalfTurnLimit) a -= (a + 0x1.8p60) - 0x1.8p60;
  return std::bit_cast<u64>(a + 0x1.8p44) & 511;
}

int tanpi_row(double x) {
  const double y = x - ((x + 0x1.8p60) - 0x1.8p60);
  return std::bit_cast<u64>(y + 0x1.8p44) & 255;
}

// A table that the kernels read once a period of the angle, `rows` rows to a `period`, each row
// holding the angles nearest a multiple of period / rows, by the magnitude or by the signed angle;
// and the row that the kernel's own steps read for an angle. A table that folds its period reads
// one row at several places; `row_at` names the row at each of the rows of places.
//
// These tables keep a cut of their own rather than the shared PeriodicRows, which counts a table's
// steps through the periods and lands a number by that count. Here the kernels give only a row,
// taken from what is left after whole turns, and some tables have 90 or 180 rows or read one row
// at two places, so there is no count of steps to land by; the periods of degrees and half turns
// start exactly at multiples that fmod finds, and up to 2^54, where neighbouring doubles lie two
// or four apart, an angle is landed by searching its neighbours for the row.
struct AngleTable {
  double period;
  int rows;
  bool by_magnitude;
  int (*row)(double angle);
  int (*row_at)(int place_row) = nullptr;

  int table_row(int place_row) const { return row_at ? row_at(place_row) : place_row; }
};

const AngleTable kHADegrees{360, 512, true, ha_degree_row};
const AngleTable kTandTable{180, 256, false, tand_row};
const AngleTable kEvenDegrees{180, 90, true, scalar_sind_row,
                              [](int row) { return std::min(row, 90 - row); }};
const AngleTable kWholeDegrees{180, 180, true, scalar_cosd_row};
const AngleTable kHAHalfTurns{2, 512, true, half_turn_row};
const AngleTable kTanpiTable{1, 256, false, tanpi_row};

// The sweep cuts an angle's place within its period, in rows from the multiple of the period below
// it, at the edges of every row of the table, over the periods that `regions` draw. The places are
// lifted by the power of two `place_lift(rows)`, so that those of a period lie in one binade, where
// the sweep draws them evenly, and the period's ends fall in the middle of row 0 rather than at an
// edge, which its draws might stop short of. An argument given a place keeps its period and lands
// in the place's row, an edge starting the row above it, whichever way the kernel rounds there;
// where the kernel reads its row by the magnitude, the place is that of |x| and the argument keeps
// its sign.
double place_lift(int rows) { return std::exp2(std::ceil(std::log2(rows))); }

int row_of_place(double place, int rows) {
  return static_cast<int>(std::lround(place - place_lift(rows))) % rows;
}

// The angle nearest `angle`, within a few ulps, that the kernel reads in the row of a place.
double landed(const AngleTable& table, double angle, int place_row) {
  const int row = table.table_row(place_row);
  double up = angle, down = angle;
  for (int ulps = 0; ulps < 8; ++ulps) {
    if (table.row(up) == row) return up;
    if (table.row(down) == row) return down;
    up = std::nextafter(up, kInf), down = std::nextafter(down, -kInf);
  }
  return angle;
}

SweepCut rows_of_period(const AngleTable& table, std::vector<Region> regions) {
  const double period = table.period, lift = place_lift(table.rows), width = period / table.rows;
  const int rows = table.rows;
  const bool by_magnitude = table.by_magnitude;
  const auto angle = [=](const Numbers& e) { return by_magnitude ? std::abs(e[0]) : e[0]; };
  // The multiple of the period at or below the angle, exactly.
  const auto period_start = [=](double a) {
    const double rest = std::fmod(a, period);
    return a - rest - (rest < 0 ? period : 0);
  };
  std::vector<double> edges = {lift};
  for (int j = 0; j < rows; ++j) edges.push_back(lift + j + 0.5);
  edges.push_back(lift + rows);
  return {
      .of = [=](const Numbers& e) { return (angle(e) - period_start(angle(e))) / width + lift; },
      .give =
          [=](Numbers& e, double place) {
            const double a = period_start(angle(e)) + (place - lift) * width;
            const double x = landed(table, a, row_of_place(place, rows));
            e[0] = by_magnitude ? std::copysign(std::abs(x), e[0]) : x;
          },
      .edges = [=] { return edges; },
      .regions = std::move(regions)};
}

// The periods that hold the magnitudes from 1 to `most`, the first among them.
std::vector<Region> periods_up_to(double most) { return between(1, most); }

// Sind and Cosd in high accuracy read one of 512 rows of sines and cosines at steps of 360/512
// degrees, the one nearest |x| mod 360; Tand, in every accuracy, one of 256 at steps of 180/256
// nearest x mod 180. From 2^52 the neighbours of an argument lie farther apart than a row. Sind's
// are cut in both of its accuracy rows, since the second judges the arguments above 2^26.
const SweepCut kSindRows = rows_of_period(kHADegrees, periods_up_to(vm::kDoubleSindLimit));
const SweepCut kLargeSindRows = rows_of_period(kHADegrees, between(0x1.0001p26 + 360, 0x1p52));
const SweepCut kCosdRows = rows_of_period(kHADegrees, periods_up_to(0x1p52));
const SweepCut kTandRows = rows_of_period(kTandTable, periods_up_to(0x1p52));

// The special routines behind Sind's low accuracy and enhanced performance fold |x| mod 180 onto
// [0, 90] and read the row of the even degree nearest to it, of 46; those behind Cosd's, for
// |x| from 2^52, the row of |x| mod 90 in whole degrees, of 90, in its sine or its cosine by the
// quadrant. Every even degree is a remainder that arguments of each binade below 2^54 leave, and
// every degree one that those below 2^53 leave; beyond them every double is a multiple of 4, or 2.
const SweepCut kScalarSindRows = rows_of_period(kEvenDegrees, between(0x1.0001p26 + 180, 0x1p54));
const SweepCut kScalarCosdRows = rows_of_period(kWholeDegrees, between(0x1.0001p52 + 180, 0x1p53));

// Sinpi and Cospi in high accuracy read one of 512 rows, the one of |x| rounded to a multiple of
// 1/256, modulo 2; Tanpi one of 256, that of x so rounded, modulo 1. From 2^45 the neighbours of
// an argument lie farther apart than a row.
const SweepCut kHalfTurnRows = rows_of_period(kHAHalfTurns, periods_up_to(0x1p45));
const SweepCut kTanpiRows = rows_of_period(kTanpiTable, periods_up_to(0x1p45));

constexpr Bounds kFloatSine{2.3, 0.501, 2700};
constexpr double kDoubleSineEP = relative(6.83e-9);
constexpr double kDoubleTandEP = relative(4.8e-9), kDoubleTanpiEP = relative(1.51e-10);

const bool registered = register_accuracy({
    {VM(sSind), in_degrees<mpfr_sinu>, float_degrees(), kFloatSine},
    {VM(sCosd), in_degrees<mpfr_cosu>, float_degrees(), kFloatSine},
    {VM(sTand), in_degrees<mpfr_tanu>, float_degrees(), {1.6, 0.52, 6.5}},
    // HA leaves the tiny arguments to the special routine, which takes the subnormals apart; LA's
    // polynomial takes the peak apart; LA and EP leave the large arguments to the special routine,
    // whose shifter grows from 2^44. This row and that of the large arguments share the arguments
    // about those two, each judging those it draws most densely, and both aim at them.
    {.function = VM(dSind),
     .reference = kSind,
     .regions = double_degrees(),
     .bounds = {3, 0.51, kDoubleSineEP},
     .sweep_cuts = {kSindRows},
     .path_switches = {vm::kTinyDegrees<double>, DBL_MIN, vm::kSindPeakFrom, vm::kDoubleSindLimit,
                       vm::kSindGrowingShifterFrom}},
    {.function = VM(dCosd),
     .reference = kCosd,
     .regions = double_degrees(),
     .bounds = {3, 0.51, kDoubleSineEP},
     .sweep_cuts = {kCosdRows},
     .path_switches = {vm::kCosdPeakWidth, vm::kDoubleCosdLimit}},
    // HA reaches 0.524 ulp at 888901.72983171348, within the 0.6 that its steps promise.
    {.function = VM(dTand),
     .reference = kTand,
     .regions = double_degrees(vm::kTinyDegrees<double>),
     .bounds = {3.5, 0.53, kDoubleTandEP},
     .sweep_cuts = {kTandRows},
     .path_switches = {vm::kTinyDegrees<double>, vm::kDegreeLimit<double>}},
    {VM(sSinpi), mpfr_sinpi, float_half_turns(), kFloatSine},
    {VM(sCospi), mpfr_cospi, float_half_turns(), kFloatSine},
    {VM(sTanpi), mpfr_tanpi, float_half_turns(0x1p-103), {3.5, 0.52, 650}},
    {.function = VM(dSinpi),
     .reference = kSinpi,
     .regions = double_half_turns(DBL_MIN),
     .bounds = {3.5, 0.51, kDoubleSineEP},
     .sweep_cuts = {kHalfTurnRows},
     .path_switches = {vm::kTinyHalfTurns<double>, vm::kHalfTurnLimit,
                       vm::kHalfTurnPolynomialLimit<double>, vm::kOnlyWholeTurnsFrom<double>}},
    // LA's polynomial reaches 3.111 ulp at -324.96567829646136, and at every argument that leaves
    // its remainder.
    {.function = VM(dCospi),
     .reference = kCospi,
     .regions = double_half_turns(),
     .bounds = {3.15, 0.51, kDoubleSineEP},
     .sweep_cuts = {kHalfTurnRows},
     .path_switches = {vm::kHalfTurnLimit, vm::kOnlyWholeTurnsFrom<double>}},
    // LA's quotient of its two polynomials reaches 3.663 ulp at 0x1.f67db8p-3, where the result
    // lies just below 1, and at every argument that leaves that remainder; the sweep's search finds
    // 3.9600 beside 25/4 at 0x1.8ffffff0fd202p+2, and HA 0.5296 at 0x1.002b438ed948cp+11.
    {.function = VM(dTanpi),
     .reference = kTanpi,
     .regions = double_half_turns(DBL_MIN),
     .bounds = {3.97, 0.53, kDoubleTanpiEP},
     .sweep_cuts = {kTanpiRows},
     .path_switches = {vm::kTinyHalfTurns<double>, vm::kTanpiFractionLimit<double>,
                       vm::kOnlyWholeTurnsFrom<double>}},
    // Tiny arguments, which HA multiplies by a rounded constant. The row draws its last binade
    // evenly too, so that it owns the arguments just below the limit, which the row above draws
    // beside it.
    {.function = VM(dTand),
     .reference = kTand,
     .regions = {between(DBL_TRUE_MIN, vm::kTinyDegrees<double>)[0],
                 either_sign(linear(vm::kTinyDegrees<double> / 2, vm::kTinyDegrees<double>))},
     .bounds = all_slots(0.66),
     .path_switches = {vm::kTinyDegrees<double>}},
    {VM(sTanpi), mpfr_tanpi, between(FLT_TRUE_MIN, 0x1p-103), {3.5, 0.97, 650}},
    // Subnormal results, which HA rounds twice.
    {VM(dSinpi), kSinpi, between(DBL_TRUE_MIN, DBL_MIN), {0.86, 0.76, 0.86}},
    {VM(dTanpi), kTanpi, between(DBL_TRUE_MIN, DBL_MIN), {0.86, 0.76, kDoubleTanpiEP}},
    // The special routines behind LA and EP, which the bounds above would not test.
    {.function = VM(dSind),
     .reference = kSind,
     .regions = between(0x1.0001p26, 0x1p80),
     .bounds = all_slots(0.51),
     .sweep_cuts = {kLargeSindRows, kScalarSindRows},
     .path_switches = {vm::kDoubleSindLimit, vm::kSindGrowingShifterFrom,
                       vm::kDegreeLimit<double>}},
    {.function = VM(dCosd),
     .reference = kCosd,
     .regions = between(0x1.0001p52, 0x1p80),
     .bounds = all_slots(0.51),
     .sweep_cuts = {kScalarCosdRows},
     .path_switches = {vm::kDoubleCosdLimit, vm::kDegreeLimit<double>}},
});

// Every region of the double rows, and the binades from the least subnormal to the largest double,
// which the dense sweep cuts.
TEST(ExactUnits, TheRoughReferencesAreWithinTheirMargin) {
  const auto regions_of = [](std::vector<Region> angles) {
    std::vector<std::pair<std::string, Region>> named;
    const char* names[] = {"four right angles", "up to the last path", "near right angles",
                           "any magnitude"};
    for (size_t i = 0; i < angles.size(); ++i) named.push_back({names[i], angles[i]});
    named.push_back({"subnormals", between(DBL_TRUE_MIN, DBL_MIN)[0]});
    return named;
  };
  for (const auto& [f, reference] :
       {std::pair{VM(dSind), kSind}, {VM(dCosd), kCosd}, {VM(dTand), kTand}}) {
    expect_rough_within_margin(f, reference, f.name.c_str(), regions_of(double_degrees()));
  }
  for (const auto& [f, reference] :
       {std::pair{VM(dSinpi), kSinpi}, {VM(dCospi), kCospi}, {VM(dTanpi), kTanpi}}) {
    expect_rough_within_margin(f, reference, f.name.c_str(), regions_of(double_half_turns()));
  }
}

// An argument given a place at either end of a piece or in its middle reaches the piece's row, by
// the kernel's own steps, and stays where the row's regions draw.
TEST(ExactUnits, ArgumentsMeetTheRowsOfTheirTables) {
  const struct {
    const char* name;
    SweepCut cut;
    AngleTable table;
    double least = 0;
  } cuts[] = {
      {"Sind HA", kSindRows, kHADegrees},
      {"Sind HA from 2^26", kLargeSindRows, kHADegrees, 0x1.0001p26},
      {"Cosd HA", kCosdRows, kHADegrees},
      {"Tand", kTandRows, kTandTable},
      {"Sind scalar", kScalarSindRows, kEvenDegrees, 0x1.0001p26},
      {"Cosd scalar", kScalarCosdRows, kWholeDegrees, 0x1.0001p52},
      {"Sinpi and Cospi HA", kHalfTurnRows, kHAHalfTurns},
      {"Tanpi HA", kTanpiRows, kTanpiTable},
  };
  for (const auto& [name, cut, table, least] : cuts) {
    SCOPED_TRACE(name);
    ASSERT_EQ(cut.regions.size(), 1u);
    const std::vector<double> edges = cut.edges();
    ASSERT_EQ(edges.size(), table.rows + 2u);
    Random random(5);
    for (int i = 0; i < 6000; ++i) {
      Numbers element = {cut.regions[0][0](random)};
      const double drawn = element[0];
      const size_t piece = random() % (edges.size() - 1);
      const double middle = (edges[piece] + edges[piece + 1]) / 2;
      const double place =
          std::array{edges[piece], middle, std::nextafter(edges[piece + 1], 0)}[i % 3];
      const int place_row = row_of_place(middle, table.rows);
      cut.give(element, place);
      ASSERT_EQ(table.row(element[0]), table.table_row(place_row)) << drawn << " given " << place;
      if (place == middle) {
        EXPECT_EQ(row_of_place(cut.of(element), table.rows), place_row) << element[0];
      }
      EXPECT_EQ(std::signbit(element[0]), std::signbit(drawn));
      EXPECT_GE(std::abs(element[0]), least);
    }
  }
}

// ---- What holds for all four families ----

struct Family {
  Function sin, cos, tan;
  double right_angle;
  // The sine of a right angle in each slot, for arguments up to the limit. Beyond that it is 1.
  std::array<double, 3> peak = {1, 1, 1};
  double peak_limit = kInf;
};

const Family kFamilies[] = {{VM(sSind), VM(sCosd), VM(sTand), 90, {1, 1, 0.9999962}, 0x1p24 + 90},
                            {VM(dSind), VM(dCosd), VM(dTand), 90},
                            {VM(sSinpi), VM(sCospi), VM(sTanpi), 0.5},
                            {VM(dSinpi), VM(dCospi), VM(dTanpi), 0.5, {1 - 0x1p-53, 1, 1}}};

// Numbers of right angles: small ones, the largest odd ones that make an exact angle, and multiples
// of all sizes.
Numbers exact_counts(const Family& family) {
  const bool is_float = family.sin.is_float;
  const int digits = (is_float ? FLT_MANT_DIG : DBL_MANT_DIG) - (family.right_angle == 90 ? 6 : 0);
  Numbers counts = {0, 1, 2, 3, 4, 5, 6, 7, 8193, 8195};
  for (const int below : {1, 3}) {
    for (const int e : {-3, -2, -1, 0}) counts.push_back(std::ldexp(1, digits + e) - below);
  }
  for (int e = 1; e < (is_float ? FLT_MAX_EXP : DBL_MAX_EXP) - 64; e += 1 + e / 16) {
    counts.push_back(std::ldexp(std::ldexp(1, digits) - 1, e));
  }
  return counts;
}

TEST(ExactUnits, RightAnglesGiveExactValuesAndSignedZeros) {
  for (const Family& family : kFamilies) {
    for (const int slot : {ARQ_SLOT_LA, ARQ_SLOT_HA, ARQ_SLOT_EP}) {
      std::vector<Case> sines, cosines, tangents;
      for (const double count : exact_counts(family)) {
        const int quadrant = std::fmod(count, 4);
        for (const double sign : {1, -1}) {
          const double x = sign * count * family.right_angle;
          const double sin = sign * std::array{0, 1, 0, -1}[quadrant];
          const double cos = std::array{1, 0, -1, 0}[quadrant];
          sines.push_back({x, sin * (std::abs(x) <= family.peak_limit ? family.peak[slot] : 1)});
          cosines.push_back({x, cos});
          tangents.push_back({x, sin / cos});
        }
      }
      const Scope scope{slot == ARQ_SLOT_LA, slot == ARQ_SLOT_HA, slot == ARQ_SLOT_EP};
      expect_cases(family.sin, sines, scope);
      expect_cases(family.cos, cosines, scope);
      expect_cases(family.tan, tangents, scope);
    }
  }
}

TEST(ExactUnits, InfinitiesAreDomainErrorsAndNansPassQuieted) {
  const double signalling = double_from_bits(0xFFF0'0020'0000'0000);
  const double quiet = double_from_bits(0xFFF8'0020'0000'0000);
  for (const Family& family : kFamilies) {
    for (const Function& f : {family.sin, family.cos, family.tan}) {
      expect_cases(f, {{kInf, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                       {-kInf, -kNan, ARQ_DOMAIN_ERROR, kInvalidFlag},
                       {signalling, quiet, ARQ_OK, kInvalidFlag},
                       {quiet, quiet, ARQ_OK, kInvalidFlag}});
    }
  }
}

TEST(ExactUnits, SubnormalsCountAsZerosInFlushMode) {
  constexpr Scope kFlushing{.mode = ARQ_FLUSH_ON};
  for (const Family& family : kFamilies) {
    const double x = (family.sin.is_float ? FLT_MIN : DBL_MIN) / 2;
    expect_cases(family.sin, {{x, 0.0}, {-x, -0.0}}, kFlushing);
    expect_cases(family.cos, {{-x, 1}}, kFlushing);
    expect_cases(family.tan, {{x, 0.0}, {-x, -0.0}}, kFlushing);
  }
}

TEST(ExactUnits, TangentsRaiseAFlagAtPolesAndNotForLargeArguments) {
  constexpr unsigned kSerious = kInvalidFlag | kDivideByZeroFlag | kOverflowFlag;
  for (const Family& family : kFamilies) {
    for (const Form form : kAllForms) {
      const bool divides = form.slot != ARQ_SLOT_HA && family.tan.name != "sTand";
      const auto flags = [&](Numbers x) { return observe(family.tan, x, form).flags & kSerious; };
      SCOPED_TRACE(family.tan.name + form.text());
      EXPECT_EQ(flags({family.right_angle}), divides ? kDivideByZeroFlag : kInvalidFlag);
      EXPECT_EQ(flags({0x1.000002p60, 0x1.000002p100, -FLT_MAX}), 0);
    }
  }
}

// The callers refuse negative lengths; the kernels take them as empty and touch no array.
TEST(ExactUnits, NegativeLengthsAreEmpty) {
  for (const Family& family : kFamilies) {
    for (const Function& f : {family.sin, family.cos, family.tan}) {
      for (const Form form : kAllForms) {
        for (const int n : {-1, -9, INT32_MIN}) f.invoke({form.slot, form.strided, n, {}, {}});
      }
    }
  }
}

// ---- Known results, to the last bit ----

struct BySlot {
  double x, la, ha, ep;
};

void expect_by_slot(const Function& f, std::initializer_list<BySlot> rows) {
  for (const auto& [x, la, ha, ep] : rows) {
    expect_cases(f, {{x, la}}, kOnlyLA);
    expect_cases(f, {{x, ha}}, kOnlyHA);
    expect_cases(f, {{x, ep}}, kOnlyEP);
  }
}

TEST(Sind, Float) {
  expect_by_slot(VM(sSind), {{30, 0.5, 0.5, 0.5000734},
                             {45, 0.70710677, 0.70710677, 0.7072575},
                             {16777216, 0.6946584, 0.6946584, 0.6948057},
                             {16777306, -0.7193398, -0.7193398, -0.71949345}});
  expect_cases(VM(sSind), {{16777308, -0.7431448}, {1e20, -0.99939084}, {-1e20, 0.99939084}});
}

TEST(Cosd, Float) {
  expect_by_slot(VM(sCosd), {{60, 0.5, 0.5, 0.50007355},
                             {45, 0.70710677, 0.70710677, 0.707258},
                             {16777216, -0.7193398, -0.7193398, -0.7194939}});
  expect_cases(VM(sCosd), {{1e20, 0.034899496}, {0x1p60, -0.7193398}});
  expect_cases(VM(sCosd), {{42480.0039, 1}}, kOnlyEP);  // the polynomial gives 1.00000024
}

TEST(Sind, Double) {
  expect_by_slot(VM(dSind),
                 {{30, 0.49999999999999994, 0.5, 0.5000000031000726},
                  {45, 0.7071067811865475, 0.7071067811865476, 0.7071067789050529},
                  {1, 0.01745240643728351, 0.01745240643728351, 0.01745240643769919},
                  {0x1p26, -0.0697564737441253, -0.0697564737441253, -0.06975647377028554}});
  expect_cases(VM(dSind), {{0x1p67, 0.7880107536067219},
                           {0x1.0000000000001p67, 0.6946583704589973},
                           {1e22, -0.984807753012208},
                           {-1e20, 0.984807753012208},
                           {0x1p1023, 0.13917310096006544},
                           {1e-300, 1.7453292519943295e-302},
                           {DBL_MIN, 3.8834864931005e-310}});
  expect_cases(VM(dSind), {{89.99999914622634, 0.9999999999999998}, {89.99999914622636, 1}},
               kOnlyLA);
}

TEST(Cosd, Double) {
  expect_by_slot(VM(dCosd), {{60, 0.49999999999999994, 0.5, 0.5000000031000726},
                             {0x1p52, 0.9612616959383189, 0.9612616959383189, 0.961261702491824}});
  expect_cases(VM(dCosd), {{0x1p67, -0.6156614753256583},
                           {0x1.0000000000001p67, -0.7193398003386512},
                           {1e22, 0.17364817766693036}});
  expect_cases(VM(dCosd), {{8.537736462515938e-07, 1}}, kOnlyLA);
}

TEST(Tand, KnownResults) {
  expect_cases(VM(sTand), {{135, -1}, {-45, -1}, {0x1p-97, 0x1.1df46ap-103}});
  expect_cases(VM(sTand), {{45, 1}, {180 * 4097 + 45, 1}}, kNotEP);
  expect_cases(VM(dTand), {{45, 1},
                           {135, -1},
                           {180 * 4097 + 45, 1},
                           {90 - 0x1p-46, 4031832051015932},
                           {90 + 0x1p-46, -4031832051015932},
                           {0x1p-964, 0x1.1df46a2529d39p-970}});
}

TEST(Tand, LargeArgumentsGiveTheResultsOfTheirRemainders) {
  for (const Form form : kAllForms) {
    EXPECT_EQ(evaluate(VM(sTand), {0x1p38, 0x1p100, -0x1p100, 1}, form),
              evaluate(VM(sTand), {184, 16, -16, 1}, form));
    EXPECT_EQ(evaluate(VM(dTand), {0x1p67, 0x1p100, -0x1p100, 0x1p1023}, form),
              evaluate(VM(dTand), {128, 16, -16, 8}, form));
  }
}

TEST(Sinpi, KnownResults) {
  expect_by_slot(VM(sSinpi), {{0.25, 0.707106769, 0.707106769, 0.707257986},
                              {1.25, -0.707106769, -0.707106769, -0.707257986}});
  expect_cases(VM(sSinpi), {{1e-30, 3.14159272e-30}});
  expect_by_slot(
      VM(dSinpi),
      {{0.25, 0.70710678118654757, 0.70710678118654757, 0.70710677890505291},
       {1.0 / 3, 0.86602540378443849, 0.8660254037844386, 0.86602539982502758},
       {0.1, 0.30901699437494745, 0.30901699437494745, 0.30901699602028393},
       {1e-300, 3.1415926535897929e-300, 3.1415926535897936e-300, 3.1415926535897929e-300},
       {0x1p43 + 0x1p-9, 0.0061358846491544753, 0.0061358846491544753, 0.0061358846491725546}});
  expect_cases(VM(dSinpi),
               {{DBL_TRUE_MIN, 3 * DBL_TRUE_MIN}, {-0x1p-970, -3.1481402981806463e-292}});
}

TEST(Cospi, KnownResults) {
  expect_by_slot(VM(sCospi), {{4194303.75, 0.707106769, 0.707106769, 0.707257986},
                              {1.0 / 3, 0.49999997, 0.49999997, 0.500073493},
                              {0.1, 0.95105648, 0.95105654, 0.951038361}});
  expect_by_slot(VM(dCospi), {{0x1p-54, 1, 1, 1},
                              {0x1p-53, 0.99999999999999989, 1, 0.99999999999999989},
                              {0.25, 0.70710678118654746, 0.70710678118654757, 0.70710677890505291},
                              {1.0 / 3, 0.5, 0.5, 0.50000000310007275},
                              {0.1, 0.95105651629515342, 0.95105651629515353, 0.95105652221628845},
                              {0x1p43 + 0x1p-9, 0.99998117528260122, 0.99998117528260111,
                               0.99998117363228933}});
  // LA's largest error, 3.111 ulp, the same for a small argument with that remainder; the exact
  // result is -0.99419253482148474258.
  expect_cases(
      VM(dCospi),
      {{-324.96567829646136, -0.9941925348214844}, {0.9656782964613626, -0.9941925348214844}},
      kOnlyLA);
}

TEST(Tanpi, KnownResults) {
  expect_by_slot(VM(sTanpi), {{1048576.25, 1, 1, 0.999995232},
                              {0.75, -1, -1, -0.999995232},
                              {0.125, 0.414213568, 0.414213568, 0.41419971},
                              {0.375, 2.41421366, 2.41421366, 2.41429424},
                              {0.49999997, 1.0680708e7, 1.0680707e7, 1.0680711e7},
                              {0.50000006, -5.340354e6, -5.3403535e6, -5.3403555e6},
                              {1e-30, 3.14159254e-30, 3.14159272e-30, 3.1415916e-30},
                              {1e-35, 3.14159274e-35, 3.14159274e-35, 3.14159159e-35}});
  expect_by_slot(
      VM(dTanpi),
      {{0x1p49 + 0.25, 1, 1, 0.9999999998514193},
       {0.75, -1, -1, -0.9999999998514193},
       {0.375, 2.4142135623730954, 2.4142135623730949, 2.4142135625852288},
       {0.1, 0.32491969623290634, 0.32491969623290634, 0.32491969618418004},
       {0.5 - 0x1p-54, 5.734161139222659e15, 5.734161139222659e15, 5.734161138359633e15},
       {1e-300, 3.1415926535897929e-300, 3.1415926535897936e-300, 3.1415926540626213e-300},
       {DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, 3 * DBL_TRUE_MIN}});
  // LA's largest error, 3.663 ulp, the same for a large argument with that remainder; the exact
  // result is 0x1.f146f328eea97a9bp-1.
  expect_cases(
      VM(dTanpi),
      {{0x1.f67db8p-3, 0x1.f146f328eea94p-1}, {0x1.7918c563ecfb7p+28, 0x1.f146f328eea94p-1}},
      kOnlyLA);
}

// ---- The special routines, of whose ranges the kernels use only a part ----

template <class T>
Function in_every_slot(const char* name, ArqStatus (*routine)(T, T&)) {
  return shaped<T, T>(name, 1, 1, false, [=](const Invocation& call) {
    const Operand a = call.arguments[0], r = call.results[0];
    for (int i = 0; i < call.n; ++i) {
      routine(static_cast<T*>(a.data)[i * a.increment], static_cast<T*>(r.data)[i * r.increment]);
    }
  });
}

const Family kScalarFloat{in_every_slot("sSind", vm::zeb_arq_kernel_sSind_HA_Special),
                          in_every_slot("sCosd", vm::zeb_arq_kernel_sCosd_HA_Special),
                          {},
                          90};
const Family kScalarDouble{in_every_slot("dSind", vm::zeb_arq_kernel_dSind_HA_Special),
                           in_every_slot("dCosd", vm::zeb_arq_kernel_dCosd_HA_Special),
                           {},
                           90};

TEST(ScalarDegrees, AreAccurateForEveryArgument) {
  expect_accurate({kScalarFloat.sin, in_degrees<mpfr_sinu>, float_degrees(), all_slots(0.501)});
  expect_accurate({kScalarFloat.cos, in_degrees<mpfr_cosu>, float_degrees(), all_slots(0.501)});
  expect_accurate({kScalarDouble.sin, in_degrees<mpfr_sinu>, double_degrees(), all_slots(0.51)});
  expect_accurate({kScalarDouble.cos, in_degrees<mpfr_cosu>, double_degrees(), all_slots(0.51)});
}

TEST(ScalarDegrees, KnownResults) {
  for (const Family& family : {kScalarFloat, kScalarDouble}) {
    expect_cases(family.sin, {{-0.0, -0.0}, {30, 0.5}, {270, -1}, {720, 0.0}, {-540, -0.0}});
    expect_cases(family.cos, {{0x1p-65, 1}, {-90, 0.0}, {180, -1}, {270, 0.0}});
  }
  expect_cases(kScalarFloat.sin, {{1e-30, 1.7453292e-32}});
  expect_cases(kScalarDouble.sin, {{-0.3, -0.00523596383141958}});
}

TEST(ScalarDegrees, DoubleCosineSetsAndRestoresTheX87Precision) {
  const X87Precision precision(kX87Double);
  const u16 control = read_x87_control();
  expect_cases(kScalarDouble.cos,
               {{1e10, 0.17364817766693036}, {89.99999999999999, 2.4802620430283604e-16}});
  EXPECT_EQ(read_x87_control(), control);
}

}  // namespace
}  // namespace zeb::test
