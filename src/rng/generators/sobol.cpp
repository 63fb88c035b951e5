// Sobol's sequence. The direction numbers of a coordinate are m[c] / 2^(c+1), where the odd numbers
// m[c] start from given ones and go on by the recurrence of a primitive polynomial over GF(2).
#include <optional>

#include "rng/generators/quasi.h"
#include "rng/image.h"

namespace zeb::rng {
namespace {

// The built-in tables are those of Bratley and Fox. They begin with coordinate 1.
constexpr u32 kMaxDimension = 40, kMaxDegree = 8;

constexpr u32 SobolPrimitivePolynomials[kMaxDimension - 1] = {
    3,   7,   11,  13,  19,  25,  37,  59,  47,  61,  55,  41,  67,
    97,  91,  109, 103, 115, 131, 193, 137, 145, 143, 241, 157, 185,
    167, 229, 171, 213, 191, 253, 203, 211, 239, 247, 285, 369, 299};

// clang-format off
constexpr u32 SobolInitialNumbers[kMaxDimension - 1][kMaxDegree] = {
    {1}, {1, 1}, {1, 3, 7},
    {1, 1, 5}, {1, 3, 1, 1}, {1, 1, 3, 7},
    {1, 3, 3, 9, 9}, {1, 3, 7, 13, 3}, {1, 1, 5, 11, 27},
    {1, 3, 5, 1, 15}, {1, 1, 7, 3, 29}, {1, 3, 7, 7, 21},
    {1, 1, 1, 9, 23, 37}, {1, 3, 3, 5, 19, 33}, {1, 1, 3, 13, 11, 7},
    {1, 1, 7, 13, 25, 5}, {1, 3, 5, 11, 7, 11}, {1, 1, 1, 3, 13, 39},
    {1, 3, 1, 15, 17, 63, 13}, {1, 1, 5, 5, 1, 27, 33}, {1, 3, 3, 3, 25, 17, 115},
    {1, 1, 3, 15, 29, 15, 41}, {1, 3, 1, 7, 3, 23, 79}, {1, 3, 7, 9, 31, 29, 17},
    {1, 1, 5, 13, 11, 3, 29}, {1, 3, 1, 9, 5, 21, 119}, {1, 1, 3, 1, 23, 13, 75},
    {1, 3, 3, 11, 27, 31, 73}, {1, 1, 7, 7, 19, 25, 105}, {1, 3, 5, 5, 21, 9, 7},
    {1, 1, 1, 15, 5, 49, 59}, {1, 1, 1, 1, 1, 33, 65}, {1, 3, 5, 15, 17, 19, 21},
    {1, 1, 7, 11, 13, 29, 3}, {1, 3, 7, 5, 7, 11, 113}, {1, 1, 5, 3, 15, 19, 61},
    {1, 3, 1, 1, 9, 27, 89, 7}, {1, 1, 3, 7, 31, 15, 45, 23}, {1, 3, 3, 9, 9, 25, 107, 39},
};
// clang-format on

// m_c from m_(c-g) to m_(c-1), at m, by the recurrence of a polynomial of degree g.
u32 next_number(u32 polynomial, u32 degree, const u32* m) {
  u32 number = m[0];
  for (u32 i = 0; i < degree; ++i) {
    if (polynomial >> i & 1) number ^= m[i] << (degree - i);
  }
  return number;
}

void build_directions(u32 polynomial, const u32* initial, u32* row) {
  const u32 degree = degree_of(polynomial);
  std::copy_n(initial, degree, row);
  for (u32 c = degree; c < kDirections; ++c)
    row[c] = next_number(polynomial, degree, row + c - degree);
  for (u32 c = 0; c < kDirections; ++c) row[c] <<= kDirections - 1 - c;
}

// The lowest c + 1 bits of each m_c, which are all that V[j][c] = m_c << (31 - c) keeps. False if a
// bit below them is set.
bool read_numbers(const u32* row, u32* m) {
  for (u32 c = 0; c < kDirections; ++c) {
    const u32 shift = kDirections - 1 - c;
    if (row[c] & ((1u << shift) - 1)) return false;
    m[c] = row[c] >> shift;
  }
  return true;
}

// Whether a row can come from this polynomial and a caller's initial numbers. The bits of those
// that the shift drops still reach the later numbers, so the recurrence fixes only the lowest
// c - g + 1 bits of m_c.
bool follows_polynomial(const u32* m, u32 polynomial) {
  const u32 degree = degree_of(polynomial);
  for (u32 c = degree; c < kDirections; ++c) {
    const u32 fixed = (1u << (c - degree + 1)) - 1;
    if ((next_number(polynomial, degree, m + c - degree) ^ m[c]) & fixed) return false;
  }
  return true;
}

// Whether a row can come from these initial numbers, taken as far as a caller's polynomial of any
// degree asks. They lose no bits to the shift, and neither do the numbers that follow.
bool follows_initial_numbers(const u32* m, const u32* initial) {
  for (u32 degree = 1; degree <= kMaxDegree; ++degree) {
    if (!std::equal(m, m + degree, initial)) continue;
    for (u32 polynomial = 1u << degree; polynomial < 2u << degree; ++polynomial) {
      u32 c = degree;
      while (c < kDirections && next_number(polynomial, degree, m + c - degree) == m[c]) ++c;
      if (c == kDirections) return true;
    }
  }
  return false;
}

// Where the polynomials and the initial numbers come from. By default coordinate 0 has neither.
struct Recipe {
  u32 dimension;
  const u32* polynomials = SobolPrimitivePolynomials;
  const u32* initial_numbers = SobolInitialNumbers[0];
  u64 row_length = kMaxDegree;  // of the initial numbers
  u32 first_coordinate = 1;

