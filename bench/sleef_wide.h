// What the files of SLEEF's wider forms share. Everything here has internal linkage, so that no
// code compiled for a wider set stands in for the same code of another file.
#pragma once

#include <sleef.h>

#include <cstring>

#include "sleef_forms.h"

namespace zeb::bench {
namespace {

using f64x2 = double __attribute__((vector_size(16)));
using f32x4 = float __attribute__((vector_size(16)));
using f64x4 = double __attribute__((vector_size(32)));
using f32x8 = float __attribute__((vector_size(32)));
using f64x8 = double __attribute__((vector_size(64)));
using f32x16 = float __attribute__((vector_size(64)));

template <class Register, class Element, auto f>
void on_arrays(int n, const void* a, const void* b, void* r) {
  constexpr int kLanes = sizeof(Register) / sizeof(Element);
  const auto* x = static_cast<const Element*>(a);
  const auto* y = static_cast<const Element*>(b);
  auto* out = static_cast<char*>(r);
  for (int i = 0; i < n; i += kLanes) {
    Register u, v;
    std::memcpy(&u, x + i, sizeof u);
    const auto result = [&] {
      if constexpr (requires { f(u); }) {
        return f(u);
      } else {
        std::memcpy(&v, y + i, sizeof v);
        return f(u, v);
      }
    }();
    std::memcpy(out, &result, sizeof result);
    out += sizeof result;
  }
}

struct KeyedLoop {
  SleefKey sse2;
  SleefLoop loop;
};

template <class F>
SleefKey key_of(F* sse2) {
  return reinterpret_cast<SleefKey>(sse2);
}

template <size_t kCount>
SleefLoop find(const KeyedLoop (&loops)[kCount], SleefKey sse2) {
  for (const KeyedLoop& keyed : loops) {
    if (keyed.sse2 == sse2) return keyed.loop;
  }
  return nullptr;
}

}  // namespace
}  // namespace zeb::bench
