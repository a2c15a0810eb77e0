// The target attributes of the vector tiers. Each tier's forms compile with every feature the tier's
// processor word requires (cpu_features.h), so one string serves every form of the tier.
#pragma once

// AVX2 (the tier's BMI2 is not used by the forms).
#define NORVEX_AVX2_ATTR __attribute__((target("avx2")))
#define NORVEX_AVX2 NORVEX_AVX2_ATTR inline

// AVX-512 F, BW, DQ, VL and VBMI.
#define NORVEX_AVX512_ATTR __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define NORVEX_AVX512 NORVEX_AVX512_ATTR inline