  u32 rows() const { return dimension - first_coordinate; }

  bool is_valid() const {
    return std::all_of(polynomials, polynomials + rows(), [this](u32 polynomial) {
      return degree_of(polynomial) >= 1 && degree_of(polynomial) <= row_length;
    });
  }

  void build(QuasiTables tables) const {
    for (u32 c = 0; c < kDirections; ++c) tables.row(0)[c] = 0x80000000 >> c;
    for (u32 i = 0; i < rows(); ++i) {
      build_directions(polynomials[i], initial_numbers + i * row_length,
                       tables.row(first_coordinate + i));
    }
  }
};

// The caller's polynomials, then the row length and the initial numbers: if all that is there.
std::optional<Recipe> complete_recipe(const QuasiSeeds& seeds) {
  constexpr u32 kBoth = QLX_QUASI_POLYNOMIALS | QLX_QUASI_INITIAL_NUMBERS;
  if ((seeds.flags & ~QLX_QUASI_FIRST_COORDINATE) != kBoth) return {};
  const u32 first = seeds.flags == kBoth ? 1 : 0;
  const u64 rows = seeds.dimension - first;
  const Seeds words = seeds.tables;
  if (words.size() <= rows || words.size() - rows - 1 < rows * words[rows]) return {};
  return Recipe{seeds.dimension, words.data(), words.data() + rows + 1, words[rows], first};
}

// The built-in tables, of which the caller may replace one.
Recipe built_in_recipe(const QuasiSeeds& seeds) {
  if (seeds.dimension > kMaxDimension) return {1};
  Recipe recipe = {seeds.dimension};
  const Seeds words = seeds.tables;
  if (seeds.flags == QLX_QUASI_POLYNOMIALS && words.size() >= recipe.rows()) {
    recipe.polynomials = words.data();
  }
  if (seeds.flags == QLX_QUASI_INITIAL_NUMBERS && words.size() > u64{recipe.rows()} * words[0]) {
    recipe.row_length = words[0];
    recipe.initial_numbers = words.data() + 1;
  }
  return recipe;
}

struct SobolState : QuasiState {
  u32 CurrentPoint[kMaxDimension];
  u32 reserved2[8];
  u32 DirectionNumbers[kMaxDimension * (kDirections + 1)];
  u32 reserved3[8];
  u32 DirectionNumbersByBit[kDirections * 48];

