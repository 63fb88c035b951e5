// Where Powx leaves the paths of Pow: the exponents that it takes by a shortcut, and the bases near
// 1 at which its float LA takes a logarithm of its own.
#pragma once

#include <string_view>

#include "simd/lanes.h"
#include "zeb/vm.h"

namespace zeb::vm {

// Sets of slots.
inline constexpr u32 kOnlyEP = 1 << ARQ_SLOT_EP, kNotHA = kOnlyEP | 1 << ARQ_SLOT_LA,
                     kAlways = kNotHA | 1 << ARQ_SLOT_HA;

// An exponent that the accuracies of `slots` take by a shortcut: the product x · x · ... of
// `factors` copies of x (none gives 1), and then, where `then` names a function, that function of
// the product; or, where `factors` is -1, that function of x itself.
template <class T>
struct Shortcut {
  T exponent;
  u32 slots;
  int factors = -1;
  std::string_view then = {};
};

// In the order in which Powx looks for them.
template <class T>
inline constexpr Shortcut<T> kShortcuts[] = {
    {0, kAlways, 0},
    {-T{0}, kAlways, 0},
    {1, kAlways, 1},
    {2, kAlways, 2},
    {3, kNotHA, 3},
    {4, kNotHA, 4},
    {5, kNotHA, 5},
    {6, kNotHA, 6},
    {7, kNotHA, 7},
    {8, kNotHA, 8},
    {9, kNotHA, 9},
    {-1, kAlways, -1, "Inv"},
    {-2, kNotHA, 2, "Inv"},
    {-3, kNotHA, 3, "Inv"},
    {-4, kNotHA, 4, "Inv"},
    {0.5, kAlways, -1, "Sqrt"},
    {-0.5, kAlways, -1, "InvSqrt"},
    {T{1} / 3, kOnlyEP, -1, "Cbrt"},
    {T{-1} / 3, kOnlyEP, -1, "InvCbrt"},
    {T{2} / 3, kOnlyEP, -1, "Pow2o3"},
    {1.5, kAlways, -1, "Pow3o2"},
};

// Float LA takes the logarithm of bases whose encodings lie from the first to the last of these,
// between 1 - 2^-7 and 1 + 2^-6, in a form of its own.
inline constexpr u32 kFloatNearOneEncodings[] = {0x3F7E0001, 0x3F81FFFF};

}  // namespace zeb::vm
