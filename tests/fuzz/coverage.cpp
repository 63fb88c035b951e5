// gcc's coverage hook, which it calls at the start of every basic block of the module, fed to
// libFuzzer as a table of counters. libFuzzer no longer takes this hook itself, and its own copy is
// stripped from the archive that the drivers link. A block and the one before it choose the
// counter together, so that the counters stand for edges between blocks, not for the blocks.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* begin, uint8_t* end);

namespace {

constexpr size_t kCounters = size_t{1} << 16;
alignas(64) uint8_t counters[kCounters];
thread_local uintptr_t previous_block;

[[gnu::constructor]] void register_counters() {
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

}  // namespace

// libFuzzer follows integer comparisons only.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" [[gnu::no_sanitize("address", "undefined")]] void __sanitizer_cov_trace_pc() {
  // Fibonacci hashing spreads the addresses of neighbouring blocks over the table.
  const uintptr_t block =
      (reinterpret_cast<uintptr_t>(__builtin_return_address(0)) * 0x9E3779B97F4A7C15u) >> 48;
  ++counters[(block ^ previous_block) & (kCounters - 1)];
  previous_block = block >> 1;
}
