// The message catalogue of the stand-in core.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "zeb/core.h"

namespace {

// Null until a sink is set, and then messages go to stderr.
std::atomic<ZebMessageSink> message_sink;

// Indexed by message number, counted from ZEB_MESSAGE_BAD_LENGTH, so the order is fixed and
// repeated texts must stay.
constexpr const char* kErrorTexts[] = {
    "%s: bad length (at %d)",
    "%s: bad array pointer",
    "%s: argument outside the domain",
    "%s: argument at a singularity",
    "%s: result overflows",
    "%s: result underflows",
    "%s: unknown error",

    "  a[%d] = %.17g",
    "  r[%d] = %.17g",

    "  a[%d] = %.17g",
    "  r1[%d] = %.17g",
    "  r2[%d] = %.17g",

    "  a[%d] = %.17g",
    "  b[%d] = %.17g",
    "  r[%d] = %.17g",

    "  a[%d] = %.17g",
    "  b[%d] = %.17g",
    "  r1[%d] = %.17g",
    "  r2[%d] = %.17g",
};

const char* format_of(int32_t message) {
  // A number below the first one wraps round to a huge row and fails the bound check too.
  const size_t row = static_cast<size_t>(message) - ZEB_MESSAGE_BAD_LENGTH;
  if (row < std::size(kErrorTexts)) return kErrorTexts[row];
  if (message == ZEB_MESSAGE_NO_THREAD_STATE) return "cannot make this thread's vector state";
  return "unknown message";
}

}  // namespace

// Only va_start uses count; the format decides which arguments are read.
void zeb_serv_print(int32_t, int32_t message, int32_t count, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, count);
  std::vsnprintf(text, sizeof text, format_of(message), arguments);
  va_end(arguments);

  // Loaded once, so a sink cleared meanwhile cannot turn null before the call. The text lives only
  // until the sink returns.
  if (const ZebMessageSink sink = message_sink) {
    sink(message, text);
  } else {
    std::fprintf(stderr, "zeb: %s\n", text);
  }
}

void zeb_core_capture_messages(ZebMessageSink sink) { message_sink = sink; }
