// Sorting, quantiles, extremes, weighted medians and absolute deviations, against std::sort.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "stats/fixture.h"
#include "support/stated_figures.h"

namespace zeb::test {
namespace {

// Runs the order-statistics routines in float and double and compares their results, mostly bit
// for bit or by ==, with references that are worked out here by plain sorting or written out by
// hand. A test wraps a sample in a Task, sets the integers and reals that the routine reads, adds
// result buffers, and only then calls compute and reads the buffers back by id. Buffers start out
// filled with kUntouched, so a comparison of the whole buffer also shows writes to places that
// should have been left alone. The last tests share one fully equipped task, built by prepare, and
// break or starve it in one way at a time.
constexpr Routine kQuantiles = {_qlxsSSQuantiles, _qlxdSSQuantiles},
                  kSort = {_qlxsSSSort, _qlxdSSSort};
constexpr Routine kMinmax = {_qlxsSSMinmax, _qlxdSSMinmax},
                  kWeightedMedian = {_qlxsSSWMedian, _qlxdSSWMedian};
constexpr Routine kDeviations = {_qlxsSSMAD, _qlxdSSMAD};
constexpr u64 kDefault = QLX_SS_METHOD_DEFAULT, kRadix = QLX_SS_METHOD_RADIX_SORT;
constexpr SSEstimateMask kBothDeviations = QLX_SS_MEDIAN_ABS_DEV | QLX_SS_MEAN_ABS_DEV;

// Of five variables.
const std::vector<i64> kIndices = {0, 1, 0, 7, 1}, kSelected = {1, 3, 4};

// Takes its argument by value, so the caller's data keep their order. The values must hold no NaN,
// because std::ranges::sort needs a strict weak order; tests with NaNs build their ranking by
// hand.
template <class T>
std::vector<T> sorted(std::vector<T> values) {
  std::ranges::sort(values);
  return values;
}

// The selected variables, sorted, in the first slots of an untouched table.
template <class T>
std::vector<T> sorted_slots(const Sample<T>& sample, const std::vector<i64>& variables,
                            i64 layout) {
  // Slots that receive no variable keep kUntouched, so the expected table also says that the
  // routine must not write past the selected variables. An empty selection gives a wholly
  // untouched table.
  Sample<T> table = {sample.p, sample.n, std::vector<T>(sample.p * sample.n, kUntouched), {}};
  // Selected variables are packed: with {1, 3, 4}, variable 3 goes to slot 1 and slots 3 and 4 of
  // a five-variable table stay untouched.
  for (size_t slot = 0; slot < variables.size(); ++slot) {
    for (i64 i = 0; const T value : sorted(sample.variable(variables[slot])))
      table(i++, slot) = value;
  }
  return table.laid_out(layout);
}

// The plain, unweighted median. The two indices meet for an odd count (5 gives 2 and 2) and
// straddle the middle for an even one (4 gives 1 and 2). The vector must not be empty, since
// size() - 1 would wrap around, and the sum of the middle values must not overflow.
template <class T>
T median(std::vector<T> values) {
  values = sorted(values);
  return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

// Here variables is the number of variables selected, not the number in the sample: the result
// holds one run of orders.size() quantiles for each selected variable, one run after another.
template <class T>
void ask_quantiles(Task<T>& task, const std::vector<T>& orders, i64 variables) {
  task.set_integers(QLX_SS_ID_QUANT_ORDER_COUNT, {i64(orders.size())});
  task.set_reals(QLX_SS_ID_QUANT_ORDERS, orders);
  task.add_result(QLX_SS_ID_QUANTS, orders.size() * variables);
}

// The fixture holds no state and exists only to carry the type parameter. The plain TEST cases
// that share its name do not use it and run once.
template <class T>
class Order : public testing::Test {};
TYPED_TEST_SUITE(Order, Reals);

TYPED_TEST(Order, SortBetweenAnyLayoutsAndInPlace) {
  const auto sample = Sample<TypeParam>::random(5, 3001);
  for (const i64 from : kLayouts) {
    for (const i64 to : kLayouts) {
      Task<TypeParam> task(sample, from, from == to);
      // A nonzero entry selects its variable, whatever the value, so the 7 counts like a 1 and
      // variables 1, 3 and 4 are sorted.
      task.set_integers(QLX_SS_ID_INDICES, kIndices);
      task.add_result(QLX_SS_ID_SORTED, 5 * sample.n);
      task.set_integers(QLX_SS_ID_SORTED_STORAGE, {to});
      ASSERT_EQ(task.compute(kSort, 0, kRadix, to == kByVariable ? 1 : 3), QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_SORTED], sorted_slots(sample, kSelected, to));

      // Pointing the output at the data asks for a sort in place. The indices are still set, and
      // packing a selection into slots cannot be done over the data themselves, so this must be
      // refused.
      task->sortedX = task[QLX_SS_ID_DATA].data();
      // When the two layouts differ, the task has two faults, and the status expected is the one
      // for the storage, not the one for the indices.
      EXPECT_EQ(task.compute(kSort, 0, kRadix),
                from == to ? QLX_SS_SORT_IN_PLACE_WITH_INDICES : QLX_SS_NO_STORAGE);
      if (from != to) continue;
      // With no indices all five variables take part, so the in-place result has no untouched
      // slots.
      task->indices = nullptr;
      ASSERT_EQ(task.compute(kSort, 0, kRadix, 4), QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_DATA], sorted_slots(sample, {0, 1, 2, 3, 4}, to));
    }
  }
}

TYPED_TEST(Order, SortGoesByEveryBitOfTheEncoding) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  // Built in ascending order from +0 up, because the expected sequence is never sorted by the code
  // under test or by std::sort.
  std::vector<T> want = {0, Limits::denorm_min(), Limits::min(), 1};
  // Sets one fraction bit at a time, from the lowest to the highest: in float from 1 + 2^-23 up to
  // 1 + 2^-1. The last step, bit 0, gives 2 and so moves the exponent instead.
  for (int bit = Limits::digits - 1; bit >= 0; --bit) want.push_back(1 + std::ldexp(T{1}, -bit));
  want.insert(want.end(), {Limits::max(), Limits::infinity(), Limits::quiet_NaN()});
  // Puts the negatives in front, mirrored, so that the sequence runs from -NaN and -∞ through -0,
  // +0 up to ∞ and NaN. The loop walks over a copy because inserting into want invalidates its
  // iterators.
  for (const T value : std::vector(want)) want.insert(want.begin(), -value);

