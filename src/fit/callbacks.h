// The routines by which a caller takes over part of a search, an interpolation or an integration.
#pragma once

namespace zeb::fit {

// A caller's routine, which may be null, with the parameters that it is to get back.
template <class Function>
struct Callback {
  Function function;
  void* params;

  explicit operator bool() const { return function != nullptr; }
};

// The caller's replacements for the spline: left of, right of and inside the partition.
template <class Function>
struct RegionCallbacks {
  Callback<Function> le, re, i;

  bool any() const { return le || re || i; }
  bool all() const { return le && re && i; }
};

}  // namespace zeb::fit
