// AVX2 forms of YUY2, I420 and planar 4:4:4 rows to BGR24, giving the bytes of the table rule in
// 16-bit lanes without reading the tables. With d = c − 128:
// - blue and red: trunc(CbToBlue[c] / 4096) and trunc(CrToRed[c] / 4096) are trunc(1.772 d) and
//   trunc(1.402 d), formed as |d| + ((|d| · m) >> 16) with the sign of d, m as in the AVX-512 forms;
// - green: each entry trunc(k · d) equals w·d + ((d·f) >> 16) + (d > 0), w the integer nearest k and f
//   the rest in 2^-16 to the nearest (k < 0 and k·d never whole for d ≠ 0); the static_asserts below
//   check it for every d. The two entries are summed in 32-bit lanes (pmaddwd) and divided by 4096
//   toward zero.
// Luma plus offset saturates to 0..255 as SampleClamp does over the sums' range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/bgr_store_avx2.h"
#include "codec/camera/pipeline/x86/ycc_green.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// m of the blue and red terms (any m in 50590..50603 and 26343..26349 gives the tables' values).
constexpr uint16_t kBlueFraction = 50594, kRedFraction = 26345;

using ycc_green::kGreenU;
using ycc_green::kGreenV;

// trunc(CbToBlue[c] / 4096) or trunc(CrToRed[c] / 4096) of 16 words d = c − 128.
NORVEX_AVX2 __m256i SignedTerm(__m256i d, uint16_t fraction) {
  const __m256i a = _mm256_abs_epi16(d);
  const __m256i t = _mm256_add_epi16(a, _mm256_mulhi_epu16(a, _mm256_set1_epi16(static_cast<int16_t>(fraction))));
  return _mm256_sign_epi16(t, d);
}

// x / 4096 rounding toward zero.
NORVEX_AVX2 __m256i Quotient4096(__m256i x) {
  return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_and_si256(_mm256_srai_epi32(x, 31), _mm256_set1_epi32(4095))),
                           12);
}

// trunc((CbToGreen[u] + CrToGreen[v]) / 4096) of 16 words du, dv, in their order.
NORVEX_AVX2 __m256i GreenTerms(__m256i du, __m256i dv) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i high = _mm256_add_epi16(_mm256_mulhi_epi16(du, _mm256_set1_epi16(kGreenU.fraction)),
                                        _mm256_mulhi_epi16(dv, _mm256_set1_epi16(kGreenV.fraction)));
  const __m256i above = _mm256_sub_epi16(_mm256_sub_epi16(zero, _mm256_cmpgt_epi16(du, zero)),
                                         _mm256_cmpgt_epi16(dv, zero));  // (du > 0) + (dv > 0)
  const __m256i rest = _mm256_add_epi16(high, above);
  const __m256i whole = _mm256_set1_epi32(ycc_green::kWholePair);
  const __m256i restWeight = _mm256_set1_epi32(1);  // (rest, 0) words: rest · 1 + 0
  const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(du, dv), whole),
                                      _mm256_madd_epi16(_mm256_unpacklo_epi16(rest, zero), restWeight));
  const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(du, dv), whole),
                                      _mm256_madd_epi16(_mm256_unpackhi_epi16(rest, zero), restWeight));
  return _mm256_packs_epi32(Quotient4096(lo), Quotient4096(hi));
}

struct Offsets {
  __m256i b, g, r;
};

// The three offsets of 16 chroma samples (bytes u, v as words, in any order).
NORVEX_AVX2 Offsets ChromaOffsets(__m256i u, __m256i v) {
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i du = _mm256_sub_epi16(u, bias), dv = _mm256_sub_epi16(v, bias);
  return {SignedTerm(du, kBlueFraction), GreenTerms(du, dv), SignedTerm(dv, kRedFraction)};
}

// 32 pixels of pairs: the offsets o of their 16 pairs onto luma words ylo (the pixels of the pairs
// in o's 16-bit unpacklo order) and yhi (unpackhi), saturated: bytes of ylo's lane 0, yhi's lane 0,
// ylo's lane 1, yhi's lane 1.
NORVEX_AVX2 __m256i PairChannel(__m256i ylo, __m256i yhi, __m256i o) {
  return _mm256_packus_epi16(_mm256_add_epi16(ylo, _mm256_unpacklo_epi16(o, o)),
                             _mm256_add_epi16(yhi, _mm256_unpackhi_epi16(o, o)));
}