  auto shuffled = want;
  std::ranges::shuffle(shuffled, std::mt19937());
  Task<T> task(Sample<T>::of(shuffled));
  task.add_result(QLX_SS_ID_SORTED, want.size());
  task.set_integers(QLX_SS_ID_SORTED_STORAGE, {kByVariable});
  ASSERT_EQ(task.compute(kSort, 0, kRadix), QLX_SS_OK);
  // Compares bytes, since == holds -0 and +0 equal, which would hide a swap of the two, and holds
  // a NaN unequal to itself, which would fail a correct result.
  EXPECT_EQ(std::memcmp(task[QLX_SS_ID_SORTED].data(), want.data(), want.size() * sizeof(T)), 0);
}

TYPED_TEST(Order, QuantilesBySelectionAndBySorting) {
  using T = TypeParam;
  // The orders are deliberately out of sequence, and the results must follow them as given. All
  // five are exact in binary, so the positions are exact too and the results can be compared with
  // ==.
  const std::vector<T> orders = {0.5, 1, 0.125, 0, 0.9375};
  for (const i64 n : {1, 2, 1000}) {
    const auto sample = Sample<T>::random(5, n);
    std::vector<T> want;
    for (const i64 j : kSelected) {
      const auto values = sorted(sample.variable(j));
      for (const T order : orders) {
        // For 1000 points, order 0.125 lies at 124.875: an eighth of the value at index 124 and
        // seven eighths of the one at 125. At order 1 the ceiling equals the floor, so nothing
        // past the last value is read; for one point all orders give that point.
        const T position = order * (n - 1), below = std::floor(position), f = position - below;
        want.push_back((1 - f) * values[below] + f * values[std::ceil(position)]);
      }
    }
    // Variants 0 to 3 pair both data layouts with both layouts of the order statistics. Variants 4
    // and 5 repeat the two data layouts without asking for order statistics.
    for (int variant = 0; variant < 6; ++variant) {
      Task<T> task(sample, kLayouts[variant % 2], variant > 2);
      task.set_integers(QLX_SS_ID_INDICES, kIndices);
      ask_quantiles(task, orders, 3);
      const i64 layout = kLayouts[variant / 2 % 2];
      task.add_result(QLX_SS_ID_ORDER_STATS, 5 * n);
      task.set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {layout});
      const bool sorting = variant < 4;
      ASSERT_EQ(task.compute(kQuantiles, QLX_SS_QUANTS | (sorting ? QLX_SS_ORDER_STATS : 0),
                             kDefault, 1 + variant),
                QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_QUANTS], want) << variant;
      // In the last two variants the buffer is attached but not asked for, so the expected table
      // comes from an empty selection and must be untouched throughout.
      EXPECT_EQ(task[QLX_SS_ID_ORDER_STATS],
                sorted_slots(sample, sorting ? kSelected : std::vector<i64>(), layout));
    }
  }
}

