// The variable ARQ_MODE: keywords separated by single commas. Any fault voids the whole list.
#include <algorithm>
#include <string_view>

#include "platform/lock.h"
#include "vm/frame/mode.h"

namespace zeb::vm {

namespace {

// Turns the variable's text into one mode word, or -1 when it gives nothing usable. The value is
// copied into a stack buffer under a lock that all threads share, then split and matched against
// the table after the lock is released. Callers must test for -1 before they take the result as a
// mode.
constexpr i64 kNoMode = -1;

struct Keyword {
  std::string_view text;
  ArqMode value;
};

constexpr Keyword kKeywords[] = {
    {"ARQ_LA", ARQ_LA},
    {"ARQ_HA", ARQ_HA},
    {"ARQ_EP", ARQ_EP},
    {"ARQ_DEFAULT_PRECISION", ARQ_DEFAULT_PRECISION},
    {"ARQ_FLOAT_CONSISTENT", ARQ_FLOAT_CONSISTENT},
    {"ARQ_DOUBLE_CONSISTEN", ARQ_DOUBLE_CONSISTEN},
    {"ARQ_RESTORE", ARQ_RESTORE},
    {"ARQ_ERRMODE_IGNORE", ARQ_ERRMODE_IGNORE},
    {"ARQ_ERRMODE_ERRNO", ARQ_ERRMODE_ERRNO},
    {"ARQ_ERRMODE_STDERR", ARQ_ERRMODE_STDERR},
    {"ARQ_ERRMODE_EXCEPT", ARQ_ERRMODE_EXCEPT},
    {"ARQ_ERRMODE_CALLBACK", ARQ_ERRMODE_CALLBACK},
    {"ARQ_ERRMODE_NOERR", ARQ_ERRMODE_NOERR},
    {"ARQ_ERRMODE_DEFAULT", ARQ_ERRMODE_DEFAULT},
    {"ARQ_TRAP_INVALID", ARQ_TRAP_INVALID},
    {"ARQ_TRAP_DIVBYZERO", ARQ_TRAP_DIVBYZERO},
    {"ARQ_TRAP_OVERFLOW", ARQ_TRAP_OVERFLOW},
    {"ARQ_TRAP_UNDERFLOW", ARQ_TRAP_UNDERFLOW},
};

i64 parse(std::string_view list) {
  for (i64 mode = 0;;) {
    // Without a comma, find() gives npos and min() cuts it to what is left, which marks the last
    // word. In "ARQ_LA,ARQ_HA" the length is 6, and 7 characters are dropped.
    const size_t length = std::min(list.find(','), list.size());
    const std::string_view word(list.data(), length);
    const Keyword* keyword = std::ranges::find(kKeywords, word, &Keyword::text);
    // A trailing comma leaves an empty word, which matches no keyword, so "ARQ_LA," gives -1.
    if (keyword == std::end(kKeywords)) return kNoMode;
    mode |= keyword->value;
    if (length == list.size()) return mode;
    list.remove_prefix(length + 1);
  }
}

i32 read_variable(char* buffer, i32 size) {
  static i32 environment_lock;
  const CoreLock lock(environment_lock);
  return zeb_serv_getenv("ARQ_MODE", buffer, size);
}

}  // namespace

i64 zeb_arq_kernel_ReadModeFromEnv() {
  char value[256] = {};
  const i32 length = read_variable(value, sizeof value);
  // The longest value accepted has 255 characters.
  if (length <= 0 || length >= std::ssize(value)) return kNoMode;
  return parse(std::string_view(value, length));
}

}  // namespace zeb::vm
