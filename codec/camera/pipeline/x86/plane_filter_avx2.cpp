// AVX2 form of the plane filters: 8 samples a step in 32-bit lanes. The truncating divisions by 144
// and 24 are float divisions truncated: every numerator is below 2^16 in size, so a quotient that is
// not whole lies at least 1/144 from the nearest integer, far beyond the float rounding error.
#include "codec/camera/pipeline/x86/plane_filter_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

NORVEX_AVX2 __m256i Load8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// -a + 3b + 8c + 3d - e
NORVEX_AVX2 __m256i Taps(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) {
  const __m256i bd = _mm256_add_epi32(b, d);
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(bd, 1), bd), _mm256_slli_epi32(c, 3));
  return _mm256_sub_epi32(sum, _mm256_add_epi32(a, e));
}

NORVEX_AVX2 __m256i DivideTruncating(__m256i n, float d) {
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(d)));
}

// 0 within +-10; positive detail (x - 10) >> 1 up to 127, negative x + 10 down to -128.
NORVEX_AVX2 __m256i Core(__m256i x) {
  const __m256i ten = _mm256_set1_epi32(10);
  const __m256i pos = _mm256_min_epi32(_mm256_srai_epi32(_mm256_sub_epi32(x, ten), 1), _mm256_set1_epi32(127));
  const __m256i neg = _mm256_max_epi32(_mm256_add_epi32(x, ten), _mm256_set1_epi32(-128));
  const __m256i isPos = _mm256_cmpgt_epi32(x, ten);
  const __m256i isNeg = _mm256_cmpgt_epi32(_mm256_set1_epi32(-10), x);
  return _mm256_or_si256(_mm256_and_si256(isPos, pos), _mm256_and_si256(isNeg, neg));
}

}  // namespace

NORVEX_AVX2_ATTR size_t FilterRowAvx2(uint8_t* dst, const uint8_t* src, size_t width, bool detail) {
  const ptrdiff_t W = ptrdiff_t(width);
  size_t x = 2;
  for (; x + 10 <= width; x += 8) {
    __m256i s[5][5];
    for (int dy = 0; dy < 5; ++dy)
      for (int dx = 0; dx < 5; ++dx) s[dy][dx] = Load8(src + x + (dy - 2) * W + (dx - 2));
    __m256i rows[5], cols[5];
    for (int k = 0; k < 5; ++k) {
      rows[k] = Taps(s[k][0], s[k][1], s[k][2], s[k][3], s[k][4]);
      cols[k] = Taps(s[0][k], s[1][k], s[2][k], s[3][k], s[4][k]);
    }
    __m256i v = DivideTruncating(Taps(rows[0], rows[1], rows[2], rows[3], rows[4]), 144.0f);
    if (detail) {
      const __m256i vertical = _mm256_sub_epi32(_mm256_slli_epi32(rows[2], 1), _mm256_add_epi32(rows[0], rows[4]));
      const __m256i horizontal = _mm256_sub_epi32(_mm256_slli_epi32(cols[2], 1), _mm256_add_epi32(cols[0], cols[4]));
      v = _mm256_add_epi32(
          v, _mm256_add_epi32(Core(DivideTruncating(vertical, 24.0f)), Core(DivideTruncating(horizontal, 24.0f))));
    }
    // Saturating packs clamp to 0..255.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
  }
  return x;
}

NORVEX_AVX2_ATTR size_t FilterRowsAvx2(uint8_t* dst, const uint8_t* src, size_t width, size_t height, bool detail) {
  size_t x = 2;
  for (size_t y = 2; y + 2 < height; ++y) x = FilterRowAvx2(dst + y * width, src + y * width, width, detail);
  return x;
}

}  // namespace norvex

#endif  // __x86_64__
