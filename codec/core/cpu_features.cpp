/*
 * Probes the processor's features, lowers them by an optional environment mask, and cuts the
 * result down to whole tiers. This is computed once per process.
 */
#include "codec/core/cpu_features.h"

#include <cstdlib>
#include <initializer_list>

namespace norvex {

uint32_t DetectCpuFeatures() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // Every x86-64 processor has SSE2, so it is set without a probe.
  uint32_t f = kCpuSse2;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) f |= kCpuAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")) {
    f |= kCpuAvx512;
  }
  return f;
#else
  return 0;
#endif
}

uint32_t CpuTierWord(uint32_t f) {
  uint32_t word = 0;
  // Stops at the first missing tier. Example: features 0b101 (SSE2 and AVX-512 only) give 0b001.
  for (const uint32_t tier : {kCpuSse2, kCpuAvx2, kCpuAvx512}) {
    if ((f & tier) == 0) break;
    word |= tier;
  }
  return word;
}

namespace {
uint32_t ReadFeatures() {
  uint32_t f = DetectCpuFeatures();
  if (const char* mask = std::getenv("NORVEX_CPU_MASK"); mask != nullptr && *mask != '\0') {
    char* end = nullptr;
    const unsigned long m = std::strtoul(mask, &end, 0);
    // Base 0 accepts decimal, 0x hex or leading-0 octal. Text with trailing characters is ignored,
    // which leaves the detected features unchanged.
    if (end != nullptr && *end == '\0') f &= static_cast<uint32_t>(m);
  }
  return CpuTierWord(f);
}
}  // namespace

// Read once, on the first call (start-up's, or a static initialiser's that comes before it).
uint32_t CpuFeatures() {
  static const uint32_t word = ReadFeatures();
  return word;
}

void InitCpuFeatures() { (void)CpuFeatures(); }

}  // namespace norvex
