// AVX-512 (F, BW, DQ, VL, VBMI) forms of YUY2, I420 and planar 4:4:4 rows to BGR24, 64 pixels a step,
// giving the bytes of the table rule without reading the tables. With d = c − 128:
// - blue and red: trunc(CbToBlue[c] / 4096) and trunc(CrToRed[c] / 4096) are trunc(1.772 d) and
//   trunc(1.402 d), formed in 16-bit lanes as |d| + ((|d| · m) >> 16) with the sign of d, m chosen so
//   that every d gives the table's value;
// - green: each table entry is trunc(k · d) in double. The product with k / 4096 is the entry's
//   product over 4096 exactly, its round toward zero at 2^-12 is entry / 4096 exactly, the sum of two
//   such is exact, and its conversion to an integer truncates: trunc((CbToGreen[u] + CrToGreen[v]) / 4096).
// Luma plus offset saturates to 0..255 as SampleClamp does over the sums' range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/color/convert/x86/bgr_store_avx512.h"

namespace norvex {

namespace {

#define NORVEX_AVX512_ATTR __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define NORVEX_AVX512 NORVEX_AVX512_ATTR inline

// m of the blue and red terms: 1.772 − 1 and 1.402 − 1 in 16ths of a unit of 2^-16 (any m in
// 50590..50603 and 26343..26349 gives the tables' values).
constexpr uint16_t kBlueFraction = 50594, kRedFraction = 26345;

// Bytes of YUY2 pair k across two registers: Y at 2p, Cb at 4k + 1, Cr at 4k + 3.
struct PackedIndexes {
  alignas(64) uint8_t luma[64], cb[64], cr[64];
};
constexpr PackedIndexes kPacked = [] {
  PackedIndexes t{};
  for (int i = 0; i < 64; ++i) {
    t.luma[i] = static_cast<uint8_t>(2 * i);
    t.cb[i] = static_cast<uint8_t>(4 * (i % 32) + 1);
    t.cr[i] = static_cast<uint8_t>(4 * (i % 32) + 3);
  }
  return t;
}();

NORVEX_AVX512 __m512i SignedTerm(__m512i d, uint16_t fraction) {
  const __m512i a = _mm512_abs_epi16(d);
  const __m512i t = _mm512_add_epi16(a, _mm512_mulhi_epu16(a, _mm512_set1_epi16(static_cast<int16_t>(fraction))));
  return _mm512_mask_sub_epi16(t, _mm512_movepi16_mask(d), _mm512_setzero_si512(), t);
}

// Green offsets of 8 pairs from their d words. Zero-masked forms throughout: GCC 12's plain ones read
// an undefined register and warn.
NORVEX_AVX512 __m128i Green8(__m128i du, __m128i dv) {
  constexpr int kTowardZero4096ths = (12 << 4) | _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
  constexpr __mmask8 kAll = 0xFF;
  const __m512d tu = _mm512_maskz_roundscale_pd(
      kAll, _mm512_mul_pd(_mm512_maskz_cvtepi32_pd(kAll, _mm256_cvtepi16_epi32(du)), _mm512_set1_pd(kCbToGreen / 4096)),
      kTowardZero4096ths);
  const __m512d tv = _mm512_maskz_roundscale_pd(
      kAll, _mm512_mul_pd(_mm512_maskz_cvtepi32_pd(kAll, _mm256_cvtepi16_epi32(dv)), _mm512_set1_pd(kCrToGreen / 4096)),
      kTowardZero4096ths);
  return _mm256_cvtepi32_epi16(_mm512_maskz_cvttpd_epi32(kAll, _mm512_add_pd(tu, tv)));
}

NORVEX_AVX512 __m512i GreenTerms(__m512i du, __m512i dv) {
  const __m256i lo = _mm256_inserti128_si256(
      _mm256_castsi128_si256(Green8(_mm512_maskz_extracti32x4_epi32(0xF, du, 0), _mm512_maskz_extracti32x4_epi32(0xF, dv, 0))),
      Green8(_mm512_maskz_extracti32x4_epi32(0xF, du, 1), _mm512_maskz_extracti32x4_epi32(0xF, dv, 1)), 1);
  const __m256i hi = _mm256_inserti128_si256(
      _mm256_castsi128_si256(Green8(_mm512_maskz_extracti32x4_epi32(0xF, du, 2), _mm512_maskz_extracti32x4_epi32(0xF, dv, 2))),
      Green8(_mm512_maskz_extracti32x4_epi32(0xF, du, 3), _mm512_maskz_extracti32x4_epi32(0xF, dv, 3)), 1);
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(lo), hi, 1);
}

// One channel: word offsets o of 32 pairs in pair order onto the luma words; unpacking both lane by
// lane keeps pixels 16L..16L+15 in lane L, so the saturating pack leaves the bytes in pixel order.
NORVEX_AVX512 __m512i Channel(__m512i ylo, __m512i yhi, __m512i o) {
  return _mm512_packus_epi16(_mm512_add_epi16(ylo, _mm512_unpacklo_epi16(o, o)),
                             _mm512_add_epi16(yhi, _mm512_unpackhi_epi16(o, o)));
}

// 64 pixels: luma bytes y, the chroma bytes of their 32 pairs.
NORVEX_AVX512 void Convert64(uint8_t* dst, __m512i y, __m256i u, __m256i v) {
  const __m512i bias = _mm512_set1_epi16(128);
  const __m512i du = _mm512_sub_epi16(_mm512_cvtepu8_epi16(u), bias);
  const __m512i dv = _mm512_sub_epi16(_mm512_cvtepu8_epi16(v), bias);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ylo = _mm512_unpacklo_epi8(y, zero), yhi = _mm512_unpackhi_epi8(y, zero);
  bgr_store512::StoreBgr64(dst, Channel(ylo, yhi, SignedTerm(du, kBlueFraction)),
                           Channel(ylo, yhi, GreenTerms(du, dv)), Channel(ylo, yhi, SignedTerm(dv, kRedFraction)));
}

}  // namespace

