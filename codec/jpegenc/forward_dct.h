// Integer 8x8 forward DCT of the JPEG encoder (9-bit fixed point, T.81 scale: DC = 8 x block mean).
#pragma once

#include <cstdint>

namespace norvex::jpegenc {

// in: 64 level-shifted samples (-128..127), natural order; out: 64 coefficients, natural order.
void ForwardDct8x8(const int32_t in[64], int32_t out[64]);

// Plain form, the reference of every faster one.
void ForwardDct8x8C(const int32_t in[64], int32_t out[64]);

}  // namespace norvex::jpegenc