  QlxStatus seed(Seeds words) {
    Dimension = 0;
    const QuasiSeeds seeds(words, 4);
    if (seeds.has_directions()) {
      return __qlxBRngSobolInitChunkTables(seeds.dimension,
                                           [&](QuasiTables to) { seeds.copy_directions(to); });
    }
    if (const std::optional<Recipe> recipe = complete_recipe(seeds)) {
      if (!recipe->is_valid()) return QLX_BAD_ARGUMENT;
      return __qlxBRngSobolInitChunkTables(seeds.dimension,
                                           [&](QuasiTables to) { recipe->build(to); });
    }
    const Recipe recipe = built_in_recipe(seeds);
    if (!recipe.is_valid()) return QLX_BAD_ARGUMENT;
    recipe.build(own_tables());
    transpose_directions(own_tables(), recipe.dimension, DirectionNumbersByBit,
                         std::size(DirectionNumbersByBit) / kDirections);
    start(own_tables(), recipe.dimension);
    return QLX_OK;
  }

  // Caller direction numbers in chunks may be anything. In the state, coordinate 0 always has
  // m_c = 1, and the others follow the built-in polynomials from any initial numbers, or the
  // built-in initial numbers by any polynomials. Each copy of the direction numbers is the other's
  // transpose.
  bool has_possible_directions(QuasiTables tables) const {
    if (tables.directions != DirectionNumbers) {
      return has_transposed_directions(tables, Dimension, tables.row(Dimension),
                                       by_bit_row_length(Dimension));
    }
    for (u32 c = 0; c < kDirections; ++c) {
      if (tables.row(0)[c] != 0x80000000 >> c) return false;
    }
    const auto every_row = [&](auto follows) {
      for (u32 j = 1; j < Dimension; ++j) {
        u32 m[kDirections];
        if (!read_numbers(tables.row(j), m) || !follows(m, j - 1)) return false;
      }
      return true;
    };
    const bool possible = every_row([](const u32* m, u32 built_in) {
                            return follows_polynomial(m, SobolPrimitivePolynomials[built_in]);
                          }) ||
                          every_row([](const u32* m, u32 built_in) {
                            return follows_initial_numbers(m, SobolInitialNumbers[built_in]);
                          });
    return possible && has_transposed_directions(tables, Dimension, DirectionNumbersByBit,
                                                 std::size(DirectionNumbersByBit) / kDirections);
  }

  QuasiTables tables() {
    const QuasiTables in_chunks = {chunk_words(kSobolPoint), chunk_words(kSobolDirections)};
    if (in_chunks.x && in_chunks.directions) return in_chunks;
    return Dimension <= kMaxDimension ? own_tables() : QuasiTables{};
  }

 private:
  QuasiTables own_tables() { return {CurrentPoint, DirectionNumbers, kDirections + 1}; }

  // Of the copy by bit in chunk 9, behind the direction numbers.
  static i64 by_bit_row_length(u32 dimension) { return dimension / 16 * 16 + 16; }

  // Copies of the stream share the direction numbers, which are complete before they are attached.
  QlxStatus __qlxBRngSobolInitChunkTables(u32 dimension, auto fill) {
    if (!image_has_room(this, quasi_records_size({kSobolDirections, kSobolPoint}, dimension))) {
      return QLX_NO_MEMORY;
    }
    const u32 size = quasi_chunk_size(kSobolDirections, dimension);
    Scratch<u8> block = chunk_block(size);
    if (!block) return QLX_NO_MEMORY;
    QuasiTables tables = {.directions = reinterpret_cast<u32*>(block.get())};
    fill(tables);
    transpose_directions(tables, dimension, tables.row(dimension), by_bit_row_length(dimension));

    u64 key[2];
    __qlxGenerateNewGlobalRODataTableEntryId(key, reinterpret_cast<uintptr_t>(block.get()));
    if (const QlxStatus status =
            attach_chunk(this, kSobolDirections, std::move(block), size, key)) {
      return status;
    }
    tables.x = static_cast<u32*>(
        add_zeroed_chunk(this, kSobolPoint, quasi_chunk_size(kSobolPoint, dimension)));
    if (!tables.x) return QLX_NO_MEMORY;
    start(tables, dimension);
    return QLX_OK;
  }
};

}  // namespace

ZEB_RNG_GENERATOR(Sobol, QuasiGenerator<SobolState>)

}  // namespace zeb::rng
