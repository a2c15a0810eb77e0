// SSE2 forms of the byte-shuffling row kernels (no arithmetic): planar rows to YUY2 and packed rows
// split into planes. SSE2 is part of every x86-64 processor.
#include "codec/color/convert/x86/yuv_rows_simd.h"

#if defined(__x86_64__)

#include <emmintrin.h>

namespace norvex {

namespace {
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
}  // namespace

// Each step reads 32 luma bytes and 16 bytes each of Cb and Cr, and writes 64 bytes. It returns
// the pixels done, a multiple of 32, and leaves any tail to the caller.
size_t PlanarRowToYuy2Sse2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m128i c = Load(cb + x / 2), v = Load(cr + x / 2);
    // cLo holds the Cb Cr pairs of pixels 0-15 and cHi those of pixels 16-31. Interleaving them
    // byte by byte with the luma gives Y0 Cb Y1 Cr per pixel pair.
    const __m128i cLo = _mm_unpacklo_epi8(c, v), cHi = _mm_unpackhi_epi8(c, v);  // Cb Cr pairs
    const __m128i y0 = Load(y + x), y1 = Load(y + x + 16);
    uint8_t* out = dst + 2 * x;
    Store(out, _mm_unpacklo_epi8(y0, cLo));
    Store(out + 16, _mm_unpackhi_epi8(y0, cLo));
    Store(out + 32, _mm_unpacklo_epi8(y1, cHi));
    Store(out + 48, _mm_unpackhi_epi8(y1, cHi));
  }
  return x;
}

// Each pixel pair keeps only its even pixel's Cb and Cr; the odd pixel's chroma is dropped. Runs
// 16 pixels a step.
size_t Yuv444RowToYuy2Sse2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    // Words of the even pixels' (Cb, Cr), then bytes Y0 Cb Y1 Cr.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(Load(cb + x), low), _mm_slli_epi16(Load(cr + x), 8));
    const __m128i luma = Load(y + x);
    Store(dst + 2 * x, _mm_unpacklo_epi8(luma, pairs));
    Store(dst + 2 * x + 16, _mm_unpackhi_epi8(luma, pairs));
  }
  return x;
}

// Averages each 2x2 block of rows a and b into one byte, 32 source pixels to 16 outputs a step.
// The largest sum, 4 × 255 = 1020, shifts down to 255, so the pack never saturates.
size_t Mean2x2RowSse2(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  // Sums of horizontal pairs of both rows, as words.
  auto cellSums = [low](const uint8_t* p, const uint8_t* q) {
    const __m128i u = Load(p), v = Load(q);
    return _mm_add_epi16(_mm_add_epi16(_mm_and_si128(u, low), _mm_srli_epi16(u, 8)),
                         _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8)));
  };
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    // The divide truncates: a block of 10, 11, 12, 13 sums to 46, and 46 >> 2 gives 11.
    const __m128i s0 = _mm_srli_epi16(cellSums(a + x, b + x), 2);
    const __m128i s1 = _mm_srli_epi16(cellSums(a + x + 16, b + x + 16), 2);
    Store(dst + x / 2, _mm_packus_epi16(s0, s1));
  }
  return x;
}

// Swaps the bytes inside each 16-bit word: bytes 0x12 0x34 become 0x34 0x12.
size_t SwapBytePairsSse2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t x = 0;
  for (; x + 16 <= bytes; x += 16) {
    const __m128i v = Load(src + x);
    Store(dst + x, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
  }
  return x;
}

void SplitPackedRowSse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, size_t width, bool uyvy) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  // No tail handling: each pass reads 64 source bytes and writes 32 luma, 16 Cb and 16 Cr bytes,
  // so the width must be a multiple of 32.
  for (size_t x = 0; x < width; x += 32) {
    __m128i luma[2], chroma[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i a = Load(src + 2 * x + 32 * h), b = Load(src + 2 * x + 32 * h + 16);
      const __m128i evenA = _mm_and_si128(a, low), evenB = _mm_and_si128(b, low);
      // Every word holds a value of at most 255, so the packs below only gather bytes and never
      // clamp.
      const __m128i oddA = _mm_srli_epi16(a, 8), oddB = _mm_srli_epi16(b, 8);
      luma[h] = uyvy ? _mm_packus_epi16(oddA, oddB) : _mm_packus_epi16(evenA, evenB);
      chroma[h] = uyvy ? _mm_packus_epi16(evenA, evenB) : _mm_packus_epi16(oddA, oddB);  // Cb Cr Cb Cr ...
    }
    Store(y + x, luma[0]);
    Store(y + x + 16, luma[1]);
    // chroma alternates Cb, Cr. The low byte of each word is Cb and the high byte is Cr, so one
    // more mask or shift separates them.
    Store(cb + x / 2, _mm_packus_epi16(_mm_and_si128(chroma[0], low), _mm_and_si128(chroma[1], low)));
    Store(cr + x / 2, _mm_packus_epi16(_mm_srli_epi16(chroma[0], 8), _mm_srli_epi16(chroma[1], 8)));
  }
}

}  // namespace norvex

#endif  // __x86_64__
