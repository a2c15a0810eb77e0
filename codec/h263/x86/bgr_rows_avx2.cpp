// AVX2 form of the decoder's BGR24 rows, 32 pixels a step (sixteen a 128-bit lane). Each
// colour table entry T[i] equals (d M + C) >> S (d = i - 16 for luma, i - 128 for chroma) for all 256
// entries, so the terms are two 16-bit products summed in 32 bits; the sums, (s asr 2) and the clamp
// by packus are those of the C form.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"
#include "codec/h263/h263_dsp.h"

namespace norvex::h263 {

namespace {

// The term's multiplier as two 16-bit halves (madd of d with itself), its offset and its shift.
struct Term {
  int16_t a, b;
  int32_t c;
  int shift;
};
constexpr Term kY{9536, 9535, 2032, 12};           // 4.656 (i - 16)
constexpr Term kRfromV{13075, 13074, 2041, 12};    // 6.384 (i - 128)
constexpr Term kGfromU{-3204, -3203, 2043, 12};    // -1.564 (i - 128)
constexpr Term kGfromV{-26641, -26640, 8163, 14};  // -3.252 (i - 128)
constexpr Term kBfromU{8266, 8265, 1019, 11};      // 8.072 (i - 128)

// Sixteen 16-bit differences to their sixteen 16-bit terms (in-lane unpacks and packs keep the order).
template <const Term& t>
NORVEX_AVX2 __m256i TermOf(__m256i d) {
  const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(t.a) | uint32_t(uint16_t(t.b)) << 16));
  const __m256i c = _mm256_set1_epi32(t.c);
  const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(d, d), m), c), t.shift);
  const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(d, d), m), c), t.shift);
  return _mm256_packs_epi32(lo, hi);
}

// Luma terms of sixteen 16-bit samples y: the pairs (y, -16) against (a + b, 18944) give
// (y - 16)(a + b) + C in one madd.
NORVEX_AVX2 __m256i LumaTerms(__m256i y) {
  static_assert(16 * (kY.a + kY.b) - kY.c == 16 * 18944);
  const __m256i k = _mm256_set1_epi16(-16);
  const __m256i m = _mm256_set1_epi32((kY.a + kY.b) | (18944 << 16));
  const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y, k), m), kY.shift);
  const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y, k), m), kY.shift);
  return _mm256_packs_epi32(lo, hi);
}

// Byte picks that spread the blue, green and red bytes of 16 pixels over 48 output bytes, in each lane:
// output byte 16 k + j takes byte (16 k + j) / 3 of channel (16 k + j) % 3; -1 leaves a zero.
struct Spread {
  alignas(32) int8_t at[3][3][32];  // [output chunk][channel][byte]
};
constexpr Spread kSpread = [] {
  Spread s{};
  for (int k = 0; k < 3; ++k)
    for (int ch = 0; ch < 3; ++ch)
      for (int j = 0; j < 32; ++j) {
        const int o = 16 * k + j % 16;
        s.at[k][ch][j] = o % 3 == ch ? static_cast<int8_t>(o / 3) : -1;
      }
  return s;
}();

NORVEX_AVX2 __m256i SpreadMask(int k, int ch) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.at[k][ch]));
}

NORVEX_AVX2 __m256i Pick(__m256i b, __m256i g, __m256i r, int k) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(b, SpreadMask(k, 0)), _mm256_shuffle_epi8(g, SpreadMask(k, 1))),
      _mm256_shuffle_epi8(r, SpreadMask(k, 2)));
}

// (l + c) asr 2 of both halves, packed to bytes with the clamp.
NORVEX_AVX2 __m256i Channel(__m256i lLo, __m256i lHi, __m256i lo, __m256i hi) {
  return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(lLo, lo), 2),
                             _mm256_srai_epi16(_mm256_add_epi16(lHi, hi), 2));
}

// One row of 32 pixels, sixteen a lane: chroma terms lo for pixels 0-7 and 16-23, hi for the others.
NORVEX_AVX2 void Row32(const uint8_t* y, __m256i bLo, __m256i bHi, __m256i gLo, __m256i gHi, __m256i rLo, __m256i rHi,
                       uint8_t* out) {
  const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  const __m256i lLo = LumaTerms(_mm256_unpacklo_epi8(luma, _mm256_setzero_si256()));
  const __m256i lHi = LumaTerms(_mm256_unpackhi_epi8(luma, _mm256_setzero_si256()));
  const __m256i b = Channel(lLo, lHi, bLo, bHi), g = Channel(lLo, lHi, gLo, gHi), r = Channel(lLo, lHi, rLo, rHi);
  // Each pick holds one 16-byte chunk of both lanes' 48 bytes.
  const __m256i p0 = Pick(b, g, r, 0), p1 = Pick(b, g, r, 1), p2 = Pick(b, g, r, 2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(p2, p0, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(p1, p2, 0x31));
}

// Pixels x .. x + 31 of both rows.
NORVEX_AVX2 void Step32(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int32_t x,
                        uint8_t* out0, uint8_t* out1) {
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i du =
      _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), half);
  const __m256i dv =
      _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), half);
  const __m256i b = TermOf<kBfromU>(du), r = TermOf<kRfromV>(dv);
  const __m256i g = _mm256_add_epi16(TermOf<kGfromU>(du), TermOf<kGfromV>(dv));
  // Each chroma term twice, for the two pixels of its pair.
  const __m256i bLo = _mm256_unpacklo_epi16(b, b), bHi = _mm256_unpackhi_epi16(b, b);
  const __m256i gLo = _mm256_unpacklo_epi16(g, g), gHi = _mm256_unpackhi_epi16(g, g);
  const __m256i rLo = _mm256_unpacklo_epi16(r, r), rHi = _mm256_unpackhi_epi16(r, r);
  if (out0) Row32(y0 + x, bLo, bHi, gLo, gHi, rLo, rHi, out0 + 3 * x);
  if (out1) Row32(y1 + x, bLo, bHi, gLo, gHi, rLo, rHi, out1 + 3 * x);
}

}  // namespace

NORVEX_AVX2_ATTR void BgrRowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                  int32_t width, uint8_t* out0, uint8_t* out1) {
  if (width < 32) {
    BgrRowsC(y0, y1, u, v, width, out0, out1);
    return;
  }
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) Step32(y0, y1, u, v, x, out0, out1);
  // The last pixels by a step that ends at the row's end (x even), again over some already written.
  if (x < width) Step32(y0, y1, u, v, width - 32, out0, out1);
}

}  // namespace norvex::h263

#endif
