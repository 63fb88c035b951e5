// The built-in generators, a line each, in the order of their rows of __RegBrngsNew. The rows and
// their count, the loader's checks of a state and of the processor, the full words of
// UniformBits32 and UniformBits64, and the tests' generators all come from this list.
//
// A line is X(G, id, origin, needs, full words, members, StateSize, SeedCount, CanBeZero,
// WordBytes, BitCount): the id is QLX_BRNG_<id>, and the last five numbers are the row's fields.
// G names the generator in its exports (__qlxBRng<G>InitStream, __qlxsBRng<G>, __qlxdBRng<G>,
// __qlxiBRng<G>), in its check of a loaded state, is_sound_<G>, and in ZEB_RNG_GENERATOR in its
// own file, which defines those.
#pragma once

#include <string_view>

#include "platform/types.h"
#include "zeb/rng.h"

// clang-format off
#define ZEB_RNG_BUILT_IN_GENERATORS(X)                                                           \
  X(MCG31M1,       MCG31M1,       Sequence,  Nothing, None,      1,    24,    1,     0, 4,  31)  \
  X(R250,          R250,          Sequence,  Nothing, None,      1,    1024,  252,   1, 4,  32)  \
  X(MRG32K3A,      MRG32K3A,      Sequence,  Nothing, None,      1,    40,    6,     1, 4,  32)  \
  X(MCG59,         MCG59,         Sequence,  Nothing, Top32Of59, 1,    32,    1,     0, 8,  59)  \
  X(WH,            WH,            Sequence,  Nothing, None,      273,  48,    4,     1, 16, 24)  \
  X(Sobol,         SOBOL,         Sequence,  Nothing, None,      1,    11712, 2604,  0, 4,  32)  \
  X(Niederr,       NIEDERR,       Sequence,  Nothing, None,      1,    84288, 10498, 0, 4,  32)  \
  X(MT19937,       MT19937,       Sequence,  Nothing, AsDrawn,   1,    2520,  625,   1, 4,  32)  \
  X(MT2203,        MT2203,        Sequence,  Nothing, AsDrawn,   6024, 312,   70,    1, 4,  32)  \
  X(iAbstract,     IABSTRACT,     Caller,    Nothing, None,      1,    48,    0,     1, 4,  32)  \
  X(dAbstract,     DABSTRACT,     Caller,    Nothing, None,      1,    64,    0,     1, 4,  32)  \
  X(sAbstract,     SABSTRACT,     Caller,    Nothing, None,      1,    56,    0,     1, 4,  32)  \
  X(SFMT19937,     SFMT19937,     Sequence,  Nothing, AsDrawn,   1,    2536,  625,   1, 4,  32)  \
  X(TRNG,          TRNG,          Processor, Rdrand,  AsDrawn,   1,    24,    1,     1, 4,  32)  \
  X(ARS5,          ARS5,          Sequence,  Aes,     AsDrawn,   1,    72,    8,     1, 4,  32)  \
  X(PHILOX4X32X10, PHILOX4X32X10, Sequence,  Nothing, AsDrawn,   1,    64,    8,     1, 4,  32)
// clang-format on

namespace zeb::rng {

// Where the numbers come from: a sequence that the seeds fix, the processor's own generator, or
// the caller's buffer, whose address an abstract stream holds.
enum class Origin { kSequence, kProcessor, kCaller };

// What the processor must have, beyond SSSE3, for the generator's streams to draw.
enum class Needs { kNothing, kAes, kRdrand };

// How UniformBits32 and UniformBits64 fill words whose 32 bits are all random: with the
// generator's own words, with the top 32 of each of its 59-bit values, or not at all.
enum class FullWords { kNone, kAsDrawn, kTop32Of59 };

struct BuiltInGenerator {
  i32 id;
  std::string_view name;     // G
  std::string_view id_name;  // the id's, after QLX_BRNG_, as the pages name the generator
  Origin origin;
  Needs needs;
  FullWords full_words;
  i32 members;
  i32 state_size, seed_count, can_be_zero, word_bytes, bit_count;
};

#define ZEB_RNG_BUILT_IN(G, id, origin, needs, full_words, ...)                             \
  BuiltInGenerator{                                                                         \
      QLX_BRNG_##id, #G, #id, Origin::k##origin, Needs::k##needs, FullWords::k##full_words, \
      __VA_ARGS__},
inline constexpr BuiltInGenerator kBuiltInGenerators[] = {
    ZEB_RNG_BUILT_IN_GENERATORS(ZEB_RNG_BUILT_IN)};
#undef ZEB_RNG_BUILT_IN

// Named, and never defined, where a generator's own file names one that the list lacks: so the
// file fails to compile, and the compiler says which name it looked for.
const BuiltInGenerator& the_list_of_built_in_generators_lacks(std::string_view name);

// The line of G.
consteval const BuiltInGenerator& built_in_generator(std::string_view name) {
  for (const BuiltInGenerator& generator : kBuiltInGenerators) {
    if (generator.name == name) return generator;
  }
  return the_list_of_built_in_generators_lacks(name);
}

}  // namespace zeb::rng
