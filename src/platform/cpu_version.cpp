/*
 * Answers a constant; the POSIX loading code also compares its address.
 */
#include "zeb/vm.h"

int dll_cpu_version() { return 3; }
