// BGR24 to I420 for the JPEG encoder, sixteen pixels a step: each table entry is rebuilt exactly as
// whole x i + rounded fraction (kSplitProducts), the sums of a pixel's three terms come from 16-bit
// multiply-adds, and the row sums of each pixel pair are floored by themselves as in the plain form.
#include "codec/jpegenc/rgb_to_i420.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex::jpegenc {

namespace {

// Bytes of 8 pixels (24 bytes at p, read exactly) as 16-bit B, G, R.
NORVEX_AVX2 void Unpack8(const uint8_t* p, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
  const char z = -128;
  b = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(0, z, 3, z, 6, z, 9, z, 12, z, 15, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, 2, z, 5, z)));
  g = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(1, z, 4, z, 7, z, 10, z, 13, z, z, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, 0, z, 3, z, 6, z)));
  r = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(2, z, 5, z, 8, z, 11, z, 14, z, z, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, 1, z, 4, z, 7, z)));
}

NORVEX_AVX2 __m256i Pair16(int32_t a, int32_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(a)) |
                                                (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}
NORVEX_AVX2 __m256i Fraction(__m256i v, int member) {
  return _mm256_mulhrs_epi16(v, _mm256_set1_epi16(static_cast<int16_t>(kSplitProducts[member].fraction)));
}

// The per-pixel sums x R + y G + z B + w F of 16 pixels, as 32-bit values: [0] pixels 0-3 and 8-11,
// [1] pixels 4-7 and 12-15.
NORVEX_AVX2 void Terms(__m256i r, __m256i g, __m256i b, __m256i f, __m256i rg, __m256i bf, __m256i out[2]) {
  out[0] = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r, g), rg),
                            _mm256_madd_epi16(_mm256_unpacklo_epi16(b, f), bf));
  out[1] = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r, g), rg),
                            _mm256_madd_epi16(_mm256_unpackhi_epi16(b, f), bf));
}

// 16 pixels of one row: their Y bytes stored, and the floored row sums of their 8 pairs for Cb and Cr.
NORVEX_AVX2 void Row16(const uint8_t* p, uint8_t* y, __m256i& cbPairs, __m256i& crPairs) {
  __m128i b0, g0, r0, b1, g1, r1;
  Unpack8(p, b0, g0, r0);
  Unpack8(p + 24, b1, g1, r1);
  const __m256i b = _mm256_set_m128i(b1, b0), g = _mm256_set_m128i(g1, g0), r = _mm256_set_m128i(r1, r0);
  const auto& k = kSplitProducts;

  const __m256i fy = _mm256_add_epi16(_mm256_add_epi16(Fraction(r, 0), Fraction(g, 1)), Fraction(b, 2));
  __m256i t[2];
  Terms(r, g, b, fy, Pair16(k[0].whole, k[1].whole), Pair16(k[2].whole, 1), t);
  const __m256i y16 = _mm256_packs_epi32(_mm256_srai_epi32(t[0], 12), _mm256_srai_epi32(t[1], 12));
  const __m256i y8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(y16, y16), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm256_castsi256_si128(y8));

  const __m256i fcb = _mm256_add_epi16(Fraction(r, 3), Fraction(g, 4));
  Terms(r, g, b, fcb, Pair16(-k[3].whole, -k[4].whole), Pair16(k[5].whole, -1), t);
  cbPairs = _mm256_srai_epi32(_mm256_hadd_epi32(t[0], t[1]), 12);
  const __m256i fcr = _mm256_add_epi16(Fraction(g, 7), Fraction(b, 8));
  Terms(r, g, b, fcr, Pair16(k[6].whole, -k[7].whole), Pair16(-k[8].whole, -1), t);
  crPairs = _mm256_srai_epi32(_mm256_hadd_epi32(t[0], t[1]), 12);
}

// ((top + bottom) >> 2) + 128 of 8 cells, clamped, stored as 8 bytes.
NORVEX_AVX2 void StoreChroma(__m256i top, __m256i bottom, uint8_t* out) {
  const __m256i c = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(top, bottom), 2), _mm256_set1_epi32(128));
  const __m256i c16 = _mm256_packs_epi32(c, c);
  const __m256i c8 = _mm256_packus_epi16(c16, c16);
  const __m128i cells = _mm_unpacklo_epi32(_mm256_castsi256_si128(c8), _mm256_extracti128_si256(c8, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), cells);
}

}  // namespace

NORVEX_AVX2_ATTR void BGR24RowPairAvx2(const RowPair& rows) {
  size_t j = 0;
  for (; j + 8 <= rows.cells; j += 8) {
    __m256i cbTop, crTop, cbBottom, crBottom;
    Row16(rows.top + 6 * j, rows.yTop + 2 * j, cbTop, crTop);
    Row16(rows.bottom + 6 * j, rows.yBottom + 2 * j, cbBottom, crBottom);
    StoreChroma(cbTop, cbBottom, rows.cb + j);
    StoreChroma(crTop, crBottom, rows.cr + j);
  }
  if (j < rows.cells) {
    BGR24RowPairC(RowPair{rows.top + 6 * j, rows.bottom + 6 * j, rows.yTop + 2 * j, rows.yBottom + 2 * j, rows.cb + j,
                          rows.cr + j, rows.cells - j});
  }
}

}  // namespace norvex::jpegenc

#endif  // __x86_64__
