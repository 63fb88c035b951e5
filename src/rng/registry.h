// Generator ids, and the rows that they name.
#pragma once

#include <iterator>

#include "platform/types.h"
#include "rng/built_in.h"
#include "zeb/rng.h"

namespace zeb::rng {

inline constexpr i32 kMemberBits = 20;

constexpr i32 id_of_row(i32 row) { return (row + 1) << kMemberBits; }
constexpr i32 row_of_id(i32 id) { return (id >> kMemberBits) - 1; }

inline constexpr i32 kBuiltInCount = std::ssize(kBuiltInGenerators);

constexpr bool ids_follow_rows() {
  for (i32 row = 0; row < kBuiltInCount; ++row) {
    if (kBuiltInGenerators[row].id != id_of_row(row)) return false;
  }
  return true;
}
static_assert(ids_follow_rows(), "the list of built-in generators is in the order of their ids");
static_assert(built_in_generator("WH").members == QLX_WH_MEMBERS &&
              built_in_generator("MT2203").members == QLX_MT2203_MEMBERS);

// What an id spells out. It need not exist.
struct Registration {
  const BrngProperties* table;
  i32 row, member;

  bool exists() const { return __qlxIsBrngValid(table, row, member) == QLX_OK; }
  const BrngProperties& properties() const { return table[row]; }

  // The generator's QLX_BRNG_ id, without a member, whichever table holds the row.
  i32 kind() const {
    if (table == __RegBrngs && row == QLX_LEGACY_SOBOL) return QLX_BRNG_SOBOL;
    if (table == __RegBrngs && row == QLX_LEGACY_NIEDERR) return QLX_BRNG_NIEDERR;
    return id_of_row(row);
  }

  // The generator's line in the list, or null for one that the caller registered and for an id
  // that names no row.
  const BuiltInGenerator* built_in() const {
    const i32 built_in_row = row_of_id(kind());
    const bool is_built_in = built_in_row >= 0 && built_in_row < kBuiltInCount;
    return is_built_in ? &kBuiltInGenerators[built_in_row] : nullptr;
  }

  bool is_abstract() const { return built_in() && built_in()->origin == Origin::kCaller; }

  // The bytes of a record that follow its head.
  size_t state_bytes() const { return properties().StateSize - sizeof(StreamState); }
};

inline Registration registration(i32 id) {
  if (id >= id_of_row(0)) return {__RegBrngsNew, row_of_id(id), id & ((1 << kMemberBits) - 1)};
  const bool is_wh = id >= QLX_LEGACY_WH && id < QLX_LEGACY_SOBOL;
  if (is_wh) return {__RegBrngs, QLX_LEGACY_WH, id - QLX_LEGACY_WH};
  return {__RegBrngs, id, 0};
}

inline Registration registration(const StreamState* stream) { return registration(stream->brng); }

}  // namespace zeb::rng
