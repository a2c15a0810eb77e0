// AVX2 form of the decoder's BGR24 rows, sixteen pixels a step in 128-bit lanes. Each colour table
// entry T[i] equals (d M + C) >> S (d = i - 16 for luma, i - 128 for chroma) for all 256 entries, so
// the terms are two 16-bit products summed in 32 bits; the sums, (s asr 2) and the clamp by packus
// are those of the C form.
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

// Eight 16-bit differences to their eight 16-bit terms.
template <const Term& t>
NORVEX_AVX2 __m128i TermOf(__m128i d) {
  const __m128i m = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(t.a) | uint32_t(uint16_t(t.b)) << 16));
  const __m128i c = _mm_set1_epi32(t.c);
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, d), m), c), t.shift);
  const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, d), m), c), t.shift);
  return _mm_packs_epi32(lo, hi);
}

// Byte picks that spread the blue, green and red bytes of 16 pixels over 48 output bytes: output byte
// 16 k + j takes byte (16 k + j) / 3 of channel (16 k + j) % 3; -1 leaves a zero.
struct Spread {
  alignas(16) int8_t at[3][3][16];  // [output chunk][channel][byte]
};
constexpr Spread kSpread = [] {
  Spread s{};
  for (int k = 0; k < 3; ++k)
    for (int ch = 0; ch < 3; ++ch)
      for (int j = 0; j < 16; ++j) {
        const int o = 16 * k + j;
        s.at[k][ch][j] = o % 3 == ch ? static_cast<int8_t>(o / 3) : -1;
      }
  return s;
}();

NORVEX_AVX2 __m128i Pick(__m128i b, __m128i g, __m128i r, int k) {
  auto mask = [k](int ch) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.at[k][ch])); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mask(0)), _mm_shuffle_epi8(g, mask(1))),
                      _mm_shuffle_epi8(r, mask(2)));
}

// One row of 16 pixels: the luma terms plus the chroma terms of each pixel pair.
NORVEX_AVX2 void Row16(const uint8_t* y, __m128i bLo, __m128i bHi, __m128i gLo, __m128i gHi, __m128i rLo, __m128i rHi,
                       uint8_t* out) {
  const __m128i zero = _mm_setzero_si128(), sixteen = _mm_set1_epi16(16);
  const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i lLo = TermOf<kY>(_mm_sub_epi16(_mm_unpacklo_epi8(luma, zero), sixteen));
  const __m128i lHi = TermOf<kY>(_mm_sub_epi16(_mm_unpackhi_epi8(luma, zero), sixteen));
  auto channel = [&](__m128i lo, __m128i hi) {
    return _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(lLo, lo), 2), _mm_srai_epi16(_mm_add_epi16(lHi, hi), 2));
  };
  const __m128i b = channel(bLo, bHi), g = channel(gLo, gHi), r = channel(rLo, rHi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Pick(b, g, r, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), Pick(b, g, r, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), Pick(b, g, r, 2));
}

}  // namespace

NORVEX_AVX2_ATTR void BgrRowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                  int32_t width, uint8_t* out0, uint8_t* out1) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i du =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero), half);
    const __m128i dv =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero), half);
    const __m128i b = TermOf<kBfromU>(du), r = TermOf<kRfromV>(dv);
    const __m128i g = _mm_add_epi16(TermOf<kGfromU>(du), TermOf<kGfromV>(dv));
    // Each chroma term twice, for the two pixels of its pair.
    const __m128i bLo = _mm_unpacklo_epi16(b, b), bHi = _mm_unpackhi_epi16(b, b);
    const __m128i gLo = _mm_unpacklo_epi16(g, g), gHi = _mm_unpackhi_epi16(g, g);
    const __m128i rLo = _mm_unpacklo_epi16(r, r), rHi = _mm_unpackhi_epi16(r, r);
    if (out0) Row16(y0 + x, bLo, bHi, gLo, gHi, rLo, rHi, out0 + 3 * x);
    if (out1) Row16(y1 + x, bLo, bHi, gLo, gHi, rLo, rHi, out1 + 3 * x);
  }
  if (x < width)
    BgrRowsC(y0 + x, y1 + x, u + x / 2, v + x / 2, width - x, out0 ? out0 + 3 * x : nullptr,
             out1 ? out1 + 3 * x : nullptr);
}

}  // namespace norvex::h263

#endif
