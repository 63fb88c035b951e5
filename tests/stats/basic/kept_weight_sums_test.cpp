// The kept sums of the weights as the kernels that keep their bits form them a tile at a time,
// against the same sums formed one weight at a time in order, bit for bit: the total and the
// squares that a kernel call adds, and the sum of each weight times those before it over the whole
// call, as the kernels form it or as a pass after them does, a run of tiles at a time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "stats/basic/accumulators.h"
#include "stats/fixture.h"
#include "support/weight_families.h"

namespace zeb::test {
namespace {

template <class T>
using Accumulator = stats::WeightAccumulator<T, true>;

template <class T>
bool same_bits(T a, T b) {
  return std::bit_cast<Bits<T>>(a) == std::bit_cast<Bits<T>>(b);
}

// The sums of a call's weights after `carried`, where kernel calls take the ranges between `cuts`,
// each folding its total and squares as it ends and passing over its leading zeros: the total and
// the squares of the last kernel call, and `earlier` over every weight.
template <class T>
struct CallSums {
  stats::WeightSums<T> sums;
  T earlier;

  bool operator==(const CallSums& other) const {
    return same_bits(sums.total, other.sums.total) && same_bits(sums.squares, other.sums.squares) &&
           same_bits(earlier, other.earlier);
  }
};

// `earlier` as a pass after the kernels forms it.
template <class T>
T earlier_of(const std::vector<T>& weights, stats::WeightSums<T> carried) {
  Accumulator<T> earlier = {carried};
  for (const T w : weights) earlier.add(w);
  return earlier.kept().earlier;
}

// `earlier` as that pass forms it, a run of tiles at a time.
template <class T>
T earlier_in_runs(const std::vector<T>& weights, stats::WeightSums<T> carried) {
  Accumulator<T> earlier = {carried};
  stats::add_in_runs_without_squares(earlier, weights.data(), i64(weights.size()), true);
  return earlier.kept().earlier;
}

// One weight at a time.
template <class T>
CallSums<T> one_at_a_time(const std::vector<T>& weights, const std::vector<i64>& cuts,
                          stats::WeightSums<T> carried) {
  stats::WeightSums<T> state = carried;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    Accumulator<T> sums = {state};
    const stats::Range range =
        stats::without_leading_zeros(stats::Range{cuts[c], cuts[c + 1]}, weights.data());
    for (i64 i = range.first; i < range.end; ++i) sums.add_without_earlier(weights[i]);
    state = sums.kept();
  }
  return {state, earlier_of(weights, carried)};
}

// How many tiles took their weights at once, and how many added them to `earlier` in order.
struct Forms {
  i64 at_once = 0, in_order = 0;
};

// A tile at a time, as the kernels that keep their bits weigh and take them, forming `earlier` as
// they go or leaving it to the pass after them.
template <class T>
CallSums<T> by_tiles(const std::vector<T>& weights, const std::vector<i64>& cuts,
                     stats::WeightSums<T> carried, bool forms_earlier, Forms& forms) {
  stats::WeightSums<T> state = carried;
  Accumulator<T> earlier = {carried};
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    Accumulator<T> sums = {state};
    const stats::Range block = {cuts[c], cuts[c + 1]};
    const stats::Range range = stats::without_leading_zeros(block, weights.data());
    for (i64 i = block.first; i < range.first; ++i) earlier.add_without_squares(weights[i]);
    stats::TileWeigher<T> weigher(weights.data(), range, sums, forms_earlier ? &earlier : nullptr,
                                  true);
    range.for_each_piece(stats::kTileLength, [&](stats::Range tile) {
      const stats::TileWeighing<T>& weighing = weigher.of(tile);
      forms.at_once += !weighing.sums_each;
      forms.in_order += weighing.in_order;
      for (i64 i = tile.first; i < tile.end; ++i) {
        if (weighing.sums_each) sums.add_without_earlier(weights[i]);
        if (weighing.in_order) {
          earlier.add_exactly_without_squares(weights[i]);
        } else {
          earlier.add_without_squares(weights[i]);
        }
      }
    });
    state = sums.kept();
  }
  return {state, forms_earlier ? earlier.kept().earlier : earlier_in_runs(weights, carried)};
}

// Whether the positive weights of a tile lie far apart, read one weight at a time.
template <class T>
bool spans_far_one_at_a_time(const T* weights, stats::Range tile) {
  T least = kInfinity<T>, largest = 0;
  for (i64 i = tile.first; i < tile.end; ++i) {
    if (weights[i] > 0) least = std::min(least, weights[i]);
    largest = std::max(weights[i], largest);
  }
  constexpr T kRatio = T(1ull << (std::numeric_limits<T>::digits / 2));
  return !(largest <= kRatio * least) && largest > 0;
}

