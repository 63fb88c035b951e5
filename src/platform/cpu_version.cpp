#include "zeb/export.h"

extern "C" ZEB_API int dll_cpu_version() { return 3; }
