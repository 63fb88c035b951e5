// Finds the members of the MT2203 set and prints src/rng/generators/mt2203_members.cpp.
//
// The search takes minutes, so `./dev tables` leaves it out. Its result depends neither on the
// processor nor on the number of threads:
//
//   g++ -std=c++20 -O3 -march=native -fopenmp tools/tables/mt2203_search.cpp -o mt2203_search
//   ./mt2203_search > src/rng/generators/mt2203_members.cpp
//
// A member is a twist word, which fixes the period, and two tempering masks, which fix how evenly
// the leading bits are spread. Every twist printed has been proven to give the period 2^2203 - 1.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int kMembers = 6024;
constexpr int kDegree = 2203;
constexpr int kWords = 69, kMiddle = 34, kLowerBits = 5;

struct Member {
  u32 twist, mask_b, mask_c;
};

// The members that were fixed in advance. Their masks are where the search for the others starts.
const std::map<int, Member> kFixedMembers = {
    {0, {0xAF81055F, 0xDD7EEF80, 0xEFD78000}}, {1, {0x832604E1, 0x66AD7F80, 0xEBD58000}},
    {2, {0x92F70739, 0x656D7780, 0xEFC50000}}, {3, {0x8B75046E, 0x76957780, 0xEFC48000}},
    {5, {0x8C920424, 0x66AD7F80, 0xEFD68424}}, {6023, {0xE8761D4B, 0x72967680, 0xEFEB0000}}};

// ---- The characteristic polynomial ----

using Polynomial = std::bitset<kDegree + 1>;

// The polynomial is terms[32] plus terms[i] for each set bit i of the twist. With T = t^69 + t^34
// and S = t^68 + t^33 these are, from terms[31] down, 1, T, ..., T^27, T^27 S, ..., T^27 S^5.
const std::array<Polynomial, 33> kTerms = [] {
  std::array<Polynomial, 33> terms;
  Polynomial power = 1;
  for (int i = 31; i >= 0; --i) {
    terms[i] = power;
    const int lower = i < kLowerBits;
    power = (power << (kWords - lower)) ^ (power << (kMiddle - lower));
  }
  terms[32] = power;
  return terms;
}();

Polynomial characteristic_polynomial(u32 twist) {
  Polynomial p = kTerms[32];
  for (int i = 0; i < 32; ++i) {
    if (twist >> i & 1) p ^= kTerms[i];
  }
  return p;
}

// ---- A sieve by the irreducible polynomials of low degree ----

u32 remainder(const Polynomial& p, int degree, u32 divisor) {
  const u32 top = std::bit_floor(divisor);
  u32 r = 0;
  for (int i = degree; i >= 0; --i) {
    r = r << 1 | p[i];
    if (r & top) r ^= divisor;
  }
  return r;
}

class Sieve {
 public:
  Sieve() {
    std::vector<u32> irreducibles;
    for (u32 f = 2; f < 2u << kMaxDegree; ++f) {
      if (!is_multiple(f, irreducibles)) irreducibles.push_back(f);
    }
    groups_.resize(irreducibles.size() / kGroupSize);
    for (size_t k = 0; k < groups_.size() * kGroupSize; ++k) {
      for (int i = 0; i <= 32; ++i) {
        groups_[k / kGroupSize][i][k % kGroupSize] = remainder(kTerms[i], kDegree, irreducibles[k]);
      }
    }
  }

  // The remainders are linear in the bits of the twist.
  bool finds_factor(u32 twist) const {
    for (const Group& group : groups_) {
      Remainders sum = group[32];
      for (u32 bits = twist; bits; bits &= bits - 1) {
        for (int k = 0; k < kGroupSize; ++k) sum[k] ^= group[std::countr_zero(bits)][k];
      }
      if (std::ranges::count(sum, 0)) return true;
    }
    return false;
  }

 private:
  static constexpr int kMaxDegree = 16, kGroupSize = 32;
  using Remainders = std::array<u16, kGroupSize>;
  using Group = std::array<Remainders, 33>;

  static bool is_multiple(u32 f, const std::vector<u32>& irreducibles) {
    for (const u32 divisor : irreducibles) {
      if (divisor >= 2u << kMaxDegree / 2) break;
      if (remainder(f, kMaxDegree, divisor) == 0) return true;
    }
    return false;
  }

  std::vector<Group> groups_;
};

// ---- The proof of the period ----

