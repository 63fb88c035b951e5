// Fits of atan(t) / t as polynomials in t², constant term first.
#pragma once

#include "simd/polynomial.h"

namespace zeb::vm {

// For |t| <= 1. The EP fits do not start at 1.
inline constexpr float kAtanFloatEP[] = {0x1.ffe28ap-1f, -0x1.4d5146p-2f, 0x1.3c9036p-3f,
                                         -0x1.64904p-5f};
// The leading 1 is exact, so for a tiny t the product t * fit gives back t itself.
inline constexpr float kAtanFloatLA[] = {1,
                                         -0x1.555492p-2f,
                                         0x1.996f3ep-3f,
                                         -0x1.22c3fp-3f,
                                         0x1.b2c8e8p-4f,
                                         -0x1.30ec52p-4f,
                                         0x1.578708p-5f,
                                         -0x1.fe4c62p-7f,
                                         0x1.64598p-9f};
// Near t = 0 the result is t times the first term, hence low by about 2.4e-9 of its size.
inline constexpr double kAtanDoubleEP[] = {
    0x1.ffffffeb5a845p-1, -0x1.55553391ce4c9p-2, 0x1.999069c08617cp-3, -0x1.2414862594647p-3,
    0x1.c0236e7018ba7p-4, -0x1.56fcd7489159ap-4, 0x1.d6ee2dace07afp-5, -0x1.f791909cb44c4p-6,
    0x1.5e36a8ced7474p-7, -0x1.c95b5ab286a02p-10};
// Atan2LA never reads the leading 1: it adds t itself last, so that the rounding of the small
// remainder hardly shows. Its four chains with stride 4 start at terms 1 to 4 and cover terms 1 to
// 19.
inline constexpr double kAtanDoubleLA[] = {1,
                                           -0x1.55555555553c5p-2,
                                           0x1.999999997ee34p-3,
                                           -0x1.2492491ee55c7p-3,
                                           0x1.c71c707f7d5b5p-4,
                                           -0x1.745d009bada94p-4,
                                           0x1.3b12a49295651p-4,
                                           -0x1.11084009435ep-4,
                                           0x1.e1749bd612dcfp-5,
                                           -0x1.ad261eaa09954p-5,
                                           0x1.7ec0fbc50683bp-5,
                                           -0x1.4efa2e563c1bcp-5,
                                           0x1.169980cb6ad4fp-5,
                                           -0x1.a5e83b081f69cp-6,
                                           0x1.14f4c661116a5p-6,
                                           -0x1.2b2ec618e4badp-7,
                                           0x1.f5a1dae82afb3p-9,
                                           -0x1.2e67c93954c23p-10,
                                           0x1.ced0a36665209p-13,
                                           -0x1.4fdb537abc7a3p-16};

// The same divided by π.
inline constexpr float kAtanpiFloatEP[] = {0x1.45e046p-2f, -0x1.a8649ap-4f, 0x1.930f9ap-5f,
                                           -0x1.c5fdap-7f};
// At t = 1 the terms must add up to about 0.25, the half turns of the diagonal.
inline constexpr float kAtanpiFloatLA[] = {0x1.45f306p-2f,  -0x1.b29866p-4f, 0x1.04a774p-4f,
                                           -0x1.7236c8p-5f, 0x1.14cae8p-5f,  -0x1.843d7cp-6f,
                                           0x1.b5648cp-7f,  -0x1.44ddb4p-8f, 0x1.c5b7eap-11f};
// Only t² enters the fit, so the factor t outside carries the sign. For y = 2, x = 1 the octant
// gives t = -1/2, and 0.5 - 0.148 = 0.352.
inline constexpr double kAtanpiDoubleEP[] = {
    0x1.45f306cf77b05p-2, -0x1.b299337e33714p-4, 0x1.04bc92a8107f5p-4, -0x1.73e3559d3a6f6p-5,
    0x1.1d4b346c946cdp-5, -0x1.b4b49880fa76p-6,  0x1.2bcdb8589ee51p-6, -0x1.4094eca14a044p-7,
    0x1.bde7db93e8b55p-9, -0x1.2329940f01541p-11};
// HalfTurnsChain starts from the last term and takes its step count from the length, so step 20
// must be the one that adds the first term, 1/π.
inline constexpr double kAtanpiDoubleLA[] = {
    0x1.45f306dc9c883p-2,  -0x1.b2995e7b7b5edp-4,  0x1.04c26be3af8d5p-4,  -0x1.7483758df91cfp-5,
    0x1.21bb94433ed0ap-5,  -0x1.da1baa68634ecp-6,  0x1.912af904b4dd1p-6,  -0x1.5bac83a460e3ep-6,
    0x1.32bc4f824f7c6p-6,  -0x1.124120821ba9dp-6,  0x1.eea5306d0465fp-7,  -0x1.be48c140df0c8p-7,
    0x1.8ca8ee19b9723p-7,  -0x1.5278cbef8b02ep-7,  0x1.0bad5cf20a9edp-7,  -0x1.78ac56b6fecf2p-8,
    0x1.c3a72776ac84dp-9,  -0x1.b8ddb0f1cd2c5p-10, 0x1.4c3c0c907686fp-11, -0x1.6798a20dc9977p-13,
    0x1.ee969b7db1149p-16, -0x1.435d571d7fb69p-19};

// (atan(t) / t - 1) / t², for |t| <= 3/8 and 7/16.
inline constexpr float kAtanFloatHA[] = {-0x1.5554d8p-2f, 0x1.995476p-3f, -0x1.1e9c9cp-3f,
                                         0x1.5c2652p-4f};
// The bound comes from kDoubleSectorSlopes: the sector with c = 0 ends at 0.4375 = 7/16, and the
// steepest starts at 1 / 2.4375, about 0.41. Moving those slopes can take t out of the fit's
// range.
inline constexpr double kAtanDoubleHA[] = {
    -0x1.5555555555552p-2, 0x1.9999999998f43p-3, -0x1.2492492441a21p-3, 0x1.c71c719f99f96p-4,
    -0x1.745d119677a4fp-4, 0x1.3b132b731e73ap-4, -0x1.1108d326c68edp-4, 0x1.e12f1edf7c393p-5,
    -0x1.a9e755ca13d23p-5, 0x1.6ad5558fe19c9p-5, -0x1.04cd71f92185ep-5, 0x1.be4fbe6733718p-7};

// atan(t) / t - 1 from either of them.
template <class V>
V atan_excess(V t, const auto& fit) {
  // The 1 is left out so that callers can add excess * u.hi to the low parts before the head. The
  // excess is relative, so it also serves a t already divided by π. For t = 1/4 it is about
  // -0.0201.
  const V s = t * t, s2 = s * s;
  // The chains take the odd and the even terms, fit[1]·s² + fit[0]·s + …, and do not wait for each
  // other.
  return s2 * horner_chain<1, 2>(s2, fit) + s * horner_chain<0, 2>(s2, fit);
}

}  // namespace zeb::vm
