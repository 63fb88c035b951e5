// The sizes of the known chunks, and the way to each generator's check of its own state.
#include "rng/image_checks.h"

#include "rng/chunks.h"
#include "rng/generators/quasi.h"
#include "rng/registry.h"

namespace zeb::rng {
namespace {

// A head of 48 bytes and a table of doubles.
bool is_hypergeometric_size(u32 size) {
  constexpr u32 kHead = 48, kEntryLimit = 1 << 19;
  return size > kHead && size % sizeof(double) == 0 &&
         (size - kHead) / sizeof(double) < kEntryLimit;
}

bool is_quasi_size(const StreamState* stream, ChunkId id, u32 size) {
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

bool state_is_sound(const StreamState* stream) {
  switch (registration(stream).kind()) {
    case QLX_BRNG_MCG31M1: return is_sound_MCG31M1(stream);
    case QLX_BRNG_R250: return is_sound_R250(stream);
    case QLX_BRNG_MRG32K3A: return is_sound_MRG32K3A(stream);
    case QLX_BRNG_MCG59: return is_sound_MCG59(stream);
    case QLX_BRNG_WH: return is_sound_WH(stream);
    case QLX_BRNG_SOBOL: return is_sound_Sobol(stream);
    case QLX_BRNG_NIEDERR: return is_sound_Niederr(stream);
    case QLX_BRNG_MT19937: return is_sound_MT19937(stream);
    case QLX_BRNG_MT2203: return is_sound_MT2203(stream);
    case QLX_BRNG_SFMT19937: return is_sound_SFMT19937(stream);
    case QLX_BRNG_ARS5: return is_sound_ARS5(stream);
    case QLX_BRNG_PHILOX4X32X10: return is_sound_PHILOX4X32X10(stream);
    default: return true;
  }
}

}  // namespace zeb::rng
