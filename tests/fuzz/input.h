// The bytes of a fuzzed input, read as the choices and numbers of a call. Past the end every read
// gives zeros, so that any input, however short, makes a complete call.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "zeb/core.h"

namespace zeb::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return used_ >= size_; }

  template <class T>
  T take() {
    T value{};
    const size_t count = used_ < size_ ? std::min(sizeof value, size_ - used_) : 0;
    if (count) std::memcpy(&value, data_ + used_, count);
    used_ += sizeof value;
    return value;
  }

  bool flag() { return take<uint8_t>() & 1; }

  // An integer from 0 to count - 1.
  uint32_t pick(uint32_t count) { return take<uint32_t>() % count; }

  // An integer from first to last.
  int64_t within(int64_t first, int64_t last) {
    return first + static_cast<int64_t>(take<uint64_t>() % static_cast<uint64_t>(last - first + 1));
  }

  // Any double, and now and then one of the awkward ones.
  double real() {
    static constexpr double kAwkward[] = {0,     -0.0,   1,        -1,        0.5, 1e-310,
                                          1e308, -1e308, INFINITY, -INFINITY, NAN, 0x1p-1074};
    const uint8_t kind = take<uint8_t>();
    if (kind < 32) return kAwkward[kind % std::size(kAwkward)];
    if (kind < 128) return static_cast<double>(take<int16_t>()) / 16;
    return take<double>();
  }

  // A finite real that lies in [low, high], for parameters that the headers require in a range.
  double real_within(double low, double high) {
    const double value = real();
    if (std::isfinite(value) && low <= value && value <= high) return value;
    return low + (high - low) * (take<uint16_t>() / 65535.0);
  }

  // A finite positive real, for scales and shapes.
  double positive() {
    const double value = std::fabs(real());
    return std::isfinite(value) && value > 0 ? value : 1 + take<uint8_t>() / 16.0;
  }

  template <class T>
  std::vector<T> array(size_t count) {
    std::vector<T> values(count);
    for (T& value : values) value = static_cast<T>(real());
    return values;
  }

  // The bytes not yet read.
  std::span<const uint8_t> rest() const {
    return used_ < size_ ? std::span(data_ + used_, size_ - used_) : std::span<const uint8_t>();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};

// A broken promise of the module: the fuzzer reports it as a crash, with the input that made it.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// With ZEB_FUZZ_SHOW set, a driver tells the calls that it makes, so that a finding can be told in
// words.
template <class... Values>
void show(const char* format, Values... values) {
  static const bool showing = std::getenv("ZEB_FUZZ_SHOW");
  if (showing) std::fprintf(stderr, format, values...);
}

inline void expect(bool holds, const char* what) {
  if (!holds) fail(what);
}

// A threading table that claims four threads and runs every item on this one, so that the
// threaded paths are taken and every run of an input is the same.
inline const ThreadingTable* serial_threads() {
  constexpr int64_t kThreads = 4;
  // With 0 threads the table chooses.
  static constexpr auto count_of = [](int64_t threads) { return threads > 0 ? threads : kThreads; };
  static const ThreadingTable table = {
      .parallel_for =
          [](int64_t count, int64_t threads, void* context, ThreadingBody body) {
            const int64_t n = count_of(threads);
            for (int64_t item = 0; item < count; ++item) body(item, item % n, n, context);
          },
      .parallel_for_dynamic =
          [](int64_t count, int64_t threads, void* context, ThreadingBody body) {
            for (int64_t item = 0; item < count; ++item) body(item, 0, count_of(threads), context);
          },
      .for_each_thread =
          [](int64_t threads, void* context, ThreadingBody body) {
            for (int64_t t = 0; t < count_of(threads); ++t) body(t, t, count_of(threads), context);
          },
      .critical = [](int64_t item, int64_t thread, int64_t threads, void* context,
                     ThreadingBody body) { body(item, thread, threads, context); },
      .max_threads = []() { return kThreads; }};
  return &table;
}

// The drivers, one for each family of entries. Each takes any bytes and returns 0.
int images(const uint8_t* data, size_t size);
int streams(const uint8_t* data, size_t size);
int distributions(const uint8_t* data, size_t size);
int statistics(const uint8_t* data, size_t size);
int fitting(const uint8_t* data, size_t size);

struct Family {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

inline constexpr Family kFamilies[] = {{"images", images},
                                       {"streams", streams},
                                       {"distributions", distributions},
                                       {"statistics", statistics},
                                       {"fitting", fitting}};

}  // namespace zeb::fuzz
