// AVX-512 (F, BW, DQ, VL, VBMI) forms of YUY2, I420 and planar 4:4:4 rows to BGR24, 64 pixels a step,
// giving the bytes of the table rule without reading the tables. With d = c − 128:
// - blue and red: trunc(CbToBlue[c] / 4096) and trunc(CrToRed[c] / 4096) are trunc(1.772 d) and
//   trunc(1.402 d), formed in 16-bit lanes as |d| + ((|d| · m) >> 16) with the sign of d, m chosen so
//   that every d gives the table's value;
// - green: trunc((CbToGreen[u] + CrToGreen[v]) / 4096), each entry as w·d + ((d·f) >> 16) + (d > 0)
//   (x86/ycc_green.h), the two summed in 32-bit lanes (pmaddwd) and divided by 4096 toward zero.
// Luma plus offset saturates to 0..255 as SampleClamp does over the sums' range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/ycc_green.h"
#include "codec/color/convert/x86/bgr_store_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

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

// x / 4096 rounding toward zero.
NORVEX_AVX512 __m512i Quotient4096(__m512i x) {
  constexpr __mmask16 kAll = 0xFFFF;
  return _mm512_maskz_srai_epi32(
      kAll, _mm512_add_epi32(x, _mm512_and_si512(_mm512_maskz_srai_epi32(kAll, x, 31), _mm512_set1_epi32(4095))), 12);
}

// trunc((CbToGreen[u] + CrToGreen[v]) / 4096) of 32 words du, dv, in their order.
NORVEX_AVX512 __m512i GreenTerms(__m512i du, __m512i dv) {
  using ycc_green::kGreenU;
  using ycc_green::kGreenV;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i high = _mm512_add_epi16(_mm512_mulhi_epi16(du, _mm512_set1_epi16(kGreenU.fraction)),
                                        _mm512_mulhi_epi16(dv, _mm512_set1_epi16(kGreenV.fraction)));
  // (du > 0) + (dv > 0)
  const __m512i above = _mm512_add_epi16(_mm512_maskz_set1_epi16(_mm512_cmpgt_epi16_mask(du, zero), 1),
                                         _mm512_maskz_set1_epi16(_mm512_cmpgt_epi16_mask(dv, zero), 1));
  const __m512i rest = _mm512_add_epi16(high, above);
  const __m512i whole = _mm512_set1_epi32(ycc_green::kWholePair);
  const __m512i lo = _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(du, dv), whole),
                                      _mm512_maskz_srai_epi32(0xFFFF, _mm512_unpacklo_epi16(zero, rest), 16));
  const __m512i hi = _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(du, dv), whole),
                                      _mm512_maskz_srai_epi32(0xFFFF, _mm512_unpackhi_epi16(zero, rest), 16));
  return _mm512_packs_epi32(Quotient4096(lo), Quotient4096(hi));
}

// One channel: word offsets o of 32 pairs in pair order onto the luma words; unpacking both lane by
// lane keeps pixels 16L..16L+15 in lane L, so the saturating pack leaves the bytes in pixel order.
NORVEX_AVX512 __m512i Channel(__m512i ylo, __m512i yhi, __m512i o) {
  return _mm512_packus_epi16(_mm512_add_epi16(ylo, _mm512_unpacklo_epi16(o, o)),
                             _mm512_add_epi16(yhi, _mm512_unpackhi_epi16(o, o)));
}

// The blue, green and red offsets of 32 pairs from their chroma bytes.
struct PairOffsets {
  __m512i blue, green, red;
};
NORVEX_AVX512 PairOffsets Offsets(__m256i u, __m256i v) {
  const __m512i bias = _mm512_set1_epi16(128);
  const __m512i du = _mm512_sub_epi16(_mm512_cvtepu8_epi16(u), bias);
  const __m512i dv = _mm512_sub_epi16(_mm512_cvtepu8_epi16(v), bias);
  return {SignedTerm(du, kBlueFraction), GreenTerms(du, dv), SignedTerm(dv, kRedFraction)};
}

