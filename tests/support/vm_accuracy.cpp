/*
 * Registers googletest tests for rows of vector math functions and builds the argument ranges and
 * sweep cuts that such rows are made of. A Range draws numbers and may also know the intervals
 * that they fall in; a SweepCut reads one quantity off an element, moves the element to a wanted
 * value of it, and lists the edges between which a sweep works. The accuracy test of a row samples
 * its errors and then compares the ways of calling the function with each other. Rows gather by
 * name in one static map, which the tests for a whole function read only when they run.
 */
#include "support/vm_accuracy.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>

#include "simd/convert.h"
#include "simd/lanes.h"
#include "support/vm_errors.h"
#include "support/vm_statuses.h"
#include "support/vm_sweep.h"

namespace zeb::test {

namespace {

constexpr int kDefaultSamples = 2000;

// Keeps the top 53 bits of the draw, so the product is exact and stays below 1: the largest is 1 -
// 2^-53.
double unit_interval(Random& random) { return (random() >> 11) * 0x1p-53; }

// Ordinary numbers, edges of the format and arbitrary encodings, so that blocks are mixed.
Region hostile_region(const AccuracyRow& row) {
  // Only the row's first region serves as the source of ordinary numbers.
  Region region = row.regions.front();
  for (Range& range : region) {
    // The old range is copied into the lambda before the assignment replaces it; a reference would
    // make the new range draw from itself.
    range = [ordinary = range, is_float = row.function.is_float](Random& random) {
      const double least = is_float ? FLT_MIN : DBL_MIN, most = is_float ? FLT_MAX : DBL_MAX;
      const double edges[] = {0, 1, 0.5, 2, least, least / 1024, most, kInf, kNan};
      const u64 choice = random(), pattern = random();
      // Odd choices, half of them, stay ordinary; multiples of 8, one in eight, give an edge of
      // either sign; the remaining three in eight take the raw bits as a number.
      if (choice % 2) return ordinary(random);
      if (choice % 8 == 0) return (pattern % 2 ? -1 : 1) * edges[pattern / 2 % std::size(edges)];
      return is_float ? float_from_bits(pattern) : double_from_bits(pattern);
    };
  }
  return region;
}

void expect_same(const Function& f, const Numbers& arguments, const Numbers& results,
                 const Numbers& expected, const std::string& what) {
  // Only the first difference is reported. Its place counts numbers, not elements: with two result
  // numbers each, number 7 belongs to element 3.
  const auto [result, other] = std::ranges::mismatch(results, expected, same_number);
  if (result == results.end()) return;
  const int i = (result - results.begin()) / f.result_numbers();
  ADD_FAILURE() << f.name << what << ": element " << i << " with arguments "
                << to_text(slice(arguments, f.argument_numbers(), i)) << " gives "
                << to_text({*result}) << ", not " << to_text({*other});
}

// Every way of calling one form gives the same results.
void check_layouts(const AccuracyRow& row, const Numbers& arguments, const Form form) {
  const Function& f = row.function;
  const Numbers whole = evaluate(f, arguments, form);
  const auto compare = [&](Form variant, const char* what) {
    expect_same(f, arguments, evaluate(f, arguments, variant), whole, form.text() + what);
  };
  // Results can overwrite the arguments only where there are as many result arrays as argument
  // arrays.
  if (f.argument_parts == f.result_parts)
    compare({form.slot, form.strided, 2, 2, true}, " in place");
  if (form.strided) compare({form.slot, true, -3, 1}, " backwards");
  if (form.strided) compare({form.slot, true, 1, -1}, " into a reversed array");

  int first = 0;
  // The arrays follow one another through the arguments: the one of 5 starts at element 8, the one
  // of 33 at 92. Together they take 125 elements, so the caller must pass at least that many.
  // Length 0 checks that an empty call gives no results.
  for (const int n : {0, 1, 1, 1, 2, 3, 5, 7, 9, 15, 17, 31, 33}) {
    const Numbers some = slice(arguments, f.argument_numbers(), first, n);
    const Numbers results = evaluate(f, some, form);
    // A function whose results depend on the position in the array cannot match a slice of the
    // whole; its short calls still run, but are not compared.
    if (!row.depends_on_position) {
      expect_same(f, some, results, slice(whole, f.result_numbers(), first, n),
                  form.text() + " on a short array");
    }
    first += n;
  }
}

void add_test(const char* suite, const std::string& name, std::function<void()> body) {
  struct Test : testing::Test {
    explicit Test(std::function<void()> f) : body(f) {}
    void TestBody() override { body(); }
    std::function<void()> body;
  };
  // The type of the factory's pointer tells googletest the fixture class, which must be the same
  // throughout a suite; the one local struct serves each call.
  testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                        [body] { return new Test(body); });
}

std::vector<double> ratios_where_arctangent_paths_meet() {
  // The two outer ends close the table, so that ratios beyond the listed powers still fall between
  // edges.
  std::vector<double> edges = {DBL_TRUE_MIN, kInf};
  for (int e = -962; e <= -956; ++e) edges.push_back(std::ldexp(1, e));
  for (int e = -60; e < -30; ++e) edges.push_back(std::ldexp(1, e));
  // From 2^-30 up to 2^30 each binade is cut into 16 parts, such as 1, 1.0625 and 1.125 for e = 0;
  // outside it the edges are sparser.
  for (int e = -30; e < 30; ++e) {
    for (int k = 0; k < 16; ++k) edges.push_back(std::ldexp(1 + k / 16.0, e));
  }
  for (int e = 30; e < 54; ++e) {
    for (const double m : {1.0, 1.5}) edges.push_back(std::ldexp(m, e));
  }
  for (int e = 54; e <= 80; ++e) edges.push_back(std::ldexp(1, e));
  std::ranges::sort(edges);
  return edges;
}

}  // namespace

