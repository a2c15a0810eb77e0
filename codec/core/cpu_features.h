// The processor-feature word from which every kernel family fills its table of forms, once at
// start-up. Each tier implies the ones below it; the environment variable NORVEX_CPU_MASK (a number,
// decimal or 0x hex) lowers the word, so that any tier down to the plain C forms can be forced.
#pragma once

#include <cstdint>

namespace norvex {

enum CpuFeature : uint32_t {
  kCpuSse2 = 1u << 0,
  kCpuAvx2 = 1u << 1,    // with BMI2
  kCpuAvx512 = 1u << 2,  // F, BW, DQ, VL and VBMI
};

// What this processor offers (0 off x86-64).
uint32_t DetectCpuFeatures();

// The word the tables are filled from: the detected features lowered by NORVEX_CPU_MASK, each tier kept
// only with every tier below it. Read once, on the first call.
uint32_t CpuFeatures();

// The library's start-up calls it before it fills the tables.
void InitCpuFeatures();

// A word keeping only whole tiers from the bottom: kCpuAvx2 without kCpuSse2 is no tier.
uint32_t CpuTierWord(uint32_t features);

}  // namespace norvex
