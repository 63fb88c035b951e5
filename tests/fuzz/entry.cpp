// The entry that libFuzzer calls, for the family named by ZEB_FUZZ_FAMILY.
#include "fuzz/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zeb::fuzz::ZEB_FUZZ_FAMILY(data, size);
}
