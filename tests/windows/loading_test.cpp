// The DLL as a program in another directory sees it. Each test starts with neither library loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zeb/core.h"
#include "zeb/vm.h"

#define EXPORT(library, name) exported<decltype(name)>(library, #name)

namespace {

namespace fs = std::filesystem;

const fs::path kBuilt = fs::absolute(LIBRARY_FOLDER).make_preferred();
const fs::path kModule = "zeb_kernel.dll", kCore = "zeb_core.2.dll";

template <class Function>
Function* exported(HMODULE library, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

HMODULE loaded(const fs::path& name) { return GetModuleHandleW(name.c_str()); }

std::vector<HANDLE> heaps() {
  std::vector<HANDLE> handles(GetProcessHeaps(0, nullptr));
  GetProcessHeaps(handles.size(), handles.data());
  return handles;
}

int blocks_in(HANDLE heap) {
  int count = 0;
  for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);) {
    count += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
  }
  return count;
}

std::vector<DWORD> take_all_tls_indices() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  return taken;
}

size_t free_tls_indices() {
  const std::vector<DWORD> taken = take_all_tls_indices();
  std::ranges::for_each(taken, TlsFree);
  return taken.size();
}

// A signal from one thread to another. The compiler's std::latch can miss a wake-up on this
// system, which leaves both threads waiting.
class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set() const { SetEvent(handle_); }
  void wait() const { WaitForSingleObject(handle_, INFINITE); }

 private:
  HANDLE handle_;
};

class Loading : public testing::Test {
 protected:
  void TearDown() override {
    unload();
    while (loaded(kCore)) FreeLibrary(loaded(kCore));
    SetDllDirectoryW(nullptr);
    fs::remove_all(scratch);
  }

  bool load(const fs::path& path = kBuilt / kModule) {
    return (module = LoadLibraryW(path.c_str()));
  }

  void unload() {
    if (module) FreeLibrary(std::exchange(module, nullptr));
  }

  // Loads the core ahead of the module, and sends its messages to `messages`.
  void load_core() {
    messages.clear();
    const HMODULE core = LoadLibraryW((kBuilt / kCore).c_str());
    EXPORT(core, zeb_core_capture_messages)
    ([](int32_t, const char* text) { messages += std::string(text) + "\n"; });
  }

  void divide_by_zero() {
    const double a = 2.5, b = 0;
    double r;
    EXPORT(module, _arqdDiv)(1, &a, &b, &r);
  }

  fs::path install(const fs::path& library, const fs::path& copy) {
    fs::create_directories(copy.parent_path());
    fs::copy_file(kBuilt / library, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // Whether the core in use is this very file.
  bool core_is(const fs::path& path) {
    wchar_t name[MAX_PATH];
    return loaded(kCore) && GetModuleFileNameW(loaded(kCore), name, MAX_PATH) && path == name;
  }

  HMODULE module = nullptr;
  const fs::path scratch = fs::temp_directory_path() / L"zeb \u03b6";
  static inline std::string messages;
};

TEST_F(Loading, TheCoreBesideTheModuleComesBeforeTheSearchPath) {
  SetDllDirectoryW(kBuilt.c_str());
  const fs::path beside = install(kCore, scratch / kCore);
  ASSERT_TRUE(load(install(kModule, scratch / kModule)));
  EXPECT_TRUE(core_is(beside));
}

TEST_F(Loading, WithoutACoreBesideItTheSystemSearches) {
  SetDllDirectoryW(kBuilt.c_str());
  ASSERT_TRUE(load(install(kModule, scratch / kModule)));
  EXPECT_TRUE(core_is(kBuilt / kCore));
}

TEST_F(Loading, APathThatDoesNotFitIsNotCut) {
  SetDllDirectoryW(kBuilt.c_str());
  const size_t padding = MAX_PATH - (scratch / "x" / kCore).native().size() + 1;
  const fs::path folder = scratch / std::string(padding, 'x');
  const fs::path cut = install(kCore, folder / "zeb_core.2.dl");
  ASSERT_EQ(cut.native().size(), MAX_PATH - 1u);
  ASSERT_TRUE(load(install(kModule, folder / "m.dll")));
  EXPECT_FALSE(loaded(cut.filename()));
  EXPECT_TRUE(core_is(kBuilt / kCore));
}

TEST_F(Loading, AThreadHasARecordFromItsFirstCallToItsEnd) {
  load_core();
  const std::vector<HANDLE> before = heaps();
  ASSERT_TRUE(load());
  std::vector<HANDLE> added = heaps();
  std::erase_if(added, [&](HANDLE heap) { return std::ranges::count(before, heap); });
  ASSERT_EQ(added.size(), 1u);

  const int blocks = blocks_in(added[0]);
  std::thread([&] {
    EXPECT_EQ(blocks_in(added[0]), blocks);
    EXPORT(module, _arqGetMode)();
    EXPECT_EQ(blocks_in(added[0]), blocks + 1);
  }).join();
  EXPECT_EQ(blocks_in(added[0]), blocks);
}

TEST_F(Loading, AnUnloadGivesEverythingBackWhileThreadsLiveOn) {
  load_core();
  std::thread([] {}).join();  // the first thread costs this program a TLS index
  const size_t heap_count = heaps().size(), index_count = free_tls_indices();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(load());
    const auto set_status = EXPORT(module, _arqSetErrStatus);
    EXPECT_EQ(set_status(5), 0);

    const Event used, unloaded;
    const std::jthread survivor([&] {
      EXPECT_EQ(set_status(7), 0);
      used.set();
      unloaded.wait();
    });
    used.wait();
    unload();
    EXPECT_FALSE(loaded(kModule));
    EXPECT_EQ(heaps().size(), heap_count);
    EXPECT_EQ(free_tls_indices(), index_count);
    unloaded.set();
  }
}

TEST_F(Loading, FailsWithAMessageIfNoTlsIndexIsLeft) {
  load_core();
  const std::vector<DWORD> taken = take_all_tls_indices();
  const bool succeeded = load();
  std::ranges::for_each(taken, TlsFree);
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(messages, "cannot make this thread's vector state\n");
  EXPECT_TRUE(load());
}

TEST_F(Loading, TheFirstMessagesPassTheThunkIntact) {
  load_core();
  ASSERT_TRUE(load());
  EXPORT(module, _arqSetMode)(ARQ_ERRMODE_STDERR);
  divide_by_zero();
  EXPECT_EQ(messages, "vdDiv: argument at a singularity\n  a[0] = 2.5\n  r[0] = inf\n");
}

TEST_F(Loading, ErrnoIsThatOfTheNewestRuntimeAtTheFirstReport) {
  ASSERT_TRUE(load());
  divide_by_zero();
  const HMODULE newer = LoadLibraryA("msvcr100.dll");
  ASSERT_TRUE(newer);
  int& newer_errno = *EXPORT(newer, _errno)();

  errno = newer_errno = 0;
  divide_by_zero();
  EXPECT_EQ(std::pair(errno, newer_errno), std::pair(ERANGE, 0));

  unload();
  ASSERT_TRUE(load());
  errno = newer_errno = 0;
  divide_by_zero();
  EXPECT_EQ(std::pair(errno, newer_errno), std::pair(0, ERANGE));
  FreeLibrary(newer);
}

}  // namespace
