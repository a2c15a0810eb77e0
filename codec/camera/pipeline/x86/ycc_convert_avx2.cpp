// AVX2 forms of YUY2 and I420 rows to BGR24: each chroma offset is the table entry recomputed the way
// the table is built, trunc(coefficient × (c − 128)) in double (the same IEEE product, so the same
// integer), then divided by 4096 toward zero; luma plus offset saturates to 0..255 as SampleClamp does
// over the sums' range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/bgr_store_avx2.h"

namespace norvex {

namespace {

#define NORVEX_AVX2 __attribute__((target("avx2"))) inline

// x / 4096 rounding toward zero.
NORVEX_AVX2 __m256i Quotient4096(__m256i x) {
  return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_and_si256(_mm256_srai_epi32(x, 31), _mm256_set1_epi32(4095))),
                           12);
}

// Table entries trunc(scaled × (c − 128)) of 8 chroma bytes c given as int32 lanes.
NORVEX_AVX2 __m256i TableEntries(__m256i c, double scaled) {
  const __m256i d = _mm256_sub_epi32(c, _mm256_set1_epi32(128));
  const __m256d k = _mm256_set1_pd(scaled);
  const __m128i lo = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(d)), k));
  const __m128i hi = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)), k));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// 8 offsets (int32) to 16 words, each repeated for the two pixels of its pair.
NORVEX_AVX2 void PerPixel(__m256i o, __m128i& lo, __m128i& hi) {
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(o), _mm256_extracti128_si256(o, 1));
  lo = _mm_unpacklo_epi16(words, words);
  hi = _mm_unpackhi_epi16(words, words);
}

// 16 pixels: luma words ylo (pixels 0-7) and yhi (8-15), chroma indexes of 8 pairs.
NORVEX_AVX2 void Convert16(uint8_t* dst, __m128i ylo, __m128i yhi, __m256i u, __m256i v) {
  const __m256i ob = Quotient4096(TableEntries(u, kCbToBlue));
  const __m256i og = Quotient4096(_mm256_add_epi32(TableEntries(u, kCbToGreen), TableEntries(v, kCrToGreen)));
  const __m256i orr = Quotient4096(TableEntries(v, kCrToRed));
  __m128i ch[3];
  const __m256i offsets[3] = {ob, og, orr};
  for (int c = 0; c < 3; ++c) {
    __m128i lo, hi;
    PerPixel(offsets[c], lo, hi);
    ch[c] = _mm_packus_epi16(_mm_add_epi16(ylo, lo), _mm_add_epi16(yhi, hi));
  }
  bgr_store::StoreBgr16(dst, ch);
}

}  // namespace

__attribute__((target("avx2"))) size_t Yuy2RowToBGR24Avx2(uint8_t* dst, const uint8_t* src, size_t pairs) {
  size_t p = 0;
  for (; p + 8 <= pairs; p += 8) {
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * p));  // Y0 U Y1 V x 8
    const __m256i luma = _mm256_and_si256(q, _mm256_set1_epi16(0x00FF));
    const __m256i u = _mm256_and_si256(_mm256_srli_epi32(q, 8), _mm256_set1_epi32(0xFF));
    const __m256i v = _mm256_srli_epi32(q, 24);
    Convert16(dst + 6 * p, _mm256_castsi256_si128(luma), _mm256_extracti128_si256(luma, 1), u, v);
  }
  return p;
}

__attribute__((target("avx2"))) size_t I420RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u,
                                                          const uint8_t* v, size_t pairs) {
  size_t p = 0;
  for (; p + 8 <= pairs; p += 8) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * p));
    const __m256i us = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + p)));
    const __m256i vs = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + p)));
    Convert16(dst + 6 * p, _mm_cvtepu8_epi16(luma), _mm_cvtepu8_epi16(_mm_srli_si128(luma, 8)), us, vs);
  }
  return p;
}

#undef NORVEX_AVX2

}  // namespace norvex

#endif  // __x86_64__
