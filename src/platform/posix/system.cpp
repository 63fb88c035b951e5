// errno on POSIX.
#include "platform/system.h"

#include <cerrno>

namespace zeb::platform {

int* runtime_errno() { return &errno; }

}  // namespace zeb::platform