// One 64-bit word of each of several polynomials, in the even lanes; the odd lanes take the upper
// halves of products.
#if defined(__VPCLMULQDQ__) && defined(__AVX512BW__)
using Wide = __m512i;
Wide multiply(Wide a, Wide b) { return _mm512_clmulepi64_epi128(a, b, 0); }
Wide upper_half(Wide a) { return _mm512_bsrli_epi128(a, 8); }
#else
using Wide = __m128i;
Wide multiply(Wide a, Wide b) { return _mm_clmulepi64_si128(a, b, 0); }
Wide upper_half(Wide a) { return _mm_bsrli_si128(a, 8); }
#endif

constexpr int kAtOnce = sizeof(Wide) / 16;
constexpr int kLimbs = 35;  // the modulus is P t^37, which has degree 64 * 35
struct Residue {
  Wide limb[kLimbs] = {};
};

// x = x^2. The modulus has no term within 68 of its leading one, so each limb of the quotient is
// simply what is left in the column above the remainder.
void square(Residue& x, const Residue& modulus) {
  Wide column[2 * kLimbs], quotient[kLimbs];
  for (int i = 0; i < kLimbs; ++i) {
    column[2 * i] = multiply(x.limb[i], x.limb[i]);
    column[2 * i + 1] = upper_half(column[2 * i]);
  }
  Wide above = {};
  for (int c = 2 * kLimbs - 1; c >= 0; --c) {
    Wide below = {};
    for (int i = std::max(0, c - kLimbs + 1); i < std::min(c, kLimbs); ++i) {
      below ^= multiply(quotient[i], modulus.limb[c - 1 - i]);
    }
    (c < kLimbs ? x.limb[c] : quotient[c - kLimbs]) = column[c] ^ above ^ upper_half(below);
    above = below;
  }
}

// 2203 and 2^2203 - 1 are prime, so a polynomial without linear factors is primitive exactly when
// 2203 squarings bring t back. We follow t^64, which also comes back modulo the extra factor t^37.
void prove_full_period(const u32* twists, char* proven) {
  Residue modulus, x;
  for (int k = 0; k < kAtOnce; ++k) {
    const Polynomial p = characteristic_polynomial(twists[k]);
    for (int i = 0; i < kDegree; ++i) {
      const int bit = i + 64 * kLimbs - kDegree;
      modulus.limb[bit / 64][2 * k] |= u64{p[i]} << bit % 64;
    }
    x.limb[1][2 * k] = 1;
    proven[k] = p[0] && p.count() % 2;
  }
  for (int i = 0; i < kDegree; ++i) square(x, modulus);
  for (int k = 0; k < kAtOnce; ++k) {
    for (int i = 0; i < kLimbs; ++i) proven[k] &= x.limb[i][2 * k] == (i == 1);
  }
}

std::vector<u32> those_of_full_period(std::vector<u32> twists) {
  const size_t count = twists.size();
  twists.resize(count + kAtOnce);
  std::vector<char> proven(twists.size());
#pragma omp parallel for schedule(dynamic)
  for (size_t i = 0; i < count; i += kAtOnce) prove_full_period(&twists[i], &proven[i]);
  std::vector<u32> kept;
  for (size_t i = 0; i < count; ++i) {
    if (proven[i]) kept.push_back(twists[i]);
  }
  return kept;
}

// The fixed twists, proven again, and then new ones in the order in which they are drawn.
std::vector<u32> find_twists() {
  constexpr size_t kBatch = 8192;
  const Sieve sieve;
  std::mt19937 random(kDegree);
  std::vector<u32> batch;
  for (const auto& [index, member] : kFixedMembers) batch.push_back(member.twist);
  std::vector<u32> found = those_of_full_period(batch);
  if (found != batch) std::abort();

  while (found.size() < kMembers) {
    for (batch.clear(); batch.size() < kBatch;) {
      const u32 twist = random() | 0x80000000;
      if (!sieve.finds_factor(twist)) batch.push_back(twist);
    }
    for (const u32 twist : those_of_full_period(batch)) {
      if (!std::ranges::count(found, twist)) found.push_back(twist);
    }
    std::fprintf(stderr, "%zu twists\n", found.size());
  }
  return found;
}

// ---- Equidistribution, by reducing the lattice of the output's formal power series ----

// A lattice vector: its leading coefficient, how far down that lies, and the state that yields the
// coefficients after it.
struct alignas(64) Series {
  std::array<u32, 80> state = {};  // padded to whole registers
  u32 leading = 0;
  int depth = 0;

  void add(const Series& other) {
    for (size_t i = 0; i < state.size(); ++i) state[i] ^= other.state[i];
    leading ^= other.leading;
  }

  // Moves on to the next coefficient with a bit under `mask`. False if the series is zero.
  bool normalize(const Member& member, u32 mask) {
    for (leading &= mask; leading == 0; ++depth) {
      if (std::ranges::all_of(state, [](u32 word) { return word == 0; })) return false;
      leading = next_output(member) & mask;
    }
    return true;
  }