// Every family of weights at both reaches, with runs of equal weights (counts, ones after a heavy
// one, zeros) among them, so that the tiles take each form.
template <class T>
std::vector<std::vector<T>> weight_sets(i64 n) {
  std::vector<std::vector<T>> sets;
  std::mt19937 engine{u32(n)};
  for (const auto reach : {WeightReach::kFormat, WeightReach::kOlderModule}) {
    for (const WeightFamily& family : weight_families<T>(reach))
      sets.push_back(weights_of<T>(family, n, engine));
  }
  // One weight whose terms of `earlier` pass 2^digits as the ones after it add up.
  std::vector<T> heavy(n, T(1));
  heavy[n / 2] = std::ldexp(T(1), std::numeric_limits<T>::digits - 8);
  sets.push_back(heavy);
  std::vector<T> counts(n), mixed(n, T(1));
  for (i64 i = 0; i < n; ++i) counts[i] = T(1 + i % 5 * (i % 3));
  for (i64 i = 0; i < n; i += 97) mixed[i] = i % 2 ? T(1e6) : T(0);
  mixed[n / 3] = -1, mixed[n / 2] = std::numeric_limits<T>::quiet_NaN();
  sets.push_back(counts);
  sets.push_back(mixed);
  // Multiples of 2^-10 of many exponents, whose grid only the weights themselves tell, and counts
  // after a heavy weight, whose squares lie on a grid finer than the total's.
  std::vector<T> fractions(n), heavy_counts(n);
  for (i64 i = 0; i < n; ++i) {
    fractions[i] = std::ldexp(T(1 + i % 7 * (i % 11)), -10 + int(i % 3));
    heavy_counts[i] = i == n / 4 ? T(1e6) : T(1 + i % 9);
  }
  sets.push_back(fractions);
  sets.push_back(heavy_counts);
  return sets;
}

template <class T>
class KeptWeightSums : public testing::Test {};
TYPED_TEST_SUITE(KeptWeightSums, Reals);

// In one kernel call and in kernel calls that each take a range of every length, after nothing,
// after an integer total and after a heavy one.
TYPED_TEST(KeptWeightSums, ATileAtATimeGivesTheBitsOfOneWeightAtATime) {
  using T = TypeParam;
  constexpr i64 kCount = 1000;
  // The last's total lies where adding 1 rounds it, half of the time up.
  const T rounds_ones = std::ldexp(T(1), std::numeric_limits<T>::digits) + 2;
  const std::vector<stats::WeightSums<T>> carried = {{},
                                                     {T(4096), T(4096), T(4096 * 4095 / 2)},
                                                     {T(1e7), T(1e14), T(1)},
                                                     {rounds_ones, rounds_ones, 1}};
  std::mt19937 engine(7);
  std::uniform_int_distribution<i64> length(1, 300);
  Forms forms;
  for (const std::vector<T>& weights : weight_sets<T>(kCount)) {
    for (const int chunked : {0, 1}) {
      std::vector<i64> cuts = {0};
      while (chunked && cuts.back() < kCount) cuts.push_back(cuts.back() + length(engine));
      if (!chunked) cuts.push_back(kCount);
      cuts.back() = kCount;
      for (const stats::WeightSums<T>& before : carried) {
        const CallSums<T> expected = one_at_a_time(weights, cuts, before);
        for (const bool forms_earlier : {true, false}) {
          EXPECT_EQ(by_tiles(weights, cuts, before, forms_earlier, forms), expected)
              << "weights " << weights[0] << ", " << weights[1] << ", ... in " << cuts.size() - 1
              << " ranges after a total of " << before.total << (forms_earlier ? ", forming" : "")
              << " earlier";
        }
      }
    }
  }
  // Each form is taken, so that the comparisons reach it.
  EXPECT_GT(forms.at_once, 0);
  EXPECT_GT(forms.in_order, 0);
}

// The pass after the kernels takes a run of ones after a heavy weight in order, each addition to
// the total exact and each term below `earlier`, and not the run of the heavy weight, nor the
// first, whose terms pass `earlier`, nor any where the caller does not round to nearest.
TYPED_TEST(KeptWeightSums, ThePassAfterTheKernelsTakesTheRunsAfterAHeavyWeightInOrder) {
  using T = TypeParam;
  constexpr i64 kRun = stats::TileWeigher<T>::kRunTiles * stats::kTileLength;
  std::vector<T> weights(3 * kRun, T(1));
  weights[kRun + 5] = T(1e6);
  for (const bool rounds_to_nearest : {true, false}) {
    Accumulator<T> sums;
    bool in_order[3];
    for (int run = 0; run < 3; ++run) {
      const stats::Range range = {run * kRun, (run + 1) * kRun};
      in_order[run] =
          stats::TileWeighing<T>::of_earlier(weights.data(), range, sums, rounds_to_nearest)
              .in_order;
      for (i64 i = range.first; i < range.end; ++i) sums.add_without_squares(weights[i]);
    }
    EXPECT_FALSE(in_order[0]);
    EXPECT_FALSE(in_order[1]);
    EXPECT_EQ(in_order[2], rounds_to_nearest);
  }
}