// A NaN ranks where the sorts put it, at the end that its sign says, whether the quantiles are
// selected or read from order statistics of either layout: 0 to 9 with a NaN for 4 give the
// guide's quantiles at orders 0.1, 0.5 and 0.9.
TYPED_TEST(Order, ANaNRanksAtTheEndThatItsSignSaysOnEveryPath) {
  using T = TypeParam;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const std::vector<T> orders = {0.1, 0.5, 0.9};
  // Counts two NaNs as equal, whatever their signs, because == on the vectors would fail wherever
  // a NaN is the right answer. A difference in length still fails.
  const auto same = [](const std::vector<T>& a, const std::vector<T>& b) {
    return std::ranges::equal(a, b, [](T x, T y) { return x == y || (x != x && y != y); });
  };
  for (const T hole : {nan, -nan}) {
    // The random numbers only give the sample its shape: variable 1 is overwritten on the next
    // line, and variable 0 is not selected below.
    Sample<T> sample = Sample<T>::random(2, 10);
    for (i64 i = 0; i < 10; ++i) sample(i, 1) = i == 4 ? hole : T(i);
    std::vector<T> ranked = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    ranked.insert(std::signbit(hole) ? ranked.begin() : ranked.end(), hole);
    std::vector<T> want;
    // With a positive NaN at the top, order 0.5 lies at 4.5, between 5 and 6, and gives 5.5; order
    // 0.9 lies at 8.1 and touches the NaN. With a negative one at the bottom, order 0.5 falls
    // between 3 and 5 and gives 4. The index plus 1 stays within the ten values because the
    // highest position is 8.1.
    for (const T order : orders) {
      const T position = order * 9, f = position - std::floor(position);
      want.push_back((1 - f) * ranked[i64(position)] + f * ranked[i64(position) + 1]);
    }
    // Literal figures check the computed reference itself before it is used to judge the routine.
    const std::vector<double> guide =
        std::signbit(hole) ? std::vector<double>{NAN, 4, 8.1} : std::vector<double>{0.9, 5.5, NAN};
    for (size_t k = 0; k < guide.size(); ++k) {
      EXPECT_TRUE(std::isnan(guide[k]) ? std::isnan(want[k]) : std::abs(want[k] - guide[k]) < 1e-6)
          << k;
    }

    for (const i64 data_layout : kLayouts) {
      // Layout 0 stands for not asking for order statistics, so that the quantiles have to be
      // found without them.
      for (const i64 sorted_layout : {i64{0}, kByVariable, kByObservation}) {
        Task<T> task(sample, data_layout);
        task.set_integers(QLX_SS_ID_INDICES, {0, 1});
        ask_quantiles(task, orders, 1);
        task.add_result(QLX_SS_ID_ORDER_STATS, 2 * 10);
        task.set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {sorted_layout});
        const SSEstimateMask asked = QLX_SS_QUANTS | (sorted_layout ? QLX_SS_ORDER_STATS : 0);
        ASSERT_EQ(task.compute(kQuantiles, asked, kDefault), QLX_SS_OK);
        const auto where = testing::Message()
                           << hole << " in " << data_layout << ", sorted into " << sorted_layout;
        EXPECT_TRUE(same(task[QLX_SS_ID_QUANTS], want)) << where;
        if (!sorted_layout) continue;
        const Sample<T> table = {2, 10, task[QLX_SS_ID_ORDER_STATS], {}};
        // The one selected variable is in slot 0. Cells are read observation by observation
        // through variable(0), but in the other layout the slot's ten values lie together at the
        // front of the buffer.
        const std::vector<T> statistics =
            sorted_layout == kByVariable
                ? std::vector(table.cells.begin(), table.cells.begin() + 10)
                : table.variable(0);
        EXPECT_TRUE(same(statistics, ranked)) << where;
      }
    }
  }
}

