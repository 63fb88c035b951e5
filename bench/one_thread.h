// The stand-in core's threading table, held to one thread, for benchmarks that time one core.
#pragma once

#include "zeb/core.h"

namespace zeb::bench {

inline const ThreadingTable* one_thread() {
  static const ThreadingTable table = [] {
    ThreadingTable table = *zeb_core_threading_table();
    table.max_threads = [] { return int64_t{1}; };
    return table;
  }();
  return &table;
}

}  // namespace zeb::bench
