// AVX-512 form of the mu-law bytes, 64 samples a step: the segment of |x| + 132 by one 128-byte
// look-up of its high byte, the step by a per-lane shift, the lowest segment's m / 8 by a mask.
#include "codec/g711/mu_law.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// segment(h) = 0 for h = 0, else 1 + log2(h), h < 128.
struct Segments {
  alignas(64) uint8_t at[128];
};
constexpr Segments kSegments = [] {
  Segments s{};
  for (int h = 1; h < 128; ++h) {
    int top = 0;
    while ((h >> (top + 1)) != 0) ++top;
    s.at[h] = static_cast<uint8_t>(1 + top);
  }
  return s;
}();

// Thirty-two samples to their codes, one a byte.
NORVEX_AVX512 __m256i Codes(__m512i x, __m512i segLo, __m512i segHi) {
  const __m512i m = _mm512_min_epu16(_mm512_abs_epi16(x), _mm512_set1_epi16(32635));
  const __m512i v = _mm512_add_epi16(m, _mm512_set1_epi16(132));
  const __m512i segment = _mm512_permutex2var_epi8(segLo, _mm512_srli_epi16(v, 8), segHi);
  __m512i step =
      _mm512_and_si512(_mm512_srlv_epi16(v, _mm512_add_epi16(segment, _mm512_set1_epi16(3))), _mm512_set1_epi16(15));
  step = _mm512_mask_mov_epi16(step, _mm512_cmplt_epu16_mask(m, _mm512_set1_epi16(124)), _mm512_srli_epi16(m, 3));
  // 127 - (16 segment + step) is 127 ^ (16 segment + step), + 128 for x >= 0 (an add: it is below 128).
  const __m512i code = _mm512_xor_si512(_mm512_or_si512(_mm512_slli_epi16(segment, 4), step), _mm512_set1_epi16(127));
  const __mmask32 positive = _mm512_cmpge_epi16_mask(x, _mm512_setzero_si512());
  // The masked narrowing: the plain one warns in GCC 12.
  return _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, _mm512_mask_add_epi16(code, positive, code, _mm512_set1_epi16(128)));
}

}  // namespace

NORVEX_AVX512_ATTR void MuLawAvx512(uint8_t* dst, const int16_t* src, int32_t count) {
  const __m512i segLo = _mm512_load_si512(kSegments.at), segHi = _mm512_load_si512(kSegments.at + 64);
  int32_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m256i a = Codes(_mm512_loadu_si512(src + i), segLo, segHi);
    const __m256i b = Codes(_mm512_loadu_si512(src + i + 32), segLo, segHi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
  }
  if (i < count) MuLawAvx2(dst + i, src + i, count - i);
}

}  // namespace norvex

#endif