// Between two equal values a quantile is that value, as numpy's and R's are, on every path: seven
// values of 0.1 at orders a two-hundredth apart, at many of which the sum of the two products
// rounds off it.
TYPED_TEST(Order, EqualNeighboursGiveTheirValue) {
  using T = TypeParam;
  std::vector<T> orders;
  for (int k = 0; k <= 200; ++k) orders.push_back(T(k) / 200);
  for (const bool sorting : {false, true}) {
    Task<T> task(Sample<T>::of(std::vector<T>(7, T(0.1))));
    ask_quantiles(task, orders, 1);
    task.add_result(QLX_SS_ID_ORDER_STATS, 7);
    task.set_integers(QLX_SS_ID_ORDER_STATS_STORAGE, {kByVariable});
    ASSERT_EQ(
        task.compute(kQuantiles, QLX_SS_QUANTS | (sorting ? QLX_SS_ORDER_STATS : 0), kDefault),
        QLX_SS_OK);
    // The comparison is exact, so a result that is one rounding away from 0.1 fails. Order 1/200,
    // for instance, lies at 0.03 and would blend the two equal values with weights 0.97 and 0.03.
    EXPECT_EQ(task[QLX_SS_ID_QUANTS], std::vector<T>(orders.size(), T(0.1))) << sorting;
  }
}

// The float routine takes the position q (n - 1), and so the weight, in float: order 0.9 of 3000
// points lies at 2699.1, whose float is off by nearly half its ulp, and gives what the guide and
// the header say beside the double routine's value.
TEST(Order, FloatQuantilesWeighInFloat) {
  // The 2700th value in order is 10 and the 2701st is 11, so a quantile that falls between them is
  // 10 plus its weight, and the weight can be read off the result.
  const auto ten_then_eleven = []<class T>(T) {
    std::vector<T> values(3000, 10);
    std::fill(values.begin() + 2700, values.end(), T(11));
    std::ranges::shuffle(values, std::mt19937());
    return Sample<T>::of(values);
  };
  Task<float> narrow(ten_then_eleven(0.0f));
  Task<double> wide(ten_then_eleven(0.0));
  ask_quantiles(narrow, {0.9f}, 1);
  ask_quantiles(wide, {0.9}, 1);
  ASSERT_EQ(narrow.compute(kQuantiles, QLX_SS_QUANTS, kDefault), QLX_SS_OK);
  ASSERT_EQ(wide.compute(kQuantiles, QLX_SS_QUANTS, kDefault), QLX_SS_OK);
  const float in_float = narrow[QLX_SS_ID_QUANTS][0];
  const double in_double = wide[QLX_SS_ID_QUANTS][0];
  // The product is exact in double, since 0.9f has 24 significant bits and 2999 has 12. Positions
  // from 2048 up to 4096 are 2^-12 apart in float, so rounding the position can shift the weight
  // by half of that at most.
  const double exact_weight = double(0.9f) * 2999 - 2699, ulp_of_position = std::ldexp(1.0, -12);
  EXPECT_LE(std::abs((in_float - 10) - exact_weight), ulp_of_position / 2);
  // The sentence is looked up in both the guide and the header, and its two numbers are compared
  // with the results just computed, so changing either text or the arithmetic means updating the
  // others.
  for (const auto& stated :
       {stated_on_page("docs/statistics.md",
                       "3000 points whose 2700th is 10 and 2701st 11 gives {}, where the double "
                       "routine gives {}"),
        stated_in_header("stats.h",
                         "3000 points whose 2700th is 10 and 2701st 11 gives {}, where the double "
                         "routine gives {}")}) {
    EXPECT_NEAR(in_float, stated[0], 5e-6);
    EXPECT_NEAR(in_double, stated[1], 5e-6);
  }
}

TYPED_TEST(Order, AnInfiniteNeighbourDoesNotSpoilAQuantile) {
  Task<TypeParam> task(Sample<TypeParam>::of({INFINITY, 1, 2}));
  ask_quantiles(task, {0.5, 0.75, 1}, 1);
  ASSERT_EQ(task.compute(kQuantiles, QLX_SS_QUANTS, kDefault), QLX_SS_OK);
  // Order 0.5 of three points lies exactly on 2, with weight 0 for the infinite neighbour;
  // multiplying that out would give 0 · ∞, a NaN. Order 0.75 lies halfway to ∞ and is therefore
  // infinite.
  EXPECT_EQ(task[QLX_SS_ID_QUANTS], (std::vector<TypeParam>{2, INFINITY, INFINITY}));
}

