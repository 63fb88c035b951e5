// What the loader asks before it believes an image.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

// Whether a chunk of that id can have that size on this stream. Unknown ids can have any.
bool chunk_size_is_possible(const StreamState* stream, u32 id, u32 size);

// Whether the chunk is a cache of indices and loop bounds. Its owner rebuilds one of zeros.
bool chunk_is_cache(u32 id);

// Whether drawing changes the chunk, which must then never be shared.
bool chunk_is_writable(u32 id);

// Whether the generator can draw from this state and these chunks. A generator that the caller
// registered is taken on trust.
bool state_is_sound(const StreamState* stream);

}  // namespace zeb::rng
