// The special routines of the powers. Each is a complete function of any two arguments, and serves
// all three accuracies.
#pragma once

#include "zeb/vm.h"

namespace zeb::vm {

template <class T>
ArqStatus pow_special(T x, T y, T& result);

template <class T>
ArqStatus powr_special(T x, T y, T& result);

// The rules of Pow, without its report of overflow. Floats are computed in double precision.
template <class T>
ArqStatus powx_special(T x, T y, T& result);

}  // namespace zeb::vm
