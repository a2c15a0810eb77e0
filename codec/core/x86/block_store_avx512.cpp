// AVX-512 (F, BW, VL, VBMI) block stores: step 3 (packed three-byte pixels) as byte-masked stores of
// two rows at a time, the clamp a saturating narrowing of the samples; the other steps as in SSE2.
#include "codec/core/x86/block_store_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// Byte 3c of row 0 takes sample byte c, byte 10 + 3c sample byte 8 + c (row 1 in bytes 10..31).
struct StepThree {
  alignas(32) uint8_t spread[32];
};
constexpr StepThree kStepThree = [] {
  StepThree t{};
  for (int c = 0; c < 8; ++c) {
    t.spread[3 * c] = static_cast<uint8_t>(c);
    t.spread[10 + 3 * c] = static_cast<uint8_t>(8 + c);
  }
  return t;
}();

NORVEX_AVX512_ATTR void StoreStepThree(const int32_t samples[64], uint8_t* destination, size_t rowStep) {
  constexpr __mmask16 kAll = 0xFFFF;
  constexpr __mmask32 kRow = 0x00249249;  // bytes 0, 3, ..., 21
  const __m256i spread = _mm256_load_si256(reinterpret_cast<const __m256i*>(kStepThree.spread));
  for (int r = 0; r < 8; r += 2, samples += 16, destination += 2 * rowStep) {
    const __m512i v = _mm512_loadu_si512(samples);
    const __m128i bytes = _mm512_maskz_cvtusepi32_epi8(kAll, _mm512_maskz_max_epi32(kAll, v, _mm512_setzero_si512()));
    const __m256i rows = _mm256_maskz_permutexvar_epi8(~__mmask32{0}, spread, _mm256_zextsi128_si256(bytes));
    _mm256_mask_storeu_epi8(destination, kRow, rows);
    _mm256_mask_storeu_epi8(destination + rowStep - 10, kRow << 10, rows);
  }
}

}  // namespace

void StoreInGroupAvx512(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase) {
  if (step == 3) return StoreStepThree(samples, destination, rowStep);
  StoreInGroupSse2(samples, destination, step, rowStep, phase);
}

}  // namespace norvex

#endif  // __x86_64__