TYPED_TEST(Order, ExtremesFoldIntoTheBuffersAndPassOverNaNs) {
  using T = TypeParam;
  // The expected extremes come from the sample without NaNs. Five NaN cells are then added at each
  // end, one whole observation first and one last.
  const auto clean = Sample<T>::random(5, 150);
  auto sample = clean;
  sample.cells.insert(sample.cells.begin(), 5, NAN);
  sample.cells.insert(sample.cells.end(), 5, NAN);
  sample.n += 2;
  const auto extremes = [&](i64 j) { return std::ranges::minmax(clean.variable(j)); };

  for (const i64 layout : kLayouts) {
    // The sample is fed in two blocks. With cut 0 the first block is empty and with cut 1 it holds
    // only NaNs; neither may fail or disturb the buffers.
    for (i64 cut = 0; cut < 40; ++cut) {
      Task<T> task(sample.part(0, cut), layout);
      task.set_integers(QLX_SS_ID_INDICES, kIndices);
      // The starting values take part in the result. Most give way to any data, but the -99 for
      // variable 3 lies below the sample and must survive, as must the entries of the unselected
      // variables 0 and 2.
      task.set_reals(QLX_SS_ID_MIN, {99, 99, 99, -99, 99});
      // A NaN already in the buffer is treated differently from one in the data: the maximum of
      // variable 4 must remain NaN.
      task.set_reals(QLX_SS_ID_MAX, {-99, -99, -99, -99, NAN});
      ASSERT_EQ(task.compute(kMinmax, QLX_SS_MIN | QLX_SS_MAX, kDefault), QLX_SS_OK);
      task.set_data(sample.part(cut, sample.n), layout);
      ASSERT_EQ(task.compute(kMinmax, QLX_SS_MIN, QLX_SS_METHOD_RUNNING), QLX_SS_OK);
      // A buffer is needed only for an estimate that is asked for, so the maxima alone must work
      // without one for the minima. The minima found so far stay in the task and are checked
      // below.
      task->min = nullptr;
      ASSERT_EQ(task.compute(kMinmax, QLX_SS_MAX, kDefault), QLX_SS_OK);

      EXPECT_EQ(task[QLX_SS_ID_MIN],
                (std::vector<T>{99, extremes(1).min, 99, -99, extremes(4).min}));
      EXPECT_TRUE(std::isnan(task[QLX_SS_ID_MAX][4]));
      // The NaN has been checked, and is replaced because it would make the comparison of whole
      // vectors fail.
      task[QLX_SS_ID_MAX][4] = 0;
      EXPECT_EQ(task[QLX_SS_ID_MAX],
                (std::vector<T>{-99, extremes(1).max, -99, extremes(3).max, 0}));
    }
  }
}

TYPED_TEST(Order, WeightedMedianRules) {
  using T = TypeParam;
  // Two values whose sum overflows: their midpoint was +∞.
  constexpr T kLargest = std::numeric_limits<T>::max(), kLarge = kLargest * T(0.9);
  // Empty weights mean equal ones. A value of weight 0 is passed over: 1, 2, 5, 9 with weights 2,
  // 0, 1, 1 give 3, the midpoint of 1 and 5. If all weights are 0 the answer is the midpoint of
  // the extremes, so 1, 2, 3, 9 give 5 and not 2.5. An order above 1 gives the greatest value.
  const struct {
    std::vector<T> values, weights;
    T order, want;
  } kCases[] = {
      {{4, 2, 3, 1}, {1, 1, 1, 1}, 0.5, 2.5},
      {{3, 1, 2}, {}, 0.5, 2},
      {{2, 1}, {3, 1}, 0.5, 1 + T{1} / 3},
      {{1, 2, 3}, {1, 1, 2}, 0.5, 2},
      {{1, 2, 3, 9}, {0, 0, 0, 0}, 0.5, 5},
      {{1, 2, 5, 9}, {1, 0, 4, 1}, 0.5, 3},
      {{1, 2, 5, 9}, {2, 0, 1, 1}, 0.5, 3},
      {{1, 2, 3}, {5, 1, 1}, 0.5, 1},
      {{1, 2, 3}, {1, 1, 0}, 1, 2},
      {{1, 2}, {1, 1}, 2, 2},
      {{7}, {0}, 0.5, 7},
      {{kLarge, kLargest, kLarge, kLargest}, {1, 1, 1, 1}, 0.5, kLarge / 2 + kLargest / 2},
      {{-kLargest, kLargest}, {1, 1}, 0.5, 0},
  };
  // Also with weights at the ends of the range: the least subnormal, and the largest of them in
  // the last binade, where their total overflows.
  for (const auto& c : kCases) {
    using Limits = std::numeric_limits<T>;
    const T largest = c.weights.empty() ? 0 : std::ranges::max(c.weights);
    // Moves the largest weight into the last binade: in float a largest weight of 4 is shifted by
    // 127 - 2 = 125 and becomes 2^127. The test for a positive weight keeps ilogb away from 0,
    // which has no exponent.
    const int top = largest > 0 ? Limits::max_exponent - 1 - std::ilogb(largest) : 0;
    for (const int shift : {0, Limits::min_exponent - Limits::digits, top}) {
      std::vector<T> weights = c.weights;
      // Multiplying by a power of two is exact for these small weights, so their ratios, and with
      // them the expected median, stay the same.
      for (T& w : weights) w = std::ldexp(w, shift);
      Task<T> task(Sample<T>::of(c.values, weights));
      ask_quantiles(task, {c.order}, 1);
      ASSERT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
      EXPECT_EQ(task[QLX_SS_ID_QUANTS][0], c.want) << &c - kCases << " times 2^" << shift;
    }
  }
}