NORVEX_AVX512_ATTR size_t Yuy2RowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pairs) {
  const __m512i lumaIdx = _mm512_load_si512(kPacked.luma);
  const __m512i cbIdx = _mm512_load_si512(kPacked.cb), crIdx = _mm512_load_si512(kPacked.cr);
  size_t p = 0;
  for (; p + 32 <= pairs; p += 32) {
    const __m512i a = _mm512_loadu_si512(src + 4 * p), b = _mm512_loadu_si512(src + 4 * p + 64);
    Convert64(dst + 6 * p, _mm512_permutex2var_epi8(a, lumaIdx, b),
              _mm512_maskz_extracti64x4_epi64(0xF, _mm512_permutex2var_epi8(a, cbIdx, b), 0),
              _mm512_maskz_extracti64x4_epi64(0xF, _mm512_permutex2var_epi8(a, crIdx, b), 0));
  }
  return p;
}

NORVEX_AVX512_ATTR size_t I420RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                               size_t pairs) {
  size_t p = 0;
  for (; p + 32 <= pairs; p += 32) {
    Convert64(dst + 6 * p, _mm512_loadu_si512(y + 2 * p), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + p)),
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + p)));
  }
  return p;
}

namespace {

// 32 pixels' offsets o0 (pixels 0-31) and o1 (32-63) onto luma words y0, y1; the pack interleaves the
// halves by 8 pixels, the permute puts them back in pixel order.
NORVEX_AVX512 __m512i Channel444(__m512i y0, __m512i y1, __m512i o0, __m512i o1) {
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  return _mm512_maskz_permutexvar_epi64(0xFF, order,
                                        _mm512_packus_epi16(_mm512_add_epi16(y0, o0), _mm512_add_epi16(y1, o1)));
}

NORVEX_AVX512 __m512i Words(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

}  // namespace

NORVEX_AVX512_ATTR size_t Yuv444RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                 size_t width) {
  const __m512i bias = _mm512_set1_epi16(128);
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const __m512i du0 = _mm512_sub_epi16(Words(u + x), bias), du1 = _mm512_sub_epi16(Words(u + x + 32), bias);
    const __m512i dv0 = _mm512_sub_epi16(Words(v + x), bias), dv1 = _mm512_sub_epi16(Words(v + x + 32), bias);
    const __m512i y0 = Words(y + x), y1 = Words(y + x + 32);
    bgr_store512::StoreBgr64(
        dst + 3 * x, Channel444(y0, y1, SignedTerm(du0, kBlueFraction), SignedTerm(du1, kBlueFraction)),
        Channel444(y0, y1, GreenTerms(du0, dv0), GreenTerms(du1, dv1)),
        Channel444(y0, y1, SignedTerm(dv0, kRedFraction), SignedTerm(dv1, kRedFraction)));
  }
  return x;
}

#undef NORVEX_AVX512
#undef NORVEX_AVX512_ATTR

}  // namespace norvex

#endif  // __x86_64__