bool Range::holds(double x, bool is_float) const {
  // A range that only draws, without known intervals, holds nothing.
  if (!within_) return false;
  // The bounds of a float function are rounded as its arguments are, or a bound that is no float
  // could shut out the float drawn for it.
  const auto rounded = [=](double y) { return is_float ? double{static_cast<float>(y)} : y; };
  return std::ranges::any_of(*within_, [&](const Interval& interval) {
    const double low = rounded(interval.low), high = rounded(interval.high);
    // The end farther from zero is left out: {1, 2} holds 1 but not 2, and {-2, -1} holds -1 but
    // not -2. An interval across zero leaves out both ends. A single point must be tested first,
    // since the half-open tests would reject it.
    if (low == high) return x == low;
    if (low >= 0) return low <= x && x < high;
    if (high <= 0) return low < x && x <= high;
    return low < x && x < high;
  });
}

bool Region::holds(std::span<const double> element, bool is_float) const {
  for (size_t k = 0; k < element.size(); ++k) {
    // The last range serves the remaining numbers too: a region of one range checks both arguments
    // of a two-argument function against it. A region must therefore have at least one range.
    if (!(*this)[std::min(k, size() - 1)].holds(element[k], is_float)) return false;
  }
  return true;
}

namespace {

// The intervals of the values that a function nondecreasing or nonincreasing in k takes from k = 0
// to `last`: those below zero, zero itself, and those above it, found by bisection.
Intervals monotone_values(const std::function<double(u64)>& value, u64 last) {
  const bool rising = value(0) <= value(last);
  const auto first_where = [&](auto test) {  // the first k where a test that stays true holds
    // `last + 1` stands for a test that holds nowhere, and then makes the parts after it empty.
    u64 low = 0, high = last + 1;
    while (low < high) {
      const u64 middle = low + (high - low) / 2;
      if (test(value(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  };
  // The k where values reach zero, and pass it, in the direction in which they move.
  const u64 at_zero = first_where([=](double v) { return rising ? v >= 0 : v <= 0; });
  const u64 past_zero = first_where([=](double v) { return rising ? v > 0 : v < 0; });
  Intervals intervals;
  const auto add = [&](u64 first, u64 end) {
    // `end` is excluded, so an empty part adds no interval. For linear(-1, 1) the three parts are
    // -1 to -2^-52, zero alone, and 2^-52 to 1 - 2^-52.
    if (first < end) intervals.push_back({value(first), value(end - 1)});
  };
  add(0, at_zero);
  add(at_zero, past_zero);
  add(past_zero, last + 1);
  // Falling values leave each interval with its ends exchanged and the intervals in descending
  // order; both are put right here.
  for (Interval& interval : intervals) {
    if (interval.low > interval.high) std::swap(interval.low, interval.high);
  }
  std::ranges::sort(intervals, {}, &Interval::low);
  return intervals;
}

}  // namespace

// A linear interpolation is monotone and meets `low` at its own, but never draws `high`,
// and near zero it draws only zero and multiples of about 2^-53 (high - low).
Range linear(double low, double high) {
  // Uses the same products k * 2^-53 as unit_interval, so the intervals come from exactly the
  // numbers that can be drawn.
  const auto at = [=](u64 k) { return std::lerp(low, high, k * 0x1p-53); };
  return {[=](Random& random) { return std::lerp(low, high, unit_interval(random)); },
          monotone_values(at, (u64{1} << 53) - 1)};
}

// Lifting and lowering again rounds monotonically, and the ends come back as they were.
Range logarithmic(double low, double high) {
  // Both ends must have one sign. From -8 to -1 the magnitudes run from 1 to 8, and the sign of
  // `high` is put back after the draw.
  const double least = std::min(std::abs(low), std::abs(high));
  const double most = std::max(std::abs(low), std::abs(high));
  // Subnormals are lifted, so that each of their exponents gets its share.
  const int lift = least < DBL_MIN && most < 1 ? 64 : 0;
  // Positive doubles are ordered as their bits, and each normal binade has 2^52 of them. An even
  // draw of the bits from 1 to 4 thus takes [1, 2) as often as [2, 4). Lifting is limited to
  // ranges below 1, where a factor of 2^64 cannot overflow.
  const u64 first = bits(std::ldexp(least, lift)), last = bits(std::ldexp(most, lift));
  return {[=](Random& random) {
            const double lifted = from_bits(first + random() % (last - first + 1));
            return std::copysign(lift ? std::ldexp(lifted, -lift) : lifted, high);
          },
          {std::signbit(high) ? Interval{-most, -least} : Interval{least, most}}};
}

Range either_sign(Range magnitude) {
  const auto draw = [=](Random& random) {
    return random() % 2 ? magnitude(random) : -magnitude(random);
  };
  // Without known intervals there is nothing to mirror, and the result only draws.
  if (!magnitude.within()) return draw;
  Intervals both = *magnitude.within();
  for (const Interval& interval : *magnitude.within())
    both.push_back({-interval.high, -interval.low});
  std::ranges::sort(both, {}, &Interval::low);
  Intervals joined;
  // Sorted by their lower ends, intervals that touch or overlap become one: zero and its mirror
  // image merge, while {-2, -1} and {1, 2} stay apart.
  for (const Interval& interval : both) {
    if (!joined.empty() && interval.low <= joined.back().high) {
      joined.back().high = std::max(joined.back().high, interval.high);
    } else {
      joined.push_back(interval);
    }
  }
  return {draw, joined};
}

Range any_finite_float() { return either_sign(logarithmic(FLT_TRUE_MIN, FLT_MAX)); }
Range any_finite_double() { return either_sign(logarithmic(DBL_TRUE_MIN, DBL_MAX)); }

std::vector<PathSwitch> switches_on(std::initializer_list<int> quantities,
                                    std::initializer_list<double> magnitudes) {
  std::vector<PathSwitch> switches;
  for (const int quantity : quantities) {
    for (const double magnitude : magnitudes) switches.push_back({magnitude, quantity});
  }
  return switches;
}

SweepCut ratio_cut(int numerator, int denominator) {
  // Moving the ratio changes the numerator alone: with a denominator of 4, a ratio of 0.5 sets it
  // to 2. The product is rounded, so the ratio read back may differ slightly from the one given.
  return {
      .of = [=](const Numbers& element) { return element[numerator] / element[denominator]; },
      .give = [=](Numbers& element, double q) { element[numerator] = element[denominator] * q; }};
}

SweepCut arctangent_ratio(int numerator, int denominator, std::vector<double> slopes) {
  SweepCut cut = ratio_cut(numerator, denominator);
  // Replaces the edges with a function, so the table is built only when a sweep asks for it.
  cut.edges = [slopes] { return joined_edges({ratios_where_arctangent_paths_meet(), slopes}); };
  return cut;
}

namespace {
// Zero, infinities and NaN have no exponent to scale by. Subnormals pass, since std::ilogb gives
// their true exponent.
bool has_binade(double x) { return std::isfinite(x) && x != 0; }

std::vector<double> powers_of_two() {
  std::vector<double> edges;
  // Runs from 2^-1074, the least subnormal, to 2^1023; the infinity after it closes the last
  // binade.
  for (int e = DBL_MIN_EXP - DBL_MANT_DIG; e < DBL_MAX_EXP; ++e) edges.push_back(std::ldexp(1, e));
  edges.push_back(kInf);
  return edges;
}
}  // namespace

SweepCut result_cut(int k, std::function<double(const Numbers&)> value) {
  // The argument that gives a wanted result is searched for, so `value` must be monotone in number
  // k over all magnitudes of one sign, with the element's other numbers held fixed.
  return {.of = value,
          .give =
              [=](Numbers& e, double result) {
                if (std::isnan(e[k])) return;
                Numbers trial = e;
                const auto at = [&](double x) {
                  trial[k] = x;
                  return value(trial);
                };
                const double sign = std::signbit(e[k]) ? -1 : 1;
                // Multiplying by the sign makes the near end -0.0 for negative numbers. Both ends
                // then have the same sign bit, as bisect_doubles requires.
                e[k] = bisect_doubles(at, sign * 0.0, sign * DBL_MAX, result);
              },
          .edges = powers_of_two};
}

SweepCut distance_cut(int k, double point, double least, double most) {
  // The sum is rounded, so a distance finer than the spacing of doubles at `point` is lost: 2^-60
  // beside 1 gives 1 itself.
  return {.of = [=](const Numbers& e) { return e[k] - point; },
          .give = [=](Numbers& e, double d) { e[k] = point + d; },
          .least = least,
          .most = most};
}

// The distance d stays below 1/2, and the products round monotonically.
Range beside_powers_of_two(double least, double most) {
  // std::ilogb ignores the sign, so the bounds go by magnitude, `least` being the one nearer zero.
  // Bounds of 1 and 8 give powers from 1 to 8 and an interval from 0.5 to 12, as draws may pass
  // the bounds on either side.
  const int lowest = std::ilogb(least), highest = std::ilogb(most);
  const double nearest = std::ldexp(0.5, lowest), farthest = std::ldexp(1.5, highest);
  return {[=](Random& random) {
            const double power = std::copysign(
                std::ldexp(1, lowest + int(random() % (highest - lowest + 1))), least);
            // One draw in 16 is the power itself. The others choose the exponent of d evenly from
            // -60 to -2, so that close neighbours come up as often as distant ones.
            if (random() % 16 == 0) return power;
            const double d = std::ldexp(1 + unit_interval(random), -2 - int(random() % 59));
            return power * (random() % 2 ? 1 + d : 1 - d);
          },
          {std::signbit(least) ? Interval{-farthest, -nearest} : Interval{nearest, farthest}}};
}

SweepCut significand_cut(int k, std::function<std::vector<double>()> edges) {
  return {.of =
              [k](const Numbers& e) {
                // The significand lies in [1, 2); NaN marks an element that has none, which `give`
                // leaves unchanged.
                return has_binade(e[k]) ? std::ldexp(std::abs(e[k]), -std::ilogb(e[k])) : kNan;
              },
          .give =
              [k](Numbers& e, double m) {
                // Exponent and sign stay: -12 has significand 1.5 and exponent 3, and given 1.25
                // it becomes -10.
                if (has_binade(e[k])) e[k] = std::copysign(std::ldexp(m, std::ilogb(e[k])), e[k]);
              },
          .edges = std::move(edges)};
}

SweepCut significand_cut(int k, MappedNumber map, std::function<std::vector<double>()> edges) {
  // Cuts by the significand of the mapped number rather than of the argument. An odd map sees
  // magnitudes only, and the argument's sign is put back at the end.
  const auto image = [=](double x) { return map.to(map.odd ? std::abs(x) : x); };
  const auto has_significand = [](double z) { return has_binade(z) && z > 0; };
  return {.of =
              [=](const Numbers& e) {
                const double z = image(e[k]);
                return has_significand(z) ? std::ldexp(z, -std::ilogb(z)) : kNan;
              },
          .give =
              [=](Numbers& e, double m) {
                const double z = image(e[k]);
                if (!has_significand(z)) return;
                // The image keeps its binade. Were the map x + 1, an argument of 4 would have the
                // image 5 and significand 1.25; given 1.5, the image becomes 6 and the argument 5.
                const double x = map.from(std::ldexp(m, std::ilogb(z)));
                e[k] = map.odd ? std::copysign(x, e[k]) : x;
              },
          .edges = std::move(edges)};
}

double bisect_doubles(const std::function<double(double)>& f, double a, double b, double z) {
  // f must be monotone from a to b, and both must have the same sign bit. a may be the larger: the
  // differences below work in either direction.
  const bool rising = f(a) < f(b);
  // Within one sign the bits of a double, read as an integer, are in the order of its magnitude.
  for (;;) {
    const std::int64_t low = std::bit_cast<std::int64_t>(a), high = std::bit_cast<std::int64_t>(b);
    if (std::abs(high - low) <= 1) break;
    // Halving the distance between the bits, not the values, crosses all exponents in at most
    // about 63 steps. The middle replaces whichever end lies on its side of z, for rising and
    // falling f alike.
    const double middle = std::bit_cast<double>(low + (high - low) / 2);
    ((f(middle) < z) == rising ? a : b) = middle;
  }
  // The two ends are now neighbours or equal, and the one whose value is nearer z wins, a on a
  // tie.
  return std::abs(f(a) - z) <= std::abs(f(b) - z) ? a : b;
}

SweepCut significand_cut(int k, PiecewiseMappedNumber map,
                         std::function<std::vector<double>()> edges) {
  const auto has_significand = [](double z) { return has_binade(z) && z > 0; };
  return {.of =
              [=](const Numbers& e) {
                const double z = map.to(e[k]);
                return has_significand(z) ? std::ldexp(z, -std::ilogb(z)) : kNan;
              },
          .give =
              [=](Numbers& e, double m) {
                const double z = map.to(e[k]);
                if (!has_significand(z)) return;
                // No inverse is needed: the map is bisected over the piece that holds the
                // argument. It must be monotone there, and the ends of the piece must share a sign
                // bit.
                const auto [a, b] = map.piece(e[k]);
                e[k] = bisect_doubles(map.to, a, b, std::ldexp(m, std::ilogb(z)));
              },
          .edges = std::move(edges)};
}

SweepCut subnormal_significand_cut(int fraction_bits, std::function<std::vector<double>()> edges,
                                   double most) {
  SweepCut cut = significand_cut(0, std::move(edges));
  // A subnormal of 2^(n - 1074) has n bits below its leading one. With 10 fraction bits the draws
  // start at 2^-1064, where a binade still has 1024 doubles.
  cut.regions = {logarithmic(std::ldexp(1, fraction_bits - 1074), most)};
  return cut;
}

std::vector<double> significands_where_rounded_bits_change(int bits) {
  std::vector<double> edges = {1, 2};
  // Rounding to `bits` fraction bits changes halfway between their multiples: for 2 bits at 1.125,
  // 1.375, 1.625 and 1.875.
  for (int i = 1; i <= 1 << bits; ++i) edges.push_back(1 + (2 * i - 1) * std::ldexp(1, -bits - 1));
  return joined_edges({edges});
}

std::vector<double> significands_where_leading_bits_change(int bits) {
  std::vector<double> edges;
  // Truncation changes at the multiples themselves: for 2 bits at 1, 1.25, 1.5, 1.75 and 2.
  for (int i = 0; i <= 1 << bits; ++i) edges.push_back(1 + i * std::ldexp(1, -bits));
  return edges;
}

std::vector<double> significands_where_estimates_change(double binade, double target) {
  std::vector<double> edges = {1, 2};
  // A row is the estimate times `target`, rounded to a whole number. The edges are found by
  // running the estimate on each float from 1 to 2, so they are those of the machine at hand.
  const auto row = [=](float m) {
    return std::nearbyint(reciprocal_estimate(splat<f64x2>(m * binade))[0] * target);
  };
  double last_row = row(1);
  for (float m = std::nextafter(1.0f, 2.0f); m <= 2; m = std::nextafter(m, 3.0f)) {
    if (row(m) == last_row) continue;
    last_row = row(m);
    // The edge is the first double that rounds to the float m. The halfway point, exact in double,
    // is that double if its tie goes to m; otherwise it is the next one up.
    const double halfway = (double{m} + std::nextafter(m, 0.0f)) / 2;
    edges.push_back(static_cast<float>(halfway) == m ? halfway : std::nextafter(halfway, 2.0));
  }
  return joined_edges({edges});
}

std::vector<double> significands_where_float_estimates_change() {
  std::vector<double> edges = {1};
  const auto estimate = [](float m) { return reciprocal_estimate(splat<f32x4>(m))[0]; };
  for (float m = std::nextafter(1.0f, 2.0f); m < 2; m = std::nextafter(m, 2.0f)) {
    // The arguments are floats here, so the edge is m itself, with no halfway point to settle.
    if (estimate(m) != estimate(std::nextafter(m, 0.0f))) edges.push_back(m);
  }
  edges.push_back(2);
  return edges;
}

namespace {

long long multiple_of_pi(double x, int steps, mpfr_rnd_t rounding) {
  mpfr_t t;
  // For a product below 2^53, 200 bits leave about 147 after the point, enough to decide the
  // rounding near a whole number. For x = 3 and 2 steps the product is about 1.91: the nearest
  // multiple is 2, the one below is 1.
  mpfr_init2(t, 200);
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_ui_div(t, steps, t, MPFR_RNDN);
  mpfr_mul_d(t, t, std::abs(x), MPFR_RNDN);
  mpfr_rint(t, t, rounding);
  const double step = mpfr_get_d(t, MPFR_RNDN);  // exact below 2^53
  mpfr_clear(t);
  return static_cast<long long>(step);
}

}  // namespace

long long nearest_multiple_of_pi(double x, int steps) {
  return multiple_of_pi(x, steps, MPFR_RNDN);
}

long long multiple_of_pi_below(double x, int steps) { return multiple_of_pi(x, steps, MPFR_RNDD); }

PeriodicTable multiples_of_pi(int steps, double shifted_up_to) {
  const double steps_per_unit = steps / std::numbers::pi;
  // There are 2 * steps rows because a period is 2 pi and a step pi / steps.
  return {2 * steps, [=](double magnitude) {
            if (magnitude > shifted_up_to) return nearest_multiple_of_pi(magnitude, steps);
            // Between 2^52 and 2^53 doubles are 1 apart, so the sum rounds to a whole number and
            // the difference of the bits is that number. This holds while the product stays below
            // 2^51. Close to a halfway point the rounded product may give another multiple than
            // the exact computation does.
            const double shifter = 0x1.8p52;
            return std::bit_cast<long long>(magnitude * steps_per_unit + shifter) -
                   std::bit_cast<long long>(shifter);
          }};
}

std::vector<double> joined_edges(std::initializer_list<std::vector<double>> tables) {
  std::vector<double> edges;
  for (const std::vector<double>& table : tables)
    edges.insert(edges.end(), table.begin(), table.end());
  std::ranges::sort(edges);
  // Neighbouring edges bound an interval, and a duplicate would make an empty one.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

double PeriodicRows::place(double v) const {
  // The place is 1 plus the fraction of the period: 2.75 periods give 1.75, and so do -0.25,
  // because std::floor goes down to -1.
  const long double t = v * periods_per_unit;
  return static_cast<double>(1 + (t - std::floor(t)));
}

double PeriodicRows::number_at(double period, double place) const {
  const auto unlanded = [&](double p) {
    return static_cast<double>((p + place - 1) / periods_per_unit);
  };
  // A place in the first or last period may fall outside [least, most); the same place one period
  // further in is taken instead.
  if (unlanded(period) < least) {
    ++period;
  } else if (unlanded(period) >= most) {
    --period;
  }
  double v = unlanded(period);
  for (const PeriodicTable& table : tables) {
    // Finds the step that the table should report. With 8 rows, period 3 and place 1.2, there are
    // 1.6 steps into the period: step 25 if the table truncates, 26 if it rounds. Since v is
    // rounded, it may land just across a row's edge, and the loops below walk it back double by
    // double, which needs steps that never fall as v grows.
    const double steps = table.rows * (place - 1), whole = std::floor(steps);
    const long long n = table.rows * static_cast<long long>(period) +
                        static_cast<long long>(whole) + (!table.truncated && steps - whole >= 0.5);
    while (table.step(v) < n) v = std::nextafter(v, kInf);
    while (table.step(v) > n) v = std::nextafter(v, -kInf);
  }
  return v;
}

double PeriodicRows::reduced(const Numbers& element) const {
  return by_magnitude ? std::abs(element[k]) : element[k];
}

SweepCut PeriodicRows::cut() const {
  std::vector<Region> draws = regions;
  // Without regions of its own the cut draws evenly, and also by exponent if `exponent_from` is
  // given, as even draws seldom reach small numbers.
  if (draws.empty()) {
    const Range evenly = linear(least, most);
    draws.push_back(by_magnitude ? either_sign(evenly) : evenly);
    if (exponent_from > 0) {
      const Range by_exponent = logarithmic(exponent_from, most);
      draws.push_back(by_magnitude ? either_sign(by_exponent) : by_exponent);
    }
  }
  // The lambdas keep copies of the rows, so the cut may outlive the object it was made from.
  return {.of = [rows = *this](const Numbers& e) { return rows.place(rows.reduced(e)); },
          .give =
              [rows = *this](Numbers& e, double place) {
                // The number stays in its own period, and only its place there moves.
                const double period =
                    static_cast<double>(std::floor(rows.reduced(e) * rows.periods_per_unit));
                const double v = rows.number_at(period, place);
                e[rows.k] = rows.by_magnitude ? std::copysign(v, e[rows.k]) : v;
              },
          .edges =
              [tables = tables] {
                std::vector<double> edges = {1, 2};
                for (const PeriodicTable& table : tables) {
                  // With 4 rows, truncation changes rows at 1, 1.25, 1.5 and 1.75, rounding at
                  // 1.125, 1.375, 1.625 and 1.875. Row 0 of a rounding table therefore lies at
                  // both ends of the period.
                  const double first = table.truncated ? 0 : 0.5;
                  for (int j = 0; j < table.rows; ++j)
                    edges.push_back(1 + (j + first) / table.rows);
                }
                return joined_edges({edges});
              },
          .regions = std::move(draws)};
}

void expect_rows_met(const PeriodicRows& rows) {
  const SweepCut cut = rows.cut();
  // The fixed seed makes a failure repeatable.
  Random random(5);
  const auto draw = [&](size_t i) {
    const Region& region = cut.regions[i % cut.regions.size()];
    Numbers element(rows.k + 1);
    for (size_t n = 0; n < element.size(); ++n)
      element[n] = region[std::min(n, region.size() - 1)](random);
    return element;
  };
  const Range within_a_row = linear(-0.5, 0.5);
  for (const PeriodicTable& table : rows.tables) {
    for (int i = 0; i < 4000; ++i) {
      Numbers element = draw(i);
      const double x = element[rows.k];
      const int row = random() % table.rows;
      // A truncated row reaches from `row` to row + 1, a rounded one half a step to either side of
      // `row`.
      const double middle = row + (table.truncated ? 0.5 : 0);
      const double fraction = (middle + within_a_row(random)) / table.rows;
      // The lower half of rounded row 0 belongs to the end of the period: with 8 rows, an offset
      // of -0.25 gives the place 1.96875.
      const double place = 1 + (fraction < 0 ? fraction + 1 : fraction);
      cut.give(element, place);
      const double v = rows.reduced(element);
      EXPECT_EQ(table.row(v), row) << x << " given " << place << " in " << table.rows << " rows";
      EXPECT_TRUE(rows.least <= v && v < rows.most) << x << " given " << place;
      EXPECT_EQ(std::signbit(element[rows.k]), std::signbit(x)) << x << " given " << place;
      // Within a few of the doubles next to v, which lie far apart in a period's places at 2^40.
      const double spacing =
          static_cast<double>((std::nextafter(v, kInf) - v) * rows.periods_per_unit);
      // Places wrap around, so 1 and just under 2 are close; the shorter way round counts.
      const double apart = std::abs(cut.of(element) - place);
      EXPECT_LT(std::min(apart, 1 - apart), 1e-9 + 4 * spacing) << x << " given " << place;
    }
  }
  const std::vector<double> edges = cut.edges();
  std::vector<std::set<int>> met(rows.tables.size());
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    // Both copies start from one draw and go to the first and the last double between two edges.
    // If these share a row in each table, no edge is missing there.
    Numbers first = draw(i), last = first;
    cut.give(first, edges[i]);
    cut.give(last, std::nextafter(edges[i + 1], 0.0));
    for (size_t t = 0; t < rows.tables.size(); ++t) {
      const int row = rows.tables[t].row(rows.reduced(first));
      EXPECT_EQ(row, rows.tables[t].row(rows.reduced(last)))
          << first[rows.k] << " and " << last[rows.k] << " in " << rows.tables[t].rows << " rows";
      met[t].insert(row);
    }
  }
  // Each row must have been met, or the edges would skip part of a table.
  for (size_t t = 0; t < rows.tables.size(); ++t)
    EXPECT_EQ(std::ssize(met[t]), rows.tables[t].rows);
}

bool leaves_to_others(const AccuracyRow& row, const double* element) {
  // Compares magnitudes exactly: a switch at 2 also catches -2. Switches on a quantity past the
  // arguments are passed over, as the element has no such number.
  return std::ranges::any_of(row.path_switches, [&](const PathSwitch& at) {
    return !at.with_itself && at.of < row.function.argument_numbers() &&
           std::abs(element[at.of]) == std::abs(at.at);
  });
}

void expect_accurate(const AccuracyRow& row) {
  // Setting ZEB_SAMPLES changes the number of samples and also prints the errors found.
  const char* requested = std::getenv("ZEB_SAMPLES");
  const Errors errors = sample_errors(row, requested ? std::atoi(requested) : kDefaultSamples);
  expect_within_bounds(row, errors);
  if (requested) print_errors(row.function, errors);
}

void expect_sound_layouts(const AccuracyRow& row) {
  Random random;
  // Drawn once, so both modes see the same 301 elements. That number is odd, so blocks of any even
  // size leave a remainder.
  const Numbers arguments = draw(row.function, hostile_region(row), 301, random);
  for (const ArqMode flush : {ARQ_FLUSH_OFF, ARQ_FLUSH_ON}) {
    SCOPED_TRACE(flush == ARQ_FLUSH_ON ? "in flush mode" : "with subnormals");
    const ScopedMode mode(flush | ARQ_ERRMODE_IGNORE);
    for (const Form form : kAllForms) check_layouts(row, arguments, form);
  }
}

namespace {

// The elements that ZEB_AT gives, each of its numbers in hexadecimal or decimal, the numbers of
// an element separated by commas and the elements by semicolons: "0x1.8p+1, -2; 0x1p-3, 4".
std::vector<Numbers> elements_at() {
  // An unset variable gives no elements, and text that std::strtod cannot read counts as 0.
  const char* given = std::getenv("ZEB_AT");
  std::vector<Numbers> elements;
  std::istringstream text(given ? given : "");
  for (std::string element; std::getline(text, element, ';');) {
    std::istringstream numbers(element);
    Numbers& numbers_of = elements.emplace_back();
    for (std::string number; std::getline(numbers, number, ',');)
      numbers_of.push_back(std::strtod(number.c_str(), nullptr));
  }
  return elements;
}

}  // namespace

bool register_accuracy(std::vector<AccuracyRow> rows) {
  // Shared by all calls, so rows registered separately for one function come together here.
  static RowsByName all_rows;
  for (const AccuracyRow& row : rows) {
    const std::string& name = row.function.name;
    all_rows[name].push_back(row);
    const size_t number = all_rows[name].size();
    // The second row of a name gets the suffix _2. The test holds its own copy of the row.
    add_test("Accuracy", number > 1 ? name + "_" + std::to_string(number) : name, [row] {
      expect_accurate(row);
      expect_sound_layouts(row);
    });
    // The tests below cover all rows of a name and are registered once. They look the rows up when
    // they run, and so see those added later. Googletest skips the DISABLED_ suites unless told to
    // run them.
    if (number > 1) continue;
    add_test("Statuses", name, [name] { expect_statuses(all_rows[name]); });
    add_test("DISABLED_Sweep", name, [name] { sweep(all_rows, name); });
    add_test("DISABLED_At", name, [name] { print_errors_at(all_rows[name], elements_at()); });
    add_test("DISABLED_Rounding", name, [name] {
      const char* requested = std::getenv("ZEB_SAMPLES");
      print_rounded_errors(all_rows[name], requested ? std::atoi(requested) : kDefaultSamples);
    });
  }
  // The constant result lets a call serve as the initializer of a variable.
  return true;
}

}  // namespace zeb::test
