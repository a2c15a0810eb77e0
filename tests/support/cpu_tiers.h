// The vector tiers for the per-family kernel tests: each family's test is parameterised over them,
// compares the table a tier fills with the C table byte for byte, and skips by name every tier that
// this run lacks (the processor, or NORVEX_CPU_MASK, does not offer it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "codec/core/cpu_features.h"

namespace norvex::test {

struct CpuTier {
  const char* name;
  uint32_t word;  // the feature word that selects this tier's forms
};

inline constexpr CpuTier kVectorTiers[] = {
    {"SSE2", kCpuSse2},
    {"AVX2", kCpuSse2 | kCpuAvx2},
    {"AVX512", kCpuSse2 | kCpuAvx2 | kCpuAvx512},
};

inline std::string CpuTierName(const ::testing::TestParamInfo<CpuTier>& info) { return info.param.name; }
inline void PrintTo(const CpuTier& tier, std::ostream* os) { *os << tier.name; }

}  // namespace norvex::test

// In a test parameterised over kVectorTiers: skip, naming the tier, unless this run has it.
#define NORVEX_REQUIRE_TIER(tier)                                                                     \
  do {                                                                                                \
    if ((::norvex::CpuFeatures() & (tier).word) != (tier).word)                                       \
      GTEST_SKIP() << (tier).name << " not run: this processor or NORVEX_CPU_MASK does not offer it"; \
  } while (0)

#define NORVEX_INSTANTIATE_TIERS(suite) \
  INSTANTIATE_TEST_SUITE_P(Tiers, suite, ::testing::ValuesIn(::norvex::test::kVectorTiers), ::norvex::test::CpuTierName)
