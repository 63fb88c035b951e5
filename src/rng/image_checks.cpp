// The sizes of the known chunks, and the way to each generator's check of its own state.
#include "rng/image_checks.h"

#include "rng/chunks.h"
#include "rng/generators/generator.h"
#include "rng/generators/quasi.h"
#include "rng/registry.h"

namespace zeb::rng {
namespace {

// A head of 48 bytes and a table of doubles.
bool is_hypergeometric_size(u32 size) {
  // The smallest size that passes is 56 and the largest is 48 + 524287 * 8 = 4194344 bytes. The
  // test against the head comes first, since the unsigned subtraction would wrap for a smaller
  // size.
  constexpr u32 kHead = 48, kEntryLimit = 1 << 19;
  return size > kHead && size % sizeof(double) == 0 &&
         (size - kHead) / sizeof(double) < kEntryLimit;
}

bool is_quasi_size(const StreamState* stream, ChunkId id, u32 size) {
  // The kind is tested before the cast, which holds for these two kinds only. The expected size
  // follows from Dimension, so the state must be in place before its chunks are checked.
  const i32 kind = registration(stream).kind();
  return (kind == QLX_BRNG_SOBOL || kind == QLX_BRNG_NIEDERR) &&
         size == quasi_chunk_size(id, static_cast<const QuasiState*>(stream)->Dimension);
}

}  // namespace

bool chunk_size_is_possible(const StreamState* stream, u32 id, u32 size) {
  switch (id) {
    case kFloatGaussianCarry:
    case kFloatGammaCarry: return size == 2 * sizeof(float);
    case kDoubleGaussianCarry:
    case kDoubleGammaCarry: return size == 2 * sizeof(double);
    case kPoissonSetup: return size == 696;
    case kNegbinomialSetup: return size == 1328;
    case kBinomialSetup: return size == 544;
    case kHypergeometricSetup: return is_hypergeometric_size(size);
    case kSobolDirections:
    case kNiederrTables:
    case kSobolPoint: return is_quasi_size(stream, ChunkId(id), size);
    default: return true;
  }
}

bool chunk_is_cache(u32 id) { return id >= kPoissonSetup && id <= kHypergeometricSetup; }

bool chunk_is_writable(u32 id) {
  return (id >= kFloatGaussianCarry && id <= kFloatGammaCarry) || id == kNiederrTables ||
         id == kSobolPoint;
}

#define SOUNDNESS_CHECK(G, ...) is_sound_##G,
// Indexed by the row of a generator's id, so the order of the list must match the rows. Rows from
// kBuiltInCount on have no entry here and pass without a check.
constexpr SoundnessCheck* kSoundnessChecks[] = {ZEB_RNG_BUILT_IN_GENERATORS(SOUNDNESS_CHECK)};

bool state_is_sound(const StreamState* stream) {
  const i32 row = row_of_id(registration(stream).kind());
  return row >= kBuiltInCount || kSoundnessChecks[row](stream);
}

}  // namespace zeb::rng
