// AVX2 forms of the YUV-to-BGR24 row kernels, 32 pixels a step, giving the bytes of the table formula.
//
// ClipQuarter[4Y + T] equals clamp(Y + (T >> 2), 0, 255): each channel is the luma plus a per-chroma
// term t, added with byte saturation as (Y +sat max(t, 0)) -sat max(-t, 0). With c = Cb or Cr - 128 and
// mulhrs(x, m) = (((x·m) >> 14) + 1) >> 1 (the rounding high multiply), the terms are formed in 16-bit
// lanes by multiplies that equal the tables for every c in -128..127 (the tests compare every chroma
// pair with the tables):
//   BFromCb >> 2 = mulhrs(c << 3, 29032) >> 2,   RFromCr >> 2 = mulhrs(c << 3, 22970) >> 2,
//   GFromCb = mulhrs(c << 1, -22556),            GFromCr = mulhrs(c, 4701) - 3c,
// and the green term is (GFromCb + GFromCr) >> 2.
#include "codec/color/convert/x86/yuv_rows_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

NORVEX_AVX2 __m256i MulHrs(__m256i x, int16_t m) { return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(m)); }

// Channel terms of 16 chroma samples (words, samples 0-7 in the low lane, 8-15 in the high one).
struct Terms {
  __m256i b, g, r;
};

NORVEX_AVX2 Terms ChromaTerms(const uint8_t* cb, const uint8_t* cr) {
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i u = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), bias);
  const __m256i v = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), bias);
  Terms t;
  t.b = _mm256_srai_epi16(MulHrs(_mm256_slli_epi16(u, 3), 29032), 2);
  t.r = _mm256_srai_epi16(MulHrs(_mm256_slli_epi16(v, 3), 22970), 2);
  const __m256i gb = MulHrs(_mm256_add_epi16(u, u), -22556);
  const __m256i gr = _mm256_sub_epi16(MulHrs(v, 4701), _mm256_add_epi16(v, _mm256_add_epi16(v, v)));
  t.g = _mm256_srai_epi16(_mm256_add_epi16(gb, gr), 2);
  return t;
}

// A term as saturating byte steps per pixel, pixels 0-15 in the low lane and 16-31 in the high one.
struct Steps {
  __m256i up, down;
};

// Each sample's step serves its pixel pair.
NORVEX_AVX2 Steps PairSteps(__m256i t) {
  const __m256i bytes = _mm256_packus_epi16(t, _mm256_sub_epi16(_mm256_setzero_si256(), t));
  return {_mm256_unpacklo_epi8(bytes, bytes), _mm256_unpackhi_epi8(bytes, bytes)};
}

// One sample per pixel: the terms of samples 0-15 in a, 16-31 in b.
NORVEX_AVX2 Steps PixelSteps(__m256i a, __m256i b) {
  // Bring samples 0-7 and 16-23 into one register, 8-15 and 24-31 into the other, so that the packs
  // leave pixels 0-15 in the low lane and 16-31 in the high one.
  const __m256i lo = _mm256_permute2x128_si256(a, b, 0x20), hi = _mm256_permute2x128_si256(a, b, 0x31);
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_packus_epi16(lo, hi), _mm256_packus_epi16(_mm256_sub_epi16(zero, lo), _mm256_sub_epi16(zero, hi))};
}

NORVEX_AVX2 __m256i Apply(__m256i y, const Steps& s) { return _mm256_subs_epu8(_mm256_adds_epu8(y, s.up), s.down); }

// Each channel's 16 bytes of a lane, permuted so that one blend per output vector picks them:
// output byte j of the 48 is channel j % 3 of pixel j / 3, and lands in vector j / 16 at j % 16.
struct Interleave {
  alignas(32) int8_t spread[3][32];   // per channel
  alignas(32) int8_t pick[2][3][32];  // [G or R][output vector]: -1 where that channel's byte goes
};

constexpr Interleave kInterleave = [] {
  Interleave t{};
  for (int j = 0; j < 48; ++j) {
    const int ch = j % 3, vec = j / 16, at = j % 16;
    t.spread[ch][at] = t.spread[ch][16 + at] = static_cast<int8_t>(j / 3);
    if (ch > 0) t.pick[ch - 1][vec][at] = t.pick[ch - 1][vec][16 + at] = -1;
  }
  return t;
}();

