/*
 * Only sets the processor reports are asked for a loop, with both AVX2 and FMA required for the
 * AVX2 table.
 */
#include "sleef_forms.h"

namespace zeb::bench {

std::vector<SleefForm> wider_sleef_forms(SleefKey sse2) {
  struct Set {
    const char* label;
    bool runs_here;
    SleefLoop (*loop_of)(SleefKey);
  };
  const Set sets[] = {
      {"SLEEF SSE4", __builtin_cpu_supports("sse4.1") != 0, sse4_sleef_loop},
      {"SLEEF AVX2", __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"),
       avx2_sleef_loop},
      {"SLEEF AVX-512", __builtin_cpu_supports("avx512f") != 0, avx512_sleef_loop},
  };
  std::vector<SleefForm> forms;
  for (const Set& set : sets) {
    if (!set.runs_here) continue;
    // A null loop means the set has no entry for this function, so the list can come back empty.
    if (const SleefLoop loop = set.loop_of(sse2)) forms.push_back({set.label, loop});
  }
  return forms;
}

}  // namespace zeb::bench
