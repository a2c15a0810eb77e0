// BGR24 to I420 for the JPEG encoder, sixteen pixels a step: each table entry is rebuilt exactly as
// whole x i + rounded fraction (kSplitProducts), the sums of a pixel's three terms (and the chroma sums
// of a pixel pair) come from 16-bit multiply-adds, and the row sums of each pixel pair are floored by
// themselves as in the plain form.
#include "codec/jpegenc/rgb_to_i420.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex::jpegenc {

namespace {

// Shuffle masks that take 16-bit B, G, R of 16 pixels (48 bytes) from two overlapping 32-byte loads,
// bytes 0-31 (first) and 16-47 (second): lane 0 gets pixels 0-7, lane 1 pixels 8-15.
struct UnpackMasks {
  alignas(32) int8_t first[3][32];
  alignas(32) int8_t second[3][32];
};
constexpr UnpackMasks MakeUnpackMasks() {
  UnpackMasks m{};
  for (int c = 0; c < 3; ++c)
    for (int lane = 0; lane < 2; ++lane)
      for (int k = 0; k < 8; ++k) {
        // Byte of the sample in the 48; lane 0 sees bytes 0-15 and 16-31, lane 1 bytes 16-31 and 32-47.
        const int at = 3 * (8 * lane + k) + c, slot = 16 * lane + 2 * k, firstEnd = 16 + 16 * lane;
        m.first[c][slot] = at < firstEnd ? static_cast<int8_t>(at - 16 * lane) : int8_t{-128};
        m.second[c][slot] = at < firstEnd ? int8_t{-128} : static_cast<int8_t>(at - 16 - 16 * lane);
        m.first[c][slot + 1] = m.second[c][slot + 1] = -128;
      }
  return m;
}
constexpr UnpackMasks kUnpackMasks = MakeUnpackMasks();

NORVEX_AVX2 __m256i Channel(__m256i first, __m256i second, int c) {
  return _mm256_or_si256(
      _mm256_shuffle_epi8(first, _mm256_load_si256(reinterpret_cast<const __m256i*>(kUnpackMasks.first[c]))),
      _mm256_shuffle_epi8(second, _mm256_load_si256(reinterpret_cast<const __m256i*>(kUnpackMasks.second[c]))));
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

// The row sums of the 8 pixel pairs of x R + y G + z B - F, from pairwise multiply-adds.
NORVEX_AVX2 __m256i PairSums(__m256i r, __m256i g, __m256i b, __m256i f, int32_t x, int32_t y, int32_t z) {
  const __m256i rg = _mm256_add_epi32(_mm256_madd_epi16(r, _mm256_set1_epi16(static_cast<int16_t>(x))),
                                      _mm256_madd_epi16(g, _mm256_set1_epi16(static_cast<int16_t>(y))));
  const __m256i bf = _mm256_add_epi32(_mm256_madd_epi16(b, _mm256_set1_epi16(static_cast<int16_t>(z))),
                                      _mm256_madd_epi16(f, _mm256_set1_epi16(-1)));
  return _mm256_add_epi32(rg, bf);
}

// 16 pixels of one row: their Y bytes stored, and the floored row sums of their 8 pairs for Cb and Cr.
NORVEX_AVX2 void Row16(const uint8_t* p, uint8_t* y, __m256i& cbPairs, __m256i& crPairs) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
  const __m256i b = Channel(first, second, 0), g = Channel(first, second, 1), r = Channel(first, second, 2);
  const auto& k = kSplitProducts;

  const __m256i fy = _mm256_add_epi16(_mm256_add_epi16(Fraction(r, 0), Fraction(g, 1)), Fraction(b, 2));
  __m256i t[2];
  Terms(r, g, b, fy, Pair16(k[0].whole, k[1].whole), Pair16(k[2].whole, 1), t);
  const __m256i y16 = _mm256_packs_epi32(_mm256_srai_epi32(t[0], 12), _mm256_srai_epi32(t[1], 12));
  const __m256i y8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(y16, y16), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm256_castsi256_si128(y8));

  const __m256i fcb = _mm256_add_epi16(Fraction(r, 3), Fraction(g, 4));
  cbPairs = _mm256_srai_epi32(PairSums(r, g, b, fcb, -k[3].whole, -k[4].whole, k[5].whole), 12);
  const __m256i fcr = _mm256_add_epi16(Fraction(g, 7), Fraction(b, 8));
  crPairs = _mm256_srai_epi32(PairSums(r, g, b, fcr, k[6].whole, -k[7].whole, -k[8].whole), 12);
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
