// AVX-512 (F, BW) form of the plane filters: 32 samples a step in 16-bit lanes. The row and column
// taps lie in -510..3570 and the smoothing sum in -14280..51000, which 16 bits hold once offset by
// 14280; the truncating divisions take the magnitude: |n| / 144 = ((|n| >> 4) x 7282) >> 16 and
// |n| / 24 = ((|n| >> 3) x 21846) >> 16 for every 16-bit |n|, then the sign goes back on.
#include "codec/camera/pipeline/x86/plane_filter_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace norvex {

namespace {

#define NORVEX_AVX512 __attribute__((target("avx512f,avx512bw"))) inline

NORVEX_AVX512 __m512i Load32(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// -a + 3b + 8c + 3d - e, wrapping in 16 bits.
NORVEX_AVX512 __m512i Taps(__m512i a, __m512i b, __m512i c, __m512i d, __m512i e) {
  const __m512i bd = _mm512_add_epi16(b, d);
  const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_slli_epi16(bd, 1), bd), _mm512_slli_epi16(c, 3));
  return _mm512_sub_epi16(sum, _mm512_add_epi16(a, e));
}

// The smoothing sum (wrapped) divided by 144, truncating toward zero.
NORVEX_AVX512 __m512i Smooth(__m512i sum) {
  const __m512i offset = _mm512_set1_epi16(14280);
  const __m512i u = _mm512_add_epi16(sum, offset);  // 0..65280
  const __mmask32 negative = _mm512_cmplt_epu16_mask(u, offset);
  const __m512i magnitude = _mm512_mask_sub_epi16(_mm512_sub_epi16(u, offset), negative, offset, u);
  const __m512i q = _mm512_mulhi_epu16(_mm512_srli_epi16(magnitude, 4), _mm512_set1_epi16(7282));
  return _mm512_mask_sub_epi16(q, negative, _mm512_setzero_si512(), q);
}

// n (within +-8160) divided by 24, truncating toward zero.
NORVEX_AVX512 __m512i Over24(__m512i n) {
  const __m512i q = _mm512_mulhi_epu16(_mm512_srli_epi16(_mm512_abs_epi16(n), 3), _mm512_set1_epi16(21846));
  return _mm512_mask_sub_epi16(q, _mm512_movepi16_mask(n), _mm512_setzero_si512(), q);
}

// 0 within +-10; positive detail (x - 10) >> 1 up to 127, negative x + 10 down to -128.
NORVEX_AVX512 __m512i Core(__m512i x) {
  const __m512i ten = _mm512_set1_epi16(10);
  const __m512i pos = _mm512_min_epi16(_mm512_srai_epi16(_mm512_sub_epi16(x, ten), 1), _mm512_set1_epi16(127));
  const __m512i neg = _mm512_max_epi16(_mm512_add_epi16(x, ten), _mm512_set1_epi16(-128));
  __m512i r = _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(x, ten), pos);
  return _mm512_mask_mov_epi16(r, _mm512_cmplt_epi16_mask(x, _mm512_set1_epi16(-10)), neg);
}

NORVEX_AVX512 void Step(uint8_t* dst, const uint8_t* src, ptrdiff_t W, bool detail) {
  __m512i s[5][5];
  for (int dy = 0; dy < 5; ++dy)
    for (int dx = 0; dx < 5; ++dx) s[dy][dx] = Load32(src + (dy - 2) * W + (dx - 2));
  __m512i rows[5], cols[5];
  for (int k = 0; k < 5; ++k) {
    rows[k] = Taps(s[k][0], s[k][1], s[k][2], s[k][3], s[k][4]);
    cols[k] = Taps(s[0][k], s[1][k], s[2][k], s[3][k], s[4][k]);
  }
  __m512i v = Smooth(Taps(rows[0], rows[1], rows[2], rows[3], rows[4]));
  if (detail) {
    const __m512i vertical = _mm512_sub_epi16(_mm512_slli_epi16(rows[2], 1), _mm512_add_epi16(rows[0], rows[4]));
    const __m512i horizontal = _mm512_sub_epi16(_mm512_slli_epi16(cols[2], 1), _mm512_add_epi16(cols[0], cols[4]));
    v = _mm512_add_epi16(v, _mm512_add_epi16(Core(Over24(vertical)), Core(Over24(horizontal))));
  }
  // -355..608 clamped to 0..255.
  const __m512i clamped = _mm512_max_epi16(v, _mm512_setzero_si512());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_maskz_cvtusepi16_epi8(~__mmask32{0}, clamped));
}

}  // namespace

// Rows narrower than one step go to the AVX2 form; the last step of a row ends at x = width - 3, over
// samples already written (the same bytes again).
__attribute__((target("avx512f,avx512bw"))) size_t FilterRowAvx512(uint8_t* dst, const uint8_t* src, size_t width,
                                                                   bool detail) {
  if (width < 36) return FilterRowAvx2(dst, src, width, detail);
  const ptrdiff_t W = ptrdiff_t(width);
  size_t x = 2;
  for (; x + 34 <= width; x += 32) Step(dst + x, src + x, W, detail);
  if (x + 2 < width) Step(dst + width - 34, src + width - 34, W, detail);
  return width - 2;
}

#undef NORVEX_AVX512

}  // namespace norvex

#endif  // __x86_64__
