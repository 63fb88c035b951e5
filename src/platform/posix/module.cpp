// Loading and unloading on POSIX.
//
// The loader runs a module's destructor both when it is unloaded and when the process ends. At the
// end other threads may still be computing, so nothing may be freed; the two must be told apart.
#include <dlfcn.h>

#include <cstdlib>

#include "platform/system.h"
#include "zeb/vm.h"

namespace zeb::platform {

namespace {

bool stays_until_exit = false;

// While its constructor runs, a module is in the global scope only if it came with the program.
bool is_linked_into_program() {
  void* program = dlopen(nullptr, RTLD_LAZY);
  const bool found = dlsym(program, "dll_cpu_version") == reinterpret_cast<void*>(dll_cpu_version);
  dlclose(program);  // also forgets the error of a failed search
  return found;
}

[[gnu::constructor]] void load() {
  stays_until_exit = is_linked_into_program();
  // For a module opened later, this handler runs before the destructor at exit, and after it on an
  // unload.
  std::atexit([] { stays_until_exit = true; });
  // A constructor cannot refuse the load. After a failure the first use tries again.
  on_module_load();
}

[[gnu::destructor]] void unload() {
  if (!stays_until_exit) on_module_unload();
}

}  // namespace

}  // namespace zeb::platform
