// Generator ids, and the rows that they name.
#pragma once

#include "platform/types.h"
#include "zeb/rng.h"

namespace zeb::rng {

inline constexpr i32 kMemberBits = 20;

constexpr i32 id_of_row(i32 row) { return (row + 1) << kMemberBits; }
constexpr i32 row_of_id(i32 id) { return (id >> kMemberBits) - 1; }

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

  bool is_abstract() const { return kind() >= QLX_BRNG_IABSTRACT && kind() <= QLX_BRNG_SABSTRACT; }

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
