// Loading and unloading on Windows.
#include <windows.h>

#include "platform/system.h"

// After a failed attach the runtime's start-up code calls this again, to detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  using namespace zeb::platform;
  switch (reason) {
    case DLL_PROCESS_ATTACH: return on_module_load();
    case DLL_THREAD_DETACH: on_thread_end(); break;
    case DLL_PROCESS_DETACH:
      // `reserved` is set when the process ends. A thread may then have died with the heap locked.
      if (!reserved) on_module_unload();
      break;
  }
  return TRUE;
}
