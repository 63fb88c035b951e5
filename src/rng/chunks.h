// The data that hangs on a stream beside its generator's state.
#pragma once

#include "platform/memory.h"
#include "zeb/rng.h"

namespace zeb::rng {

// Images carry these ids and the bytes of their chunks; image_checks.cpp knows their sizes.
enum ChunkId : u32 {
  kFloatGaussianCarry = 1,
  kDoubleGaussianCarry = 2,
  kPoissonSetup = 3,
  kNegbinomialSetup = 4,
  kBinomialSetup = 5,
  kHypergeometricSetup = 6,
  kDoubleGammaCarry = 7,
  kFloatGammaCarry = 8,
  kSobolDirections = 9,
  kNiederrTables = 10,
  kSobolPoint = 13,
};

// The newest chunk with that id, or null.
const StreamChunk* find_chunk(const StreamState* stream, u32 id);

// Attaches a private chunk of `size` zero bytes and returns its data. Null if memory is short.
void* add_zeroed_chunk(StreamState* stream, u32 id, u32 size);

// `size` zero bytes, to be filled and attached. Null only if memory is short, even for size 0.
Scratch<u8> chunk_block(u32 size);

// Attaches a block as a private chunk or, with a key, as a shared one: unless the key already
// stands for other bytes, or the shared table is full. The block is used up whatever happens.
QlxStatus attach_chunk(StreamState* stream, u32 id, Scratch<u8> block, u32 size,
                       const u64* key = nullptr);

}  // namespace zeb::rng
