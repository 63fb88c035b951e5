// What the Sobol and Niederreiter generators share. Coordinate j of point k is the xor of the
// direction numbers V[j][c] over the bits c of the Gray code of k, and the outputs are the
// coordinates of points 1, 2, 3, ... laid end to end.
#pragma once

#include "rng/chunks.h"
#include "rng/generators/scaling.h"

namespace zeb::rng {

inline constexpr u32 kDirections = 32;  // for each coordinate

// Where a stream's current point and direction numbers are: in its state, or in chunks.
struct QuasiTables {
  u32* x = nullptr;  // null if the stream has no tables for its dimension
  u32* directions = nullptr;
  i64 row_length = kDirections;

  u32* row(i64 j) const { return directions + j * row_length; }
};

struct QuasiState : StreamState {
  u32 PointIndex;          // of the current point
  u32 Dimension;           // 0 unless seeding succeeded
  i32 LeapfrogCoordinate;  // the only one delivered, or kWholePoints
  u32 PendingCount;        // coordinates still owed of a partly delivered point
  u32 reserved[8];

  static constexpr i32 kWholePoints = -1;

  // These refuse a stream without tables.
  QlxStatus deliver(QuasiTables tables, i32 n, u32* r);
  QlxStatus choose_coordinate(QuasiTables tables, u32 coordinate, i32 nstreams);
  QlxStatus skip_elements(QuasiTables tables, u64 count);
  // Whether the fields fit the dimension and the current point is point PointIndex of the tables.
  bool is_sound_with(QuasiTables tables) const;

  // Ends a seeding by making point 1 current.
  void start(QuasiTables tables, u32 dimension);

  // The data of a chunk of tables, if the stream has it and it is large enough.
  u32* chunk_words(ChunkId id) const;

 private:
  void advance(QuasiTables tables, u32 points);
  bool holds_current_point(QuasiTables tables) const;
};

// The bytes of a chunk of tables.
u64 quasi_chunk_size(ChunkId id, u64 dimension);

// The bytes that these chunks take in an image, their records included.
u64 quasi_records_size(std::initializer_list<ChunkId> ids, u32 dimension);

// Writes V[j][c] to by_bit[c · row_length + j]. Nothing reads this copy, but images carry it.
void transpose_directions(QuasiTables tables, u32 dimension, u32* by_bit, i64 row_length);

// Whether by_bit holds that copy. A loaded image that breaks it was never saved by a stream.
bool has_transposed_directions(QuasiTables tables, u32 dimension, const u32* by_bit,
                               i64 row_length);

constexpr u32 degree_of(u32 polynomial) { return std::bit_width(polynomial | 1) - 1; }

// The seeds of either generator: the dimension, a marker, flags and the caller's tables.
struct QuasiSeeds {
  QuasiSeeds(Seeds seeds, size_t shortest_with_flags) {
    if (!seeds.empty() && i32(seeds[0]) >= 1) dimension = seeds[0];
    if (seeds.size() < shortest_with_flags || dimension != seeds[0]) return;
    if (seeds[1] != QLX_QUASI_USER_PARAMETERS) return;
    flags = seeds[2];
    tables = seeds.subspan(3);
  }

  // Whether the flags announce direction numbers and all of them are there.
  bool has_directions() const {
    return flags == QLX_QUASI_DIRECTION_NUMBERS && tables.size() >= u64{kDirections} * dimension;
  }

  void copy_directions(QuasiTables destination) const {
    for (u64 j = 0; j < dimension; ++j) {
      std::copy_n(&tables[kDirections * j], kDirections, destination.row(j));
    }
  }

  u32 dimension = 1;
  u32 flags = 0;
  Seeds tables;
};

// A generator from a State that has seed() and tables().
template <class State>
struct QuasiGenerator : State {
  static constexpr bool kSkipChecksWordCount = true;

  QlxStatus leapfrog(u32 k, i32 nstreams) {
    return this->choose_coordinate(this->tables(), k, nstreams);
  }
  QlxStatus skip(u64 count) { return this->skip_elements(this->tables(), count); }
  QlxStatus integers(i32 n, u32* r) { return this->deliver(this->tables(), n, r); }

  template <class T>
  QlxStatus uniform(i32 n, T* r, T a, T b) {
    return scale_integers(*this, n, r, from_lower_end(a, b));
  }

  bool is_sound() const {
    const QuasiTables tables = const_cast<QuasiGenerator*>(this)->tables();
    return this->is_sound_with(tables) && this->has_possible_directions(tables);
  }
};

}  // namespace zeb::rng
