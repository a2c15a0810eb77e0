// AVX-512 (F, BW) form of the chroma smoothing's cross means, 64 samples a step in 16-bit lanes (the rest
// in steps of 32): the five samples summed, then divided by 5 as a high multiply by 52429 and a shift by 2.
#include "codec/camera/pipeline/x86/chroma_smooth_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

constexpr uint32_t kFifth = 52429;  // ceil(2^18 / 5)

// The multiply gives x / 5 for every sum of five samples.
constexpr bool FifthIsExact() {
  for (uint32_t x = 0; x <= 5 * 255; ++x)
    if ((x * kFifth) >> 18 != x / 5) return false;
  return true;
}
static_assert(FifthIsExact(), "the high multiply must divide every sum of five samples by 5");

NORVEX_AVX512_ATTR inline __m512i Words(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The means of 32 samples from x on.
NORVEX_AVX512_ATTR inline __m256i Means32(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t x) {
  const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(Words(above + x), Words(below + x)),
                                                        _mm512_add_epi16(Words(row + x - 1), Words(row + x + 1))),
                                       Words(row + x));
  const __m512i means = _mm512_srli_epi16(_mm512_mulhi_epu16(sum, _mm512_set1_epi16(int16_t(kFifth))), 2);
  return _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, means);  // the masked form: the plain one warns in GCC 12
}

}  // namespace

NORVEX_AVX512_ATTR size_t CrossMeansAvx512(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                           size_t n) {
  if (n < 32) return 0;
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), Means32(above, row, below, x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x + 32), Means32(above, row, below, x + 32));
  }
  // The rest as steps of 32, the last over samples already written (d is not an input).
  for (; x < n; x += 32) {
    x = x + 32 <= n ? x : n - 32;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), Means32(above, row, below, x));
  }
  return n;
}

}  // namespace norvex

#endif  // __x86_64__
