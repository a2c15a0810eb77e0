// AVX2 form of the mu-law bytes, 32 samples a step, computed from the rule in place of the table: the
// segment from the top bit of |x| + 132 by two nibble look-ups, the step as a high multiply by
// 2^(13 - segment) (a shift right by segment + 3), the lowest segment's m / 8 apart.
#include "codec/g711/mu_law.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// Sixteen samples to their codes in the low byte of each word.
NORVEX_AVX2 __m256i Codes(__m256i x) {
  const __m256i m = _mm256_min_epu16(_mm256_abs_epi16(x), _mm256_set1_epi16(32635));
  const __m256i v = _mm256_add_epi16(m, _mm256_set1_epi16(132));
  // segment = 0 when v < 256, else 1 + log2(v >> 8): the larger of the high and low nibble's look-up.
  const __m256i highNibble =
      _mm256_setr_epi8(0, 5, 6, 6, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 6, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i lowNibble =
      _mm256_setr_epi8(0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4);
  const __m256i h = _mm256_srli_epi16(v, 8);
  const __m256i segment = _mm256_max_epu8(_mm256_shuffle_epi8(highNibble, _mm256_srli_epi16(v, 12)),
                                          _mm256_shuffle_epi8(lowNibble, _mm256_and_si256(h, _mm256_set1_epi16(15))));
  // 2^(13 - segment): low bytes at 0..7, high bytes at 8..15, picked by segment | (segment + 8) << 8.
  const __m256i powers = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, -128, 64, 32, 16, 8, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, -128,
                                          64, 32, 16, 8, 4, 2, 1, 0, 0);
  const __m256i pick =
      _mm256_add_epi16(_mm256_or_si256(segment, _mm256_slli_epi16(segment, 8)), _mm256_set1_epi16(0x0800));
  const __m256i shifted = _mm256_mulhi_epu16(v, _mm256_shuffle_epi8(powers, pick));
  const __m256i small = _mm256_cmpgt_epi16(_mm256_set1_epi16(124), m);
  const __m256i step =
      _mm256_blendv_epi8(_mm256_and_si256(shifted, _mm256_set1_epi16(15)), _mm256_srli_epi16(m, 3), small);
  // 127 - (16 segment + step) is 127 ^ (16 segment + step); + 128 for x >= 0 makes it 255 ^ ...
  const __m256i flip = _mm256_andnot_si256(_mm256_srai_epi16(x, 15), _mm256_set1_epi16(128));
  return _mm256_xor_si256(_mm256_or_si256(_mm256_slli_epi16(segment, 4), step),
                          _mm256_or_si256(flip, _mm256_set1_epi16(127)));
}

}  // namespace

NORVEX_AVX2_ATTR void MuLawAvx2(uint8_t* dst, const int16_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i a = Codes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    const __m256i b = Codes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 16)));
    // packus works within 128-bit lanes: put the quarters back in order.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bytes);
  }
  if (i < count) MuLawC(dst + i, src + i, count - i);
}

}  // namespace norvex

#endif