// 32 pixels, channels in pixel order.
NORVEX_AVX2 void Store32(uint8_t* dst, __m256i b, __m256i g, __m256i r) {
  const __m128i lo[3] = {_mm256_castsi256_si128(b), _mm256_castsi256_si128(g), _mm256_castsi256_si128(r)};
  const __m128i hi[3] = {_mm256_extracti128_si256(b, 1), _mm256_extracti128_si256(g, 1),
                         _mm256_extracti128_si256(r, 1)};
  bgr_store::StoreBgr16(dst, lo);
  bgr_store::StoreBgr16(dst + 48, hi);
}

}  // namespace

NORVEX_AVX2_ATTR size_t Yuy2RowToBGR24Avx2(uint8_t* dst, const uint8_t* src, size_t pairs) {
  const __m256i low = _mm256_set1_epi16(0x00FF), byte = _mm256_set1_epi32(0xFF);
  size_t p = 0;
  for (; p + 16 <= pairs; p += 16) {
    const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * p));       // pairs 0-7
    const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * p + 32));  // pairs 8-15
    // Chroma words of pairs 0-3 8-11 | 4-7 12-15: their unpacklo pixels are 0-7 | 8-15 (q0's luma),
    // their unpackhi pixels 16-23 | 24-31 (q1's).
    const __m256i u = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(q0, 8), byte),
                                         _mm256_and_si256(_mm256_srli_epi32(q1, 8), byte));
    const __m256i v = _mm256_packs_epi32(_mm256_srli_epi32(q0, 24), _mm256_srli_epi32(q1, 24));
    const __m256i y0 = _mm256_and_si256(q0, low), y1 = _mm256_and_si256(q1, low);
    const Offsets o = ChromaOffsets(u, v);
    // Bytes of pixels 0-7 16-23 | 8-15 24-31, put in order.
    const auto channel = [&](__m256i offset)
                             NORVEX_AVX2_ATTR { return _mm256_permute4x64_epi64(PairChannel(y0, y1, offset), 0xD8); };
    Store32(dst + 6 * p, channel(o.b), channel(o.g), channel(o.r));
  }
  return p;
}

NORVEX_AVX2_ATTR size_t I420RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                           size_t pairs) {
  const __m256i zero = _mm256_setzero_si256();
  size_t p = 0;
  for (; p + 16 <= pairs; p += 16) {
    // Chroma words of pairs 0-7 | 8-15: their unpacklo pixels are 0-7 | 16-23, unpackhi 8-15 | 24-31.
    const __m256i us = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + p)));
    const __m256i vs = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + p)));
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * p));
    const __m256i ylo = _mm256_unpacklo_epi8(luma, zero), yhi = _mm256_unpackhi_epi8(luma, zero);
    const Offsets o = ChromaOffsets(us, vs);
    Store32(dst + 6 * p, PairChannel(ylo, yhi, o.b), PairChannel(ylo, yhi, o.g), PairChannel(ylo, yhi, o.r));
  }
  return p;
}

NORVEX_AVX2_ATTR size_t Ycc444RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                             size_t width) {
  const __m256i zero = _mm256_setzero_si256();
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    // Bytes unpacked lane by lane: words of pixels 0-7 16-23 (lo) and 8-15 24-31 (hi), packed back
    // into order by the saturating pack.
    const auto load = [&](const uint8_t* p)
                          NORVEX_AVX2_ATTR { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x)); };
    const __m256i luma = load(y), us = load(u), vs = load(v);
    const __m256i ylo = _mm256_unpacklo_epi8(luma, zero), yhi = _mm256_unpackhi_epi8(luma, zero);
    const Offsets lo = ChromaOffsets(_mm256_unpacklo_epi8(us, zero), _mm256_unpacklo_epi8(vs, zero));
    const Offsets hi = ChromaOffsets(_mm256_unpackhi_epi8(us, zero), _mm256_unpackhi_epi8(vs, zero));
    const auto channel = [&](__m256i a, __m256i b) NORVEX_AVX2_ATTR {
      return _mm256_packus_epi16(_mm256_add_epi16(ylo, a), _mm256_add_epi16(yhi, b));
    };
    Store32(dst + 3 * x, channel(lo.b, hi.b), channel(lo.g, hi.g), channel(lo.r, hi.r));
  }
  return x;
}

}  // namespace norvex

#endif  // __x86_64__