NORVEX_AVX2 __m256i Load32(const int8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

// Stores 32 pixels of B, G, R bytes (pixels 0-15 in the low lanes, 16-31 in the high ones) as 96 bytes.
NORVEX_AVX2 void StoreBgr(uint8_t* dst, __m256i b, __m256i g, __m256i r) {
  const __m256i sb = _mm256_shuffle_epi8(b, Load32(kInterleave.spread[0]));
  const __m256i sg = _mm256_shuffle_epi8(g, Load32(kInterleave.spread[1]));
  const __m256i sr = _mm256_shuffle_epi8(r, Load32(kInterleave.spread[2]));
  __m256i o[3];
  for (int k = 0; k < 3; ++k) {
    o[k] = _mm256_blendv_epi8(_mm256_blendv_epi8(sb, sg, Load32(kInterleave.pick[0][k])), sr,
                              Load32(kInterleave.pick[1][k]));
  }
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(o[0], o[1], 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(o[2], o[0], 0x30));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(o[1], o[2], 0x31));
}

NORVEX_AVX2 void StoreRow(uint8_t* dst, const uint8_t* y, const Steps s[3]) {
  const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  StoreBgr(dst, Apply(yv, s[0]), Apply(yv, s[1]), Apply(yv, s[2]));
}

}  // namespace

NORVEX_AVX2_ATTR size_t YuvRowsToBGR24Avx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,
                                           const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const Terms t = ChromaTerms(cb + x / 2, cr + x / 2);
    const Steps s[3] = {PairSteps(t.b), PairSteps(t.g), PairSteps(t.r)};
    StoreRow(dst0 + 3 * x, y0 + x, s);
    if (dst1 != nullptr) StoreRow(dst1 + 3 * x, y1 + x, s);
  }
  return x;
}

NORVEX_AVX2_ATTR size_t Yuv444RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                             size_t width) {
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const Terms a = ChromaTerms(cb + x, cr + x), b = ChromaTerms(cb + x + 16, cr + x + 16);
    const Steps s[3] = {PixelSteps(a.b, b.b), PixelSteps(a.g, b.g), PixelSteps(a.r, b.r)};
    StoreRow(dst + 3 * x, y + x, s);
  }
  return x;
}

NORVEX_AVX2_ATTR size_t GreyRowToBGR24Avx2(uint8_t* dst, const uint8_t* y, size_t width) {
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
    StoreBgr(dst + 3 * x, v, v, v);
  }
  return x;
}

NORVEX_AVX2_ATTR size_t SwapBytePairsAvx2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t x = 0;
  for (; x + 64 <= bytes; x += 64) {
    for (size_t h = 0; h < 64; h += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x + h));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + h),
                          _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8)));
    }
  }
  return x;
}

NORVEX_AVX2_ATTR size_t Mean2x2RowAvx2(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width) {
  const __m256i ones = _mm256_set1_epi8(1);
  // Word sums of the horizontal pairs of both rows over 32 pixels, divided by 4 (at most 1020 >> 2).
  auto cells = [ones](const uint8_t* p, const uint8_t* q) NORVEX_AVX2_ATTR {
    const __m256i u = _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), ones);
    const __m256i v = _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), ones);
    return _mm256_srli_epi16(_mm256_add_epi16(u, v), 2);
  };
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    // The pack interleaves the two halves by lane; the permute puts the 32 means back in order.
    const __m256i packed = _mm256_packus_epi16(cells(a + x, b + x), cells(a + x + 32, b + x + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x / 2), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return x;
}

NORVEX_AVX2_ATTR size_t PlanarRowToYuy2Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                            size_t width) {
  size_t x = 0;
  for (; x + 32 <= width; x += 32) {
    // Words Cb | Cr << 8 of the 16 pairs in order; unpacking them with the luma lane by lane gives
    // pixels 0-7 and 16-23, then 8-15 and 24-31.
    const __m256i u = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x / 2)));
    const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x / 2)));
    const __m256i pairs = _mm256_or_si256(u, _mm256_slli_epi16(v, 8));
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
    const __m256i lo = _mm256_unpacklo_epi8(luma, pairs), hi = _mm256_unpackhi_epi8(luma, pairs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return x;
}

}  // namespace norvex

#endif  // __x86_64__
