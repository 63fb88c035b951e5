// The members of the two sets are distinct and have their full periods; MT2203's members seeded
// alike share their first numbers, and seeded each with a seed of its own share as few as chance.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <set>

#include "rng/generators/wh_members.h"
#include "support/stated_figures.h"
#include "support/streams.h"

namespace zeb::test {
namespace {

bool is_primitive_root(u32 a, u32 modulus) {
  u32 rest = modulus - 1;
  for (u32 p = 2; rest > 1; p = p * p > rest ? rest : p + 1) {
    if (rest % p == 0 && __qlxiPowMod(a, (modulus - 1) / p, modulus) == 1) return false;
    while (rest % p == 0) rest /= p;
  }
  return __qlxiPowMod(a, modulus - 1, modulus) == 1;  // which proves the modulus prime as well
}

// A member's period is the least common multiple of its components' periods m - 1, which is
// largest when they have no common factor but 2.
TEST(Sets, WichmannHill) {
  std::set<u32> moduli;
  for (i32 i = 0; i < QLX_WH_MEMBERS; ++i) {
    const u32* m = rng::WHModuli[i];
    const Words state =
        Stream(QLX_LEGACY_WH + i, {m[0] + 2, m[1] + 2, m[2] + 2, m[3] + 2}).words(16, 8);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(state[j], 2u);
      EXPECT_TRUE(is_primitive_root(state[4 + j], m[j])) << i;
      for (int k = 0; k < j; ++k) EXPECT_EQ(std::gcd(m[j] - 1, m[k] - 1), 2u) << i;
      moduli.insert(m[j]);
    }
  }
  EXPECT_EQ(moduli.size(), 4u * QLX_WH_MEMBERS);
}

constexpr int kDegree = 2203;
using Polynomial = std::bitset<kDegree + 1>;

// Berlekamp-Massey. The result is the reverse of the minimal polynomial, and primitive if that is.
Polynomial shortest_recurrence(const Words& outputs) {
  Polynomial connection = 1, previous = 1, history;
  for (int n = 0, order = 0, gap = 1; n < std::ssize(outputs); ++n, ++gap) {
    (history <<= 1)[0] = outputs[n] >> 31;
    if ((connection & history).count() % 2 == 0) continue;
    const Polynomial corrected = connection ^ previous << gap;
    if (2 * order <= n) previous = connection, order = n + 1 - order, gap = 0;
    connection = corrected;
  }
  return connection;
}

// The degree and 2^2203 - 1 are prime, so it is enough that 2203 squarings bring x back.
bool is_primitive(const Polynomial& p) {
  std::vector<Polynomial> squares;  // of x^i
  for (Polynomial power = 1; squares.size() < kDegree;) {
    squares.push_back(power);
    for (int i = 0; i < 2; ++i) {
      if ((power <<= 1)[kDegree]) power ^= p;
    }
  }
  Polynomial x = 2;
  for (int n = 0; n < kDegree; ++n) {
    Polynomial square;
    for (int i = 0; i < kDegree; ++i) {
      if (x[i]) square ^= squares[i];
    }
    x = square;
  }
  return p[kDegree] && x == 2;
}

TEST(Sets, Mt2203) {
  std::set<u32> twists;
  for (i32 i = 0; i < QLX_MT2203_MEMBERS; ++i) {
    const Words parameters = Stream(QLX_BRNG_MT2203 + i).words(296, 3);
    EXPECT_TRUE(parameters[0] >> 31 && parameters[1] % 128 == 0 && parameters[2] != 0) << i;
    twists.insert(parameters[0]);
  }
  EXPECT_EQ(twists.size(), size_t{QLX_MT2203_MEMBERS});
  for (const i32 member : {4, 3001, 6022}) {
    Stream stream(QLX_BRNG_MT2203 + member);
    EXPECT_TRUE(is_primitive(shortest_recurrence(stream.integers(2 * kDegree)))) << member;
  }
}

constexpr double kMemberPairs = QLX_MT2203_MEMBERS * (QLX_MT2203_MEMBERS - 1) / 2.0;

// How many of the pairs of members give equal words at one place of `places` places, by chance.
double pairs_agreeing_by_chance(i32 places) { return kMemberPairs * places / 0x1p32; }

// For each of the first `places` numbers of MT2203's members, member m seeded seed_of(m), the pairs
// of members that give equal words there.
std::vector<u64> pairs_agreeing(const std::function<u32(i32)>& seed_of, i32 places) {
  std::vector<Stream> members;
  members.reserve(QLX_MT2203_MEMBERS);
  for (i32 m = 0; m < QLX_MT2203_MEMBERS; ++m) {
    members.emplace_back(QLX_BRNG_MT2203 + m, Words{seed_of(m)});
  }
  constexpr i32 kStep = 200;  // numbers of each member at a time
  std::vector<u64> pairs;
  for (i32 first = 0; first < places; first += kStep) {
    const i32 n = std::min(kStep, places - first);
    std::vector<Words> numbers;
    for (Stream& member : members) numbers.push_back(member.integers(n));
    for (i32 at = 0; at < n; ++at) {
      Words place;
      for (const Words& of_member : numbers) place.push_back(of_member[at]);
      std::ranges::sort(place);
      u64 agreeing = 0;
      for (auto equal = place.begin(); equal != place.end();) {
        const auto end = std::find_if(equal, place.end(), [&](u32 w) { return w != *equal; });
        agreeing += u64(end - equal) * (end - equal - 1) / 2;
        equal = end;
      }
      pairs.push_back(agreeing);
    }
  }
  return pairs;
}

// A count of the guide's, without the commas that group its digits.
u64 count_in(std::string cell) {
  std::erase(cell, ',');
  return std::stoull(cell);
}

// Seeding gives every member the same state, and a word that no twist has yet changed is the same
// in members that share their tempering masks, as the guide's table counts the pairs of members
// that agree, each row over a range of their numbers, seeded alike and seeded apart.
TEST(Sets, Mt2203MembersSeededAlikeShareTheirFirstNumbers) {
  const Words masks = Stream(QLX_BRNG_MT2203 + 2).words(300, 2);
  i32 sharing = 0;
  for (i32 m = 0; m < QLX_MT2203_MEMBERS; ++m) {
    sharing += Stream(QLX_BRNG_MT2203 + m).words(300, 2) == masks;
  }
  EXPECT_EQ(sharing,
            stated_on_page("docs/random.md", "many share their masks ({} have member 2's)")[0]);

  const auto rows =
      table_on_page("docs/random.md",
                    "| A member's numbers | Pairs that agree, all seeded 1 | Pairs that "
                    "agree, member m seeded 1 + m | By chance |");
  std::vector<std::pair<i32, i32>> ranges;
  for (const std::vector<std::string>& cells : rows) {
    ASSERT_EQ(cells.size(), 4u);
    i32 first, last;
    ASSERT_EQ(std::sscanf(cells[0].c_str(), "%d to %d", &first, &last), 2) << cells[0];
    ranges.emplace_back(first, last);
  }
  const i32 places = std::ranges::max(ranges, {}, &std::pair<i32, i32>::second).second + 1;
  const std::vector<u64> alike = pairs_agreeing([](i32) { return 1; }, places);
  const std::vector<u64> apart = pairs_agreeing([](i32 m) { return 1 + m; }, places);
  for (size_t row = 0; row < rows.size(); ++row) {
    const auto [first, last] = ranges[row];
    const auto over_the_range = [&](const std::vector<u64>& pairs) {
      return std::accumulate(pairs.begin() + first, pairs.begin() + last + 1, u64{0});
    };
    SCOPED_TRACE(rows[row][0]);
    EXPECT_EQ(over_the_range(alike), count_in(rows[row][1]));
    EXPECT_EQ(over_the_range(apart), count_in(rows[row][2]));
    const double chance = pairs_agreeing_by_chance(last + 1 - first);
    const double unit = std::pow(10, std::floor(std::log10(chance)) - 1);  // of two digits
    EXPECT_EQ(std::round(chance / unit), std::round(std::stod(rows[row][3]) / unit)) << chance;
  }
}

// As the guide advises, each member seeded with a seed of its own, one seed plus its number, for
// several seeds: among their first 1000 numbers no more pairs agree than about 20 times chance,
// where members seeded alike give tens of millions.
TEST(Sets, Mt2203MembersSeededApartAgreeAsByChance) {
  constexpr i32 kPlaces = 1000;
  const double bound = 20 * pairs_agreeing_by_chance(kPlaces);
  for (const u32 seed : {0u, 2026u, 0x80000000u, 0xFFFFFFFFu}) {
    const std::vector<u64> pairs = pairs_agreeing([=](i32 m) { return seed + m; }, kPlaces);
    EXPECT_LE(std::accumulate(pairs.begin(), pairs.end(), u64{0}), bound) << "seed " << seed;
  }
}

}  // namespace
}  // namespace zeb::test
