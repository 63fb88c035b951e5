// Reading a statistics task: its integers of either width, its reals and its selection.
#pragma once

#include <cstring>
#include <optional>

#include "platform/types.h"
#include "zeb/stats.h"

namespace zeb::stats {

// Element `index` of an array of integers that the task points to.
inline i64 read_integer(const SSTask& task, const void* cells, i64 index = 0) {
  return task.int64Flag ? static_cast<const i64*>(cells)[index]
                        : static_cast<const i32*>(cells)[index];
}

// The low 32 bits of an integer of either width: all that counts of most storage codes.
inline u32 read_code(const void* cell) {
  u32 code;
  std::memcpy(&code, cell, sizeof code);
  return code;
}

template <class T>
T* reals(void* field) {
  return static_cast<T*>(field);
}

template <class T>
const T* reals(const void* field) {
  return static_cast<const T*>(field);
}

// A count that comes among real parameters, truncated. None for a NaN or one beyond 64 bits.
inline std::optional<i64> as_count(double parameter) {
  if (!(parameter >= -0x1p63 && parameter < 0x1p63)) return std::nullopt;
  return static_cast<i64>(parameter);
}

// Whether an integer is given and is at least `least`.
inline bool at_least(const SSTask& task, const void* cell, i64 least) {
  return cell && read_integer(task, cell) >= least;
}

// Whether an integer is given and has that value.
inline bool equals(const SSTask& task, const void* cell, i64 value) {
  return cell && read_integer(task, cell) == value;
}

inline bool is_selected(const SSTask& task, i64 variable) {
  return !task.indices || static_cast<u32>(read_integer(task, task.indices, variable)) != 0;
}

// Writes the numbers of the selected variables among the first p, and returns how many they are.
i64 list_selected(const SSTask& task, i64 p, i64* variables);

// The checks that most routines begin with: of the dimension, the count, the data and the presence
// of its storage code. No data is needed where there may be, and are, no observations.
QlxStatus check_data(const SSTask& task, i64 least_count = 1);

// Whether a storage code has the bit of a layout. BY_VARIABLE wins if it has both.
inline bool has_layout_bit(u32 code) {
  return code & (QLX_SS_STORAGE_BY_VARIABLE | QLX_SS_STORAGE_BY_OBSERVATION);
}

inline bool is_by_variable(u32 code) { return code & QLX_SS_STORAGE_BY_VARIABLE; }

inline bool is_exactly_a_layout(i64 code) {
  return code == QLX_SS_STORAGE_BY_VARIABLE || code == QLX_SS_STORAGE_BY_OBSERVATION;
}

}  // namespace zeb::stats