  u32 next_output(const Member& member) {
    constexpr u32 kLower = (1 << kLowerBits) - 1;
    const u32 y = (state[0] & ~kLower) | (state[1] & kLower);
    u32 w = state[kMiddle] ^ (y >> 1) ^ (y & 1 ? member.twist : 0);
    std::shift_left(state.begin(), state.begin() + kWords, 1);
    state[kWords - 1] = w;
    w ^= w >> 12;
    w ^= (w << 7) & member.mask_b;
    w ^= (w << 15) & member.mask_c;
    return w ^ (w >> 18);
  }
};

// The sum over v = 1..32 of how far the dimension in which the top v bits are equidistributed
// falls short of its bound 2203 / v.
int total_defect(const Member& member) {
  std::array<Series, 33> vectors;
  std::array<Series*, 33> basis;  // the last set bit of basis[i]->leading is bit 31 - i
  for (int i = 0; i <= 32; ++i) basis[i] = &vectors[i];
  for (int i = 0; i < 32; ++i) vectors[i].leading = 0x80000000 >> i;
  vectors[32].state[kWords - 1] = 1;

  int defect = 0;
  for (int v = 32; v >= 1; --v) {
    Series*& spare = basis[v];
    while (spare->normalize(member, ~0u << (32 - v))) {
      Series*& pivot = basis[31 - std::countr_zero(spare->leading)];
      if (spare->depth > pivot->depth) std::swap(spare, pivot);
      spare->add(*pivot);
    }
    int dimension = kDegree;
    for (int i = 0; i < v; ++i) dimension = std::min(dimension, basis[i]->depth);
    defect += kDegree / v - dimension;
  }
  return defect;
}

// The best of the fixed masks, improved by random changes of two bits; by more if it is poor.
Member with_good_masks(u32 twist, int& least_defect) {
  constexpr int kChanges = 25, kMostChanges = 500, kPoorDefect = 750;
  constexpr int kBitsOfB = 25, kBitsOfC = 17;  // the bits that the shifts by 7 and 15 can reach
  Member best = {};
  least_defect = 32 * kDegree;
  auto consider = [&](const Member& member) {
    const int defect = total_defect(member);
    if (defect < least_defect) best = member, least_defect = defect;
  };
  for (const auto& [index, fixed] : kFixedMembers) {
    consider({twist, fixed.mask_b, fixed.mask_c & ~0u << (32 - kBitsOfC)});
  }
  std::mt19937 random(twist);
  for (int i = 0; i < (least_defect > kPoorDefect ? kMostChanges : kChanges); ++i) {
    Member changed = best;
    changed.mask_b ^= 0x80000000 >> random() % kBitsOfB;
    changed.mask_c ^= 0x80000000 >> random() % kBitsOfC;
    consider(changed);
  }
  return best;
}

void print(const std::vector<Member>& members, const std::vector<int>& defects) {
  std::printf(
      "// Generated by tools/tables/mt2203_search.cpp. Do not edit.\n"
      "// Total equidistribution defects lie between %d and %d.\n"
      "// clang-format off\n"
      "#include \"rng/generators/mt2203_members.h\"\n\n"
      "namespace zeb::rng {\n\n"
      "const TwisterMember MT2203Params[QLX_MT2203_MEMBERS] = {\n",
      std::ranges::min(defects), std::ranges::max(defects));
  for (int i = 0; i < kMembers; ++i) {
    const auto [twist, mask_b, mask_c] = members[i];
    std::printf(i % 2 ? " {0x%08X, 0x%08X, 0x%08X},\n" : "    {0x%08X, 0x%08X, 0x%08X},", twist,
                mask_b, mask_c);
  }
  std::printf("};\n\n}  // namespace zeb::rng\n");
}

}  // namespace

int main() {
  const std::vector<u32> twists = find_twists();
  std::vector<Member> members(kMembers);
  std::vector<int> defects(kMembers);
  for (size_t i = 0, next = kFixedMembers.size(); i < kMembers; ++i) {
    members[i] = kFixedMembers.contains(i) ? kFixedMembers.at(i) : Member{twists[next++], 0, 0};
  }
#pragma omp parallel for schedule(dynamic)
  for (int i = 0; i < kMembers; ++i) {
    if (kFixedMembers.contains(i)) {
      defects[i] = total_defect(members[i]);
    } else {
      members[i] = with_good_masks(members[i].twist, defects[i]);
    }
    if (i % 100 == 0) std::fprintf(stderr, "member %d: defect %d\n", i, defects[i]);
  }
  print(members, defects);
}
