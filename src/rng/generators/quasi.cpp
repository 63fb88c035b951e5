// The Gray-code engine. From point k to the next, each coordinate changes by its direction number
// for the lowest zero bit of k.
#include "rng/generators/quasi.h"

#include <array>
#include <limits>

#include "rng/image.h"
#include "simd/unrolled.h"

namespace zeb::rng {
namespace {

constexpr u32 kLastPoint = std::numeric_limits<u32>::max();

u32 gray_code(u32 k) { return k ^ k >> 1; }

// The xor of the direction numbers that `bits` selects.
u32 combination(const u32* row, u32 bits) {
  u32 sum = 0;
  for (; bits != 0; bits &= bits - 1) sum ^= row[std::countr_zero(bits)];
  return sum;
}

// V[j][c] for one coordinate j, or for four from j on.
template <class Lanes>
[[gnu::always_inline]] inline Lanes direction(QuasiTables tables, i64 j, int c) {
  if constexpr (std::is_same_v<Lanes, u32>) {
    return tables.row(j)[c];
  } else {
    return Lanes{tables.row(j)[c], tables.row(j + 1)[c], tables.row(j + 2)[c],
                 tables.row(j + 3)[c]};
  }
}

// Writes kRegisters times one or four coordinates, from j on, of `count` points from k on, a point
// to each `stride` words. Leaves those of the following point current.
template <class Lanes, int kRegisters = 1>
[[gnu::flatten]] void walk(const QuasiTables& shared, i64 j, u32 k, u32 count, u32* r, i64 stride) {
  constexpr int kWidth = sizeof(Lanes) / sizeof(u32);
  using Coordinates = std::array<Lanes, kRegisters>;
  const QuasiTables tables = shared;  // which the stores cannot touch
  Coordinates x;
  unrolled<kRegisters>([&](int i) { std::memcpy(&x[i], tables.x + j + i * kWidth, sizeof x[i]); });
  const auto write_to = [&](u32* words) {
    unrolled<kRegisters>([&](int i) {
      const Lanes lanes = x[i];
      std::memcpy(words + i * kWidth, &lanes, sizeof lanes);
    });
  };
  i64 next = 0;
  const auto emit_and_step = [&](const Coordinates& change) {
    write_to(r + std::exchange(next, next + stride));
    unrolled<kRegisters>([&](int i) { x[i] ^= change[i]; });
  };
  const auto change_after = [&](u32 index) {
    Coordinates change;
    unrolled<kRegisters>([&](int i) {
      change[i] = direction<Lanes>(tables, j + i * kWidth, std::countr_one(index));
    });
    return change;
  };

  const u32 end = k + count;
  for (; k != end && k % 4 != 0; ++k) emit_and_step(change_after(k));
  // From a multiple of four on, the first three changes are always the same.
  const Coordinates v0 = change_after(0), v1 = change_after(1);
  for (; end - k >= 4; k += 4) {
    emit_and_step(v0);
    emit_and_step(v1);
    emit_and_step(v0);
    emit_and_step(change_after(k + 3));
  }
  for (; k != end; ++k) emit_and_step(change_after(k));
  write_to(tables.x + j);
}

// A few coordinates at a time, in tiles whose output stays in the cache meanwhile. Stores are the
// limit, and they go faster side by side.
void walk_points(QuasiTables tables, i64 dimension, u32 k, u32 count, u32* r) {
  constexpr i64 kTileWords = 4096, kShortestTile = 16;
  const u32 tile = std::max(kShortestTile, kTileWords / dimension);
  while (count > 0) {
    const u32 points = std::min(count, tile);
    i64 j = 0;
    for (; j + 8 <= dimension; j += 8) walk<u32x4, 2>(tables, j, k, points, r + j, dimension);
    for (; j + 4 <= dimension; j += 4) walk<u32x4>(tables, j, k, points, r + j, dimension);
    for (; j < dimension; ++j) walk<u32>(tables, j, k, points, r + j, dimension);
    k += points;
    count -= points;
    r += points * dimension;
  }
}

}  // namespace

QlxStatus QuasiState::deliver(QuasiTables tables, i32 n, u32* r) {
  if (u64(PointIndex + i64{n}) > kLastPoint) return QLX_PERIOD_ELAPSED;  // as if n were points
  if (!tables.x || Dimension == 0) return QLX_BAD_ARGUMENT;
  if (n <= 0) return QLX_OK;
  if (LeapfrogCoordinate != kWholePoints) {
    walk<u32>(tables, LeapfrogCoordinate, std::exchange(PointIndex, PointIndex + n), n, r, 1);
    return QLX_OK;
  }

  u32 left = n;
  if (PendingCount > 0) {
    const u32 owed = std::min(left, PendingCount);
    r = std::copy_n(tables.x + Dimension - PendingCount, owed, r);
    left -= owed;
    PendingCount -= owed;
    if (PendingCount > 0) return QLX_OK;
    advance(tables, 1);
  }
  const u32 points = left / Dimension, rest = left % Dimension;
  walk_points(tables, Dimension, std::exchange(PointIndex, PointIndex + points), points, r);
  std::copy_n(tables.x, rest, r + (left - rest));
  PendingCount = rest > 0 ? Dimension - rest : 0;
  return QLX_OK;
}

QlxStatus QuasiState::choose_coordinate(QuasiTables tables, u32 coordinate, i32 nstreams) {
  if (!tables.x || Dimension == 0) return QLX_BAD_ARGUMENT;
  if (nstreams != QLX_QUASI_ONE_COORDINATE || coordinate >= Dimension) return QLX_NO_LEAPFROG;
  if (LeapfrogCoordinate == i32(coordinate)) return QLX_OK;

  // The current point is passed over if it has delivered that coordinate, or served another alone.
  const bool was_alone = LeapfrogCoordinate != kWholePoints;
  if (was_alone || (PendingCount > 0 && coordinate < Dimension - PendingCount)) {
    if (PointIndex == kLastPoint) return QLX_NO_LEAPFROG;
    ++PointIndex;
    tables.x[coordinate] = combination(tables.row(coordinate), gray_code(PointIndex));
  }
  PendingCount = 0;
  LeapfrogCoordinate = coordinate;
  return QLX_OK;
}

// The count is in elements of whole points, even when only one coordinate is delivered.
QlxStatus QuasiState::skip_elements(QuasiTables tables, u64 count) {
  if (!tables.x || Dimension == 0) return QLX_BAD_ARGUMENT;
  if (count / Dimension >= kLastPoint - PointIndex) return QLX_NO_SKIP_AHEAD;
  const u64 from_point_start = count + (PendingCount > 0 ? Dimension - PendingCount : 0);
  const u32 rest = from_point_start % Dimension;
  advance(tables, from_point_start / Dimension);
  PendingCount = rest > 0 ? Dimension - rest : 0;
  return QLX_OK;
}

void QuasiState::advance(QuasiTables tables, u32 points) {
  const u32 changed = gray_code(PointIndex) ^ gray_code(PointIndex + points);
  for (u32 j = 0; j < Dimension; ++j) tables.x[j] ^= combination(tables.row(j), changed);
  PointIndex += points;
}

bool QuasiState::is_sound_with(QuasiTables tables) const {
  return tables.x && PointIndex >= 1 && PendingCount < Dimension &&
         (LeapfrogCoordinate == kWholePoints || u32(LeapfrogCoordinate) < Dimension) &&
         holds_current_point(tables);
}

// Only the coordinate delivered alone is kept up to date in leapfrog mode.
bool QuasiState::holds_current_point(QuasiTables tables) const {
  const u32 bits = gray_code(PointIndex);
  const auto holds = [&](u32 j) { return tables.x[j] == combination(tables.row(j), bits); };
  if (LeapfrogCoordinate != kWholePoints) return holds(LeapfrogCoordinate);
  for (u32 j = 0; j < Dimension; ++j) {
    if (!holds(j)) return false;
  }
  return true;
}

bool has_transposed_directions(QuasiTables tables, u32 dimension, const u32* by_bit,
                               i64 row_length) {
  for (u32 j = 0; j < dimension; ++j) {
    for (u32 c = 0; c < kDirections; ++c) {
      if (by_bit[c * row_length + j] != tables.row(j)[c]) return false;
    }
  }
  return true;
}

void QuasiState::start(QuasiTables tables, u32 dimension) {
  for (u32 j = 0; j < dimension; ++j) tables.x[j] = tables.row(j)[0];
  PointIndex = 1;
  Dimension = dimension;
  LeapfrogCoordinate = kWholePoints;
  PendingCount = 0;
}

u32* QuasiState::chunk_words(ChunkId id) const {
  const StreamChunk* chunk = find_chunk(this, id);
  const bool fits = chunk && chunk->size >= quasi_chunk_size(id, Dimension);
  return fits ? static_cast<u32*>(chunk->data) : nullptr;
}

u64 quasi_chunk_size(ChunkId id, u64 dimension) {
  const u64 point = sizeof(u32) * dimension;
  if (id == kSobolPoint) return point;
  if (id == kNiederrTables) return (kDirections + 1) * point;
  // Both copies of the direction numbers, and more padding than the second one needs.
  return 2 * kDirections * point + sizeof(u32) * kDirections * (64 - point % 64);
}

u64 quasi_records_size(std::initializer_list<ChunkId> ids, u32 dimension) {
  u64 size = 0;
  for (const ChunkId id : ids) size += ChunkRecord::kStoredSize + quasi_chunk_size(id, dimension);
  return size;
}

void transpose_directions(QuasiTables tables, u32 dimension, u32* by_bit, i64 row_length) {
  for (u32 j = 0; j < dimension; ++j) {
    for (u32 c = 0; c < kDirections; ++c) by_bit[c * row_length + j] = tables.row(j)[c];
  }
}

}  // namespace zeb::rng
