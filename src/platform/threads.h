// The caller's threading table, with lambdas in place of a body and a context.
#pragma once

#include <algorithm>

#include "platform/types.h"
#include "zeb/core.h"

namespace zeb {

class Threads {
 public:
  explicit Threads(const ThreadingTable* table) : table_(table) {}

  // At least 1. Only the low half of the table's answer counts.
  i64 max_count() const { return std::max(1, static_cast<i32>(table_->max_threads())); }

  // body(item, thread) for each of `count` items, on at most `threads` threads.
  template <class Body>
  void parallel_for(i64 count, i64 threads, Body body) const {
    table_->parallel_for(count, threads, &body, call<Body>);
  }

  template <class Body>
  void parallel_for_dynamic(i64 count, i64 threads, Body body) const {
    table_->parallel_for_dynamic(count, threads, &body, call<Body>);
  }

  // body(thread) for each of `threads` threads.
  template <class Body>
  void for_each_thread(i64 threads, Body body) const {
    auto item = [&](i64, i64 thread) { body(thread); };
    table_->for_each_thread(threads, &item, call<decltype(item)>);
  }

  // body() under mutual exclusion, from within an item of a loop.
  template <class Body>
  void critical(i64 item, i64 thread, i64 threads, Body body) const {
    auto section = [&](i64, i64) { body(); };
    table_->critical(item, thread, threads, &section, call<decltype(section)>);
  }

 private:
  template <class Body>
  static void call(i64 item, i64 thread, i64, void* body) {
    (*static_cast<Body*>(body))(item, thread);
  }

  const ThreadingTable* table_;
};

}  // namespace zeb
