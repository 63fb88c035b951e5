// Makes the loader take the core library from the module's own directory.
//
// On a function's first call its thunk keeps the integer argument registers but not the XMM ones.
// So no function of the core may take a float or double by value among its first four arguments.
#include <windows.h>
// This one needs windows.h before it.
#include <delayimp.h>
#include <immintrin.h>

#include <atomic>
#include <cstring>
#include <cwchar>

#include "platform/types.h"

namespace zeb::platform {

namespace {

constexpr char kOwnPrefix[] = "zeb_";

// With its last backslash. Written under the lock, and only read once it is known.
wchar_t module_directory[MAX_PATH];
bool directory_known;
std::atomic<u32> directory_lock;

// Finds the directory unless it is known, and says whether it is known now.
bool dll_module_directory() {
  if (directory_known) return true;

  constexpr DWORD kByAddress =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  HMODULE module;
  if (!GetModuleHandleExW(kByAddress, reinterpret_cast<LPCWSTR>(dll_module_directory), &module)) {
    return false;
  }
  const DWORD length = GetModuleFileNameW(module, module_directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;

  wchar_t* backslash = std::wcsrchr(module_directory, L'\\');
  *(backslash ? backslash + 1 : module_directory) = L'\0';
  return directory_known = true;
}

// The core's own locks cannot serve here, since it is not loaded yet.
bool find_directory_under_lock() {
  for (u32 free = 0; !directory_lock.compare_exchange_strong(free, 1); free = 0) _mm_pause();
  const bool known = dll_module_directory();
  directory_lock = 0;
  return known;
}

// Null also if the name does not convert or the path does not fit: a cut path is another file's.
HMODULE load_from_module_directory(const char* name) {
  wchar_t path[MAX_PATH];
  const int used = std::wcslen(std::wcscpy(path, module_directory));
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, path + used, MAX_PATH - used)) return nullptr;
  return LoadLibraryW(path);
}

// Null leaves the library to the system's own search.
FARPROC WINAPI dll_delay_load_hook(unsigned notification, DelayLoadInfo* info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  const char* name = info->szDll;
  if (!name || std::strncmp(name, kOwnPrefix, std::strlen(kOwnPrefix)) != 0) return nullptr;
  if (!find_directory_under_lock()) return nullptr;
  return reinterpret_cast<FARPROC>(load_from_module_directory(name));
}

}  // namespace

}  // namespace zeb::platform

// The thunks' helper looks for the hook under this name.
PfnDliHook __pfnDliNotifyHook2 = zeb::platform::dll_delay_load_hook;
