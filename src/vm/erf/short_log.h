// The table step that two scalar logarithms share: ln(2^k m) = k ln 2 - ln r + ln(1 + u), where r
// is an 11-bit reciprocal of m and u = m r - 1 is below 0.0022.
#pragma once

#include "vm/explog/normalized.h"
#include "vm/tables/ln_table256_short.h"

namespace zeb::vm::short_log {

// With a first part of 32 bits.
inline constexpr HiLo<double> kLogOfTwo = {0x1.62e42feep-1, 0x1.a39ef35793c76p-33};

// ln(1 + u) = u + c2 u^2 + ... + c6 u^6
inline constexpr double kC2 = -0.5, kC3 = 0x1.555555554d0dfp-2, kC4 = -0x1.ffffffffe169dp-3,
                        kC5 = 0x1.999a24cdb6abcp-3, kC6 = -0x1.5555f7bd1fcd4p-3;

}  // namespace zeb::vm::short_log