TYPED_TEST(Order, WeightsOfOneAndZeroGiveTheMedianOfTheOnes) {
  using T = TypeParam;
  auto sample = Sample<T>::random(3, 500);
  // The zeros sit on 300 real observations, so a routine that let them count would miss the median
  // of the first 200.
  for (i64 i = 0; i < sample.n; ++i) sample.weights.push_back(i < 200);
  for (const i64 layout : kLayouts) {
    Task<T> task(sample, layout);
    ask_quantiles(task, {0.5}, 3);
    ASSERT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
    for (i64 j = 0; j < 3; ++j)
      EXPECT_EQ(task[QLX_SS_ID_QUANTS][j], median(sample.part(0, 200).variable(j)));
  }
}

// A light weight a on 1 beside a heavy H on 2 counts as the format holds it, however far apart: at
// order 0 it gives 1, the least value of a positive weight, where a dropped a gives the midpoint
// 1.5; at order 0.5 the rule's 1.5 - a/(2H), where a dropped a gives 2. The mean rounds to 2, so
// that the mean deviation is a/(a + H), where a dropped a makes it 0.
template <class T>
void check_light_beside_heavy(int light, int heavy) {
  SCOPED_TRACE(testing::Message() << "weights 2^" << light << " and 2^" << heavy);
  const std::vector<T> weights = {std::ldexp(T{1}, light), std::ldexp(T{1}, heavy)};
  for (const auto& [order, want] : {std::pair<T, T>{0, 1}, {0.5, 1.5}}) {
    Task<T> task(Sample<T>::of({1, 2}, weights));
    ask_quantiles(task, {order}, 1);
    ASSERT_EQ(task.compute(kWeightedMedian, 0, 0), QLX_SS_OK);
    EXPECT_EQ(task[QLX_SS_ID_QUANTS][0], want) << "order " << order;
  }

  Task<T> deviations(Sample<T>::of({1, 2}, weights));
  for (const int id : {QLX_SS_ID_MEDIAN_ABS_DEV, QLX_SS_ID_MEAN_ABS_DEV})
    deviations.add_result(id, 1);
  ASSERT_EQ(deviations.compute(kDeviations, kBothDeviations, kDefault), QLX_SS_OK);
  EXPECT_EQ(deviations[QLX_SS_ID_MEDIAN_ABS_DEV][0], T{0.5});
  // The total a + H rounds to H, which leaves 2^(light - heavy). For the widest pair this lies
  // below the least subnormal, and ldexp makes the expected value 0.
  EXPECT_EQ(deviations[QLX_SS_ID_MEAN_ABS_DEV][0], std::ldexp(T{1}, light - heavy));
}

TYPED_TEST(Order, WeightsFarApartCountAsTheFormatHoldsThem) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  constexpr int kLeast = Limits::min_exponent - Limits::digits, kTop = Limits::max_exponent - 1;
  // The light weight in the middle of the range, the least subnormal, or beside the largest heavy
  // one, where the total must be scaled down.
  for (const int light : {-Limits::max_exponent / 4, kLeast, 0}) {
    // In float the gaps are 49, 84 and 125 binades. Even the smallest puts a/(2H) far below the
    // last bit of 1.5, which is why the helper can expect exactly 1.5.
    for (const int gap :
         {Limits::max_exponent / 2 - 15, Limits::max_exponent / 2 + 20, Limits::max_exponent - 3}) {
      // A light exponent of 0 is a marker, not a weight: it fixes the heavy weight at the top and
      // counts down from there, so in float a gap of 49 gives 2^78 beside 2^127.
      const int lower = light == 0 ? kTop - gap : light;
      check_light_beside_heavy<T>(lower, lower + gap);
    }
  }
  check_light_beside_heavy<T>(kLeast, kTop);
}

