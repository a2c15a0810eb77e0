// The x86 forms of the block store family (block_store.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
void Store8x8Sse2(const int32_t samples[64], uint8_t* destination, size_t rowStep);
void StoreInGroupSse2(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase);
void FillInGroupSse2(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t phase);
void StoreAlternateSse2(const uint8_t a[64], const uint8_t b[64], uint8_t* destination, size_t rowStep);
void StoreYuy2Sse2(const uint8_t y0[64], const uint8_t y1[64], const uint8_t cb[64], const uint8_t cr[64],
                   uint8_t* destination, size_t rowStep);
void StorePacked3Avx2(const uint8_t a[64], const uint8_t b[64], const uint8_t c[64], uint8_t* destination,
                      size_t rowStep);
// Step 3 vectorised; every other step through the SSE2 form.
void StoreInGroupAvx512(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase);
#endif

}  // namespace norvex
