// The x86 forms of the block store family (block_store.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
void Store8x8Sse2(const int32_t samples[64], uint8_t* destination, size_t rowStep);
void StoreInGroupSse2(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase);
void FillInGroupSse2(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t phase);
// Step 3 vectorised; every other step through the SSE2 form.
void StoreInGroupAvx512(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase);
#endif

}  // namespace norvex