// 64 pixels: luma bytes y and the offsets of their 32 pairs.
NORVEX_AVX512 void Convert64(uint8_t* dst, __m512i y, const PairOffsets& o) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ylo = _mm512_unpacklo_epi8(y, zero), yhi = _mm512_unpackhi_epi8(y, zero);
  bgr_store512::StoreBgr64(dst, Channel(ylo, yhi, o.blue), Channel(ylo, yhi, o.green), Channel(ylo, yhi, o.red));
}

}  // namespace

NORVEX_AVX512_ATTR size_t Yuy2RowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pairs) {
  const __m512i lumaIdx = _mm512_load_si512(kPacked.luma);
  const __m512i cbIdx = _mm512_load_si512(kPacked.cb), crIdx = _mm512_load_si512(kPacked.cr);
  size_t p = 0;
  for (; p + 32 <= pairs; p += 32) {
    const __m512i a = _mm512_loadu_si512(src + 4 * p), b = _mm512_loadu_si512(src + 4 * p + 64);
    Convert64(dst + 6 * p, _mm512_permutex2var_epi8(a, lumaIdx, b),
              Offsets(_mm512_maskz_extracti64x4_epi64(0xF, _mm512_permutex2var_epi8(a, cbIdx, b), 0),
                      _mm512_maskz_extracti64x4_epi64(0xF, _mm512_permutex2var_epi8(a, crIdx, b), 0)));
  }
  return p + Yuy2RowToBGR24Avx2(dst + 6 * p, src + 4 * p, pairs - p);
}

NORVEX_AVX512_ATTR size_t I420RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                               size_t pairs) {
  size_t p = 0;
  for (; p + 32 <= pairs; p += 32) {
    Convert64(dst + 6 * p, _mm512_loadu_si512(y + 2 * p),
              Offsets(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + p)),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + p))));
  }
  return p + I420RowToBGR24Avx2(dst + 6 * p, y + 2 * p, u + p, v + p, pairs - p);
}

// The two luma rows of one chroma row, the offsets made once for both.
NORVEX_AVX512_ATTR size_t I420RowsToBGR24Avx512(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1,
                                                const uint8_t* u, const uint8_t* v, size_t pairs) {
  size_t p = 0;
  for (; p + 32 <= pairs; p += 32) {
    const PairOffsets o = Offsets(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + p)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + p)));
    Convert64(d0 + 6 * p, _mm512_loadu_si512(y0 + 2 * p), o);
    Convert64(d1 + 6 * p, _mm512_loadu_si512(y1 + 2 * p), o);
  }
  return p;
}

NORVEX_AVX512_ATTR size_t Ycc444RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                 size_t width) {
  const __m512i zero = _mm512_setzero_si512(), bias = _mm512_set1_epi16(128);
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    // Bytes unpacked lane by lane (words of pixels 0-7 16-23 ... and 8-15 24-31 ...), packed back
    // into order by the saturating pack.
    const __m512i luma = _mm512_loadu_si512(y + x), us = _mm512_loadu_si512(u + x), vs = _mm512_loadu_si512(v + x);
    const __m512i ylo = _mm512_unpacklo_epi8(luma, zero), yhi = _mm512_unpackhi_epi8(luma, zero);
    const __m512i dulo = _mm512_sub_epi16(_mm512_unpacklo_epi8(us, zero), bias);
    const __m512i duhi = _mm512_sub_epi16(_mm512_unpackhi_epi8(us, zero), bias);
    const __m512i dvlo = _mm512_sub_epi16(_mm512_unpacklo_epi8(vs, zero), bias);
    const __m512i dvhi = _mm512_sub_epi16(_mm512_unpackhi_epi8(vs, zero), bias);
    const auto channel = [&](__m512i a, __m512i b) NORVEX_AVX512_ATTR {
      return _mm512_packus_epi16(_mm512_add_epi16(ylo, a), _mm512_add_epi16(yhi, b));
    };
    bgr_store512::StoreBgr64(dst + 3 * x, channel(SignedTerm(dulo, kBlueFraction), SignedTerm(duhi, kBlueFraction)),
                             channel(GreenTerms(dulo, dvlo), GreenTerms(duhi, dvhi)),
                             channel(SignedTerm(dvlo, kRedFraction), SignedTerm(dvhi, kRedFraction)));
  }
  return x + Ycc444RowToBGR24Avx2(dst + 3 * x, y + x, u + x, v + x, width - x);
}

}  // namespace norvex

#endif  // __x86_64__