// Enough observations for the nested means to ask for threads of their own.
TYPED_TEST(Order, AbsoluteDeviations) {
  using T = TypeParam;
  const auto sample = Sample<T>::random(5, 17000, true);
  // The reference mean is weighted and accumulated in extended precision, so that its own rounding
  // does not use up the tolerance below.
  const auto mean = [&](const std::vector<T>& values) {
    const auto& w = sample.weights;
    return std::inner_product(w.begin(), w.end(), values.begin(), 0.0L, std::plus(),
                              std::multiplies<Float80>()) /
           std::accumulate(w.begin(), w.end(), 0.0L);
  };
  // The centre arrives as T, so the mean is rounded to the routine's type before the distances are
  // taken.
  const auto distances = [&](i64 j, T centre) {
    auto values = sample.variable(j);
    for (T& value : values) value = std::abs(value - centre);
    return values;
  };
  // Bit 0 of the variant picks the data layout and bit 1 says whether the mean is supplied.
  for (int variant = 0; variant < 4; ++variant) {
    const bool given = variant & 2;
    Task<T> task(sample, kLayouts[variant % 2], given);
    task.set_integers(QLX_SS_ID_INDICES, kIndices);
    // The supplied mean of variable j is simply j. Where the method does not ask for a given mean,
    // the expected deviations use the computed one, so these numbers must then be ignored.
    task.set_reals(QLX_SS_ID_MEAN, {0, 1, 2, 3, 4});
    task.add_result(QLX_SS_ID_MEDIAN_ABS_DEV, 5);
    task.add_result(QLX_SS_ID_MEAN_ABS_DEV, 5);
    ASSERT_EQ(task.compute(kDeviations, kBothDeviations,
                           kDefault | (given ? QLX_SS_METHOD_GIVEN_MEAN : 0), 1 + variant),
              QLX_SS_OK);
    for (i64 j = 0; j < 5; ++j) {
      const auto x = sample.variable(j);
      // The reference median takes no account of the weights, and it does not depend on the
      // supplied mean. Results stand at the variable's own index, not packed, so unselected
      // entries stay untouched.
      EXPECT_EQ(task[QLX_SS_ID_MEDIAN_ABS_DEV][j],
                kIndices[j] ? median(distances(j, median(x))) : kUntouched);
      EXPECT_NEAR(task[QLX_SS_ID_MEAN_ABS_DEV][j],
                  kIndices[j] ? mean(distances(j, given ? j : mean(x))) : kUntouched,
                  200 * std::numeric_limits<T>::epsilon());
    }
  }

  // All weights 0 give a mean deviation of 0, as the guide says.
  auto weightless = sample;
  weightless.weights.assign(sample.n, 0);
  Task<T> task(weightless);
  task.add_result(QLX_SS_ID_MEAN_ABS_DEV, 5);
  ASSERT_EQ(task.compute(kDeviations, QLX_SS_MEAN_ABS_DEV, kDefault), QLX_SS_OK);
  EXPECT_EQ(task[QLX_SS_ID_MEAN_ABS_DEV], std::vector<T>(5, 0));
}

// Equips one task for all five routines, so a fault test needs to spoil just one thing. The sizes
// fit a sample of 2 variables and 10 observations and must change along with it.
void prepare(Task<double>& task) {
  ask_quantiles(task, {0.5}, 2);
  for (const int id : {QLX_SS_ID_SORTED, QLX_SS_ID_ORDER_STATS}) task.add_result(id, 20);
  for (const int id : {QLX_SS_ID_SORTED_STORAGE, QLX_SS_ID_ORDER_STATS_STORAGE})
    task.set_integers(id, {kByObservation});
  for (const int id : {QLX_SS_ID_MIN, QLX_SS_ID_MAX, QLX_SS_ID_MEAN, QLX_SS_ID_MEDIAN_ABS_DEV,
                       QLX_SS_ID_MEAN_ABS_DEV})
    task.add_result(id, 2);
}

// Asks for all estimates at once, so a routine has to find the buffers of all those it computes.
// The lambda captures by value because it outlives this call's parameters.
auto call(Routine routine, u64 method) {
  return [=](Task<double>& task) { return task.compute(routine, ~SSEstimateMask{0}, method, 2); };
}

