// Niederreiter's sequence in base 2, in the form of Bratley, Fox and Niederreiter. The rows of a
// coordinate's generator matrix are recurring sequences of the powers of an irreducible polynomial.
#include <array>

#include "rng/generators/quasi.h"
#include "rng/image.h"

namespace zeb::rng {
namespace {

constexpr u32 kMaxDimension = 318, kPaddedDimension = 320;

constexpr bool divides(u32 divisor, u32 polynomial) {
  while (polynomial != 0 && degree_of(polynomial) >= degree_of(divisor)) {
    polynomial ^= divisor << (degree_of(polynomial) - degree_of(divisor));
  }
  return polynomial == 0;
}

// The first irreducible polynomials over GF(2), in the order of their bit masks.
constexpr auto NiederrIrreduciblePolynomials = [] {
  constexpr u32 kLargestFactor = 63;  // none of them has a degree above 11
  std::array<u32, kMaxDimension> found;
  for (u32 candidate = 2, count = 0; count < found.size(); ++candidate) {
    bool irreducible = true;
    for (u32 i = 0; i < count && found[i] <= kLargestFactor && irreducible; ++i) {
      irreducible = !divides(found[i], candidate);
    }
    if (irreducible) found[count++] = candidate;
  }
  return found;
}();
static_assert(NiederrIrreduciblePolynomials.back() == 3047);

// The low 32 bits of a product over GF(2).
u32 multiply(u32 x, u32 y) {
  u32 product = 0;
  for (; y != 0; y &= y - 1) product ^= x << std::countr_zero(y);
  return product;
}

// The first `length` bits of the sequence that `power`, of degree m, continues from k zeros and
// m - k ones.
u64 recurring_sequence(u32 power, u32 k, u32 m, u32 length) {
  u64 v = (u64{1} << m) - (u64{1} << k);
  for (u32 r = m; r < length; ++r) v |= u64(std::popcount(v >> (r - m) & power) % 2) << r;
  return v;
}

// Each power of the polynomial serves as many rows as the polynomial's degree, and row j of the
// matrix gives bit 31 - j of every direction number.
void build_directions(u32 polynomial, u32* directions) {
  const u32 degree = degree_of(polynomial);
  std::fill_n(directions, kDirections, 0);
  u32 power = 1;
  u64 row = 0;
  for (u32 j = 0; j < kDirections; ++j, row >>= 1) {
    if (j % degree == 0) {
      power = multiply(power, polynomial);
      row = recurring_sequence(power, j, j + degree, degree + kDirections - 1);
    }
    for (u32 c = 0; c < kDirections; ++c) directions[c] |= (row >> c & 1) << (31 - j);
  }
}

// The caller's polynomials if they are all there, else the built-in ones: one for each coordinate.
Seeds choose_polynomials(const QuasiSeeds& seeds) {
  if (seeds.flags == QLX_QUASI_POLYNOMIALS && seeds.tables.size() >= seeds.dimension) {
    return seeds.tables.first(seeds.dimension);
  }
  const u32 dimension = seeds.dimension <= kMaxDimension ? seeds.dimension : 1;
  return {NiederrIrreduciblePolynomials.data(), dimension};
}

struct NiederrState : QuasiState {
  u32 CurrentPoint[kPaddedDimension];
  u32 DirectionNumbers[kMaxDimension * (kDirections + 1)];
  u32 reserved2[2];
  u32 DirectionNumbersByBit[kDirections * kPaddedDimension];

  QlxStatus seed(Seeds words) {
    Dimension = 0;
    const QuasiSeeds seeds(words, 3);
    if (seeds.has_directions()) {
      return start_with(seeds.dimension, [&](QuasiTables to) { seeds.copy_directions(to); });
    }
    const Seeds polynomials = choose_polynomials(seeds);
    if (degree_of(std::ranges::min(polynomials)) == 0) return QLX_BAD_ARGUMENT;
    return start_with(polynomials.size(), [&](QuasiTables to) {
      for (size_t j = 0; j < polynomials.size(); ++j) build_directions(polynomials[j], to.row(j));
    });
  }

  // Tables in a chunk have no copy by bit.
  bool has_possible_directions(QuasiTables tables) const {
    return tables.directions != DirectionNumbers ||
           has_transposed_directions(tables, Dimension, DirectionNumbersByBit, kPaddedDimension);
  }

  QuasiTables tables() {
    if (u32* words = chunk_words(kNiederrTables)) return chunk_tables(words, Dimension);
    return Dimension <= kMaxDimension ? own_tables() : QuasiTables{};
  }

 private:
  QuasiTables own_tables() { return {CurrentPoint, DirectionNumbers, kDirections + 1}; }

  // The current point follows the direction numbers.
  static QuasiTables chunk_tables(u32* words, u64 dimension) {
    return {words + kDirections * dimension, words};
  }

  QlxStatus start_with(u32 dimension, auto fill) {
    QuasiTables tables = own_tables();
    const bool in_chunk = dimension > kMaxDimension;
    if (in_chunk) {
      if (!image_has_room(this, quasi_records_size({kNiederrTables}, dimension))) {
        return QLX_NO_MEMORY;
      }
      void* words =
          add_zeroed_chunk(this, kNiederrTables, quasi_chunk_size(kNiederrTables, dimension));
      if (!words) return QLX_NO_MEMORY;
      tables = chunk_tables(static_cast<u32*>(words), dimension);
    }
    fill(tables);
    if (!in_chunk) transpose_directions(tables, dimension, DirectionNumbersByBit, kPaddedDimension);
    start(tables, dimension);
    return QLX_OK;
  }
};

}  // namespace

ZEB_RNG_GENERATOR(Niederr, QuasiGenerator<NiederrState>)

}  // namespace zeb::rng
