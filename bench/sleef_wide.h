// What the files of SLEEF's wider forms share. Everything here has internal linkage, so that no
// code compiled for a wider set stands in for the same code of another file.
#pragma once

#include <sleef.h>

#include <cstring>

#include "sleef_forms.h"

namespace zeb::bench {
namespace {

// A register of kLanes elements, as SLEEF's forms take them.
template <class Element, int kLanes>
struct Register {
  typedef Element type __attribute__((vector_size(kLanes * sizeof(Element))));
};

template <class Element, int kLanes, auto f>
void on_arrays(int n, const void* a, const void* b, void* r) {
  using Lanes = typename Register<Element, kLanes>::type;
  const auto* x = static_cast<const Element*>(a);
  const auto* y = static_cast<const Element*>(b);
  auto* out = static_cast<char*>(r);
  for (int i = 0; i < n; i += kLanes) {
    Lanes u, v;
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

// The loops of one wider form of a function, in double and in float, keyed by its SSE2 forms: the
// form's names end in `suffix` and take `doubles` and `floats` elements a register.
#define ZEB_WIDE_LOOPS(name, accuracy, doubles, floats, suffix)             \
  {key_of(Sleef_##name##d2##accuracy##sse2),                                \
   on_arrays<double, doubles, Sleef_##name##d##doubles##accuracy##suffix>}, \
      {key_of(Sleef_##name##f4##accuracy##sse2),                            \
       on_arrays<float, floats, Sleef_##name##f##floats##accuracy##suffix>},

}  // namespace
}  // namespace zeb::bench
