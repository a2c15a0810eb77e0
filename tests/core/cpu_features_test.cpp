// The processor-feature word: whole tiers only, lowered by NORVEX_CPU_MASK.
#include "codec/core/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace norvex {
namespace {

// A tier is kept only when every tier below it is present: AVX2 without SSE2 gives 0, AVX-512
// without AVX2 is dropped, and unknown bits such as 0x100 are cleared.
TEST(CpuFeatures, KeepsWholeTiersFromTheBottom) {
  const struct {
    uint32_t features, word;
  } cases[] = {
      {0, 0},
      {kCpuSse2, kCpuSse2},
      {kCpuAvx2, 0},
      {kCpuAvx2 | kCpuAvx512, 0},
      {kCpuSse2 | kCpuAvx512, kCpuSse2},
      {kCpuSse2 | kCpuAvx2, kCpuSse2 | kCpuAvx2},
      {kCpuSse2 | kCpuAvx2 | kCpuAvx512 | 0x100, kCpuSse2 | kCpuAvx2 | kCpuAvx512},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuTierWord(c.features), c.word) << c.features;
}

TEST(CpuFeatures, TheWordIsTheProcessorsLoweredByTheMask) {
  uint32_t mask = ~0u;
  if (const char* m = std::getenv("NORVEX_CPU_MASK"); m != nullptr && *m != '\0') {
    // Base 0 accepts hexadecimal, octal or decimal masks; an unset or empty variable keeps every
    // bit.
    mask = static_cast<uint32_t>(std::strtoul(m, nullptr, 0));
  }
  EXPECT_EQ(CpuFeatures(), CpuTierWord(DetectCpuFeatures() & mask));
}

}  // namespace
}  // namespace norvex
