// The x86 forms of the inverse DCT family (inverse_dct.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
void InverseDct8x8Avx2(const int32_t in[64], int32_t out[64]);
// Two blocks in 16-bit lanes where each fits (InverseDct16Fits), else the 32-bit form for that block.
void InverseDctStore8x8PairAvx2(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64], uint8_t* outB,
                                size_t strideB);
// The pair form for blocks whose coefficients outside the first four rows and columns are zero.
void InverseDctStore8x8PairCornerAvx2(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64],
                                      uint8_t* outB, size_t strideB);
// The 16-bit form alone: the C form's bytes only for blocks that fit.
void InverseDctStore8x8Pair16Avx2(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64],
                                  uint8_t* outB, size_t strideB);
// The rule as the pair form applies it: bit 0 set when a fits, bit 1 when b fits.
uint32_t InverseDct16FitsAvx2(const int32_t a[64], const int32_t b[64]);
#endif

}  // namespace norvex
