// The variants behind InverseDct8x8 (declared in jpeg_tables.h), for tests and benchmarks.
#pragma once

#include <cstdint>

#include "codec/core/cpu_features.h"

namespace norvex {

// Plain scalar form, the reference that every faster form matches byte for byte.
void InverseDct8x8Plain(const int32_t in[64], int32_t out[64]);

#if defined(__x86_64__)
// AVX2 form, for processors that have AVX2 (CpuHasAvx2).
void InverseDct8x8Avx2(const int32_t in[64], int32_t out[64]);
#endif

}  // namespace norvex
