// Short names for the integers whose width matters. `long` has 32 bits on Windows: never use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeb {

using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The x87 extended format, with its 64-bit significand.
using Float80 = long double;

// A base for scope guards and owners.
struct NonCopyable {
  NonCopyable() = default;
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace zeb