// The bounds read in lanes say what those read one at a time say, NaN, infinite, negative and zero
// weights among them, in tiles of every length.
TYPED_TEST(KeptWeightSums, TheTilesSpanAsTheirWeightsOneAtATime) {
  using T = TypeParam;
  constexpr T kNaN = std::numeric_limits<T>::quiet_NaN();
  std::vector<std::vector<T>> sets = weight_sets<T>(200);
  const std::vector<T> specials = {kNaN, -kNaN, kInfinity<T>, -1, T(-0.0), 0, T(1e-30), T(1e30)};
  for (const T special : specials) {
    for (const i64 place : {0, 1, 63, 100}) {
      std::vector<T> weights(200, T(1));
      weights[place] = special;
      weights[150] = T(1e6);
      sets.push_back(weights);
    }
  }
  for (const std::vector<T>& weights : sets) {
    for (i64 first = 0; first < 8; ++first) {
      for (i64 end = first + 1; end <= first + stats::kTileLength; ++end) {
        const stats::Range tile = {first + 120, end + 120};
        const bool far = spans_far_one_at_a_time(weights.data(), tile);
        ASSERT_EQ(stats::TileSpan<T>(weights.data(), tile).spans_far(), far)
            << "tile " << tile.first << " to " << tile.end;
        ASSERT_EQ(stats::TileSpan<T>(weights.data(), tile, std::true_type{}).spans_far(), far)
            << "tile " << tile.first << " to " << tile.end << " read with its grid";
      }
    }
    // A run weighed at once gives each of its tiles the span of its own weights, in ranges that
    // end within a run and after it.
    for (const i64 first : {0, 5, 64}) {
      for (const i64 end : {i64{70}, i64{200}}) {
        const stats::Range range = {first, end};
        Accumulator<T> sums, earlier;
        stats::TileWeigher<T> weigher(weights.data(), range, sums, &earlier, true);
        range.for_each_piece(stats::kTileLength, [&](stats::Range tile) {
          ASSERT_EQ(weigher.of(tile).per_term, spans_far_one_at_a_time(weights.data(), tile))
              << "tile " << tile.first << " to " << tile.end << " of " << first << " to " << end;
        });
      }
    }
  }
}

// Whether x is a multiple of 2^exponent, by the exact remainder.
template <class T>
bool is_multiple(T x, int exponent) {
  return std::fmod(x, std::ldexp(T(1), exponent)) == 0;
}

// The grids that the bits read with the span bound are those that the weights and their squares
// lie on, each weight looked at alone: every grid said to hold does, and every one said not to
// does not, on tiles of finite weights of at least 0 whose exponents differ or are the same.
TYPED_TEST(KeptWeightSums, TheGridsOfTheTilesBitsAreThoseOfTheirWeights) {
  using T = TypeParam;
  using Grid = typename stats::TileSpan<T>::Grid;
  i64 told[3] = {}, squares_told = 0;
  for (const std::vector<T>& weights : weight_sets<T>(200)) {
    for (const i64 first : {0, 3, 120}) {
      for (i64 end = first + 1; end <= first + stats::kTileLength; end += 9) {
        const stats::Range tile = {first, end};
        const stats::TileSpan<T> span(weights.data(), tile, std::true_type{});
        if (!span.finite_and_not_negative) continue;
        for (int exponent = -80; exponent <= 60; ++exponent) {
          bool all_on = true, squares_on = true;
          for (i64 i = tile.first; i < tile.end; ++i) {
            all_on &= is_multiple(weights[i], exponent);
            squares_on &= is_multiple(weights[i] * weights[i], exponent);
          }
          const Grid grid = span.on_grid(exponent);
          ++told[int(grid)];
          if (grid != Grid::kUnknown) {
            ASSERT_EQ(grid == Grid::kOn, all_on) << "tile " << first << " to " << end << " of "
                                                 << weights[first] << ", ..., grid 2^" << exponent;
          }
          if (span.squares_on_grid(exponent) == Grid::kOn) {
            ++squares_told;
            ASSERT_TRUE(squares_on) << "tile " << first << " to " << end << " of " << weights[first]
                                    << ", ..., squares' grid 2^" << exponent;
          }
        }
      }
    }
  }
  // Each answer is given, so that the comparisons reach it.
  for (const i64 count : told) EXPECT_GT(count, 0);
  EXPECT_GT(squares_told, 0);
}

}  // namespace
}  // namespace zeb::test
