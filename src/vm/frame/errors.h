// The report of an element in error.
#pragma once

#include "vm/frame/elements.h"

namespace zeb::vm {

// The arrays of a call as a report sees them: a single argument or result is given twice.
template <class T>
struct ReportedArrays {
  Array<const T> a, b;
  Array<T> r1, r2;
};

// Carries out the thread's error mode for element i, whose results are already stored and may be
// replaced. Returns the x87 flag that it raised for the caller, or 0.
template <class T>
u16 zeb_arq_kernel_ErrorHandler(ArqStatus status, i64 i, const ReportedArrays<T>& arrays,
                                const char* name);

}  // namespace zeb::vm