TEST(Order, FaultsOfTheTaskAndTheMethod) {
  const auto sample = Sample<double>::random(2, 10);
  const Fault bad_layout = {with_integer<QLX_SS_ID_DATA_STORAGE, 1>, QLX_SS_BAD_STORAGE};
  const Fault no_observations = {with_integer<QLX_SS_ID_COUNT, 0>, QLX_SS_BAD_COUNT};
  const Fault no_orders = {without<&SSTask::quantOrders>, QLX_SS_NO_QUANT_ORDERS};
  const Fault no_quantiles = {without<&SSTask::quants>, QLX_SS_NO_QUANTS};

  // Orders must lie between 0 and 1: a NaN and 1.01 are both refused. A missing order count gives
  // the same status as a negative one.
  expect_statuses(
      sample, prepare, call(kQuantiles, kDefault),
      data_faults_and(
          {bad_layout,
           no_observations,
           no_orders,
           no_quantiles,
           {without<&SSTask::quantOrderN>, QLX_SS_BAD_QUANT_ORDERS},
           {with_integer<QLX_SS_ID_QUANT_ORDER_COUNT, -1>, QLX_SS_BAD_QUANT_ORDERS},
           {[](auto& task) { task[QLX_SS_ID_QUANT_ORDERS][0] = NAN; }, QLX_SS_BAD_QUANT_ORDERS},
           {[](auto& task) { task[QLX_SS_ID_QUANT_ORDERS][0] = 1.01; }, QLX_SS_BAD_QUANT_ORDERS},
           {without<&SSTask::orderStats>, QLX_SS_NO_ORDER_STATS},
           {without<&SSTask::orderStatsStorage>, QLX_SS_NO_STORAGE},
           {with_integer<QLX_SS_ID_ORDER_STATS_STORAGE, 0>, QLX_SS_BAD_STORAGE}}));
  expect_statuses(
      sample, prepare, call(kSort, kRadix),
      data_faults_and({bad_layout,
                       no_observations,
                       {without<&SSTask::sortedX>, QLX_SS_NO_SORTED},
                       {without<&SSTask::sortedXStorage>, QLX_SS_NO_STORAGE},
                       {with_integer<QLX_SS_ID_SORTED_STORAGE, 0>, QLX_SS_BAD_STORAGE}}));
  // Having no observations is not listed as a fault here, because an empty block is valid input
  // when extremes are folded over several calls.
  expect_statuses(sample, prepare, call(kMinmax, kDefault),
                  data_faults_and({bad_layout,
                                   {without<&SSTask::min>, QLX_SS_NO_MIN},
                                   {without<&SSTask::max>, QLX_SS_NO_MAX}}));
  // Orders outside 0 to 1 are not listed as faults, in contrast to the quantile routine: the
  // weighted median accepts an order of 2 above.
  expect_statuses(sample, prepare, call(kWeightedMedian, 0),
                  data_faults_and({no_observations, no_orders, no_quantiles}));
  // The method with a given mean is what makes a missing mean buffer a fault. Both layout flags
  // together name no layout.
  expect_statuses(
      sample, prepare, call(kDeviations, kDefault | QLX_SS_METHOD_GIVEN_MEAN),
      data_faults_and(
          {no_observations,
           {with_integer<QLX_SS_ID_DATA_STORAGE, kByVariable | kByObservation>, QLX_SS_BAD_STORAGE},
           {without<&SSTask::medianAbsDev>, QLX_SS_NO_MEDIAN_ABS_DEV},
           {without<&SSTask::meanAbsDev>, QLX_SS_NO_MEAN_ABS_DEV},
           {without<&SSTask::mean>, QLX_SS_NO_MEAN}}));

  // This method suits the mean deviation, whose success must not hide the median's failure.
  for (const Routine routine : {kQuantiles, kSort, kMinmax, kDeviations}) {
    Task<double> task(sample);
    prepare(task);
    EXPECT_EQ(call(routine, QLX_SS_METHOD_GIVEN_MEAN)(task), QLX_SS_BAD_METHOD);
  }
}

TEST(Order, AllocationFailures) {
  Task<double> task(Sample<double>::random(2, 10));
  prepare(task);
  for (const Routine routine : {kQuantiles, kSort, kWeightedMedian, kDeviations}) {
    // Both method bits are passed together so that one call serves all four routines: the sort is
    // run above with the radix bit and the others do not need it.
    expect_clean_allocation_failures(QLX_SS_NO_MEMORY,
                                     [&] { return call(routine, kDefault | kRadix)(task); });
  }
}

}  // namespace
}  // namespace zeb::test
