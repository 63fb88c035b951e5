// The members of the two sets are distinct and have their full periods.
#include <bitset>
#include <numeric>
#include <set>

#include "rng/generators/wh_members.h"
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

}  // namespace
}  // namespace zeb::test
