// The x86 forms of the inverse DCT family (inverse_dct.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
void InverseDct8x8Avx2(const int32_t in[64], int32_t out[64]);
#endif

}  // namespace norvex
