// AVX-512 (BW and VBMI) forms of the YUV-to-BGR24 row kernels, 64 pixels a step: the same 16-bit term
// arithmetic and saturating byte steps as the AVX2 forms (see yuv_rows_avx2.cpp), with byte permutes
// across the whole register for the packed-row split and the B, G, R interleave. The 4:2:0, 4:2:2 and
// packed rows spread each sample's steps and each pixel's luma straight into the B, G, R order and add
// them there (three permutes an output vector, no separate pixel-pair spread).
#include "codec/color/convert/x86/yuv_rows_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/color/convert/x86/bgr_store_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

struct Indexes {
  alignas(64) uint8_t even[64];       // byte 2p of two registers: low bytes of 64 words
  alignas(64) uint8_t quad[4][64];    // byte 4s + k in the low byte of word s (packed chroma)
  alignas(64) uint8_t yuy2[2][64];    // output vector k: Y (0..63), Cb (64..95) or Cr (96..127) of YUY2
  alignas(64) uint8_t swapPairs[64];  // the two bytes of every pair exchanged
  // Output vector k of 64 pixels' 192 BGR bytes, byte j = channel (64k + j) % 3 of pixel (64k + j) / 3:
  alignas(64) uint8_t luma[3][64];        // the pixel's byte in a luma row
  alignas(64) uint8_t packedLuma[3][64];  // its Y byte in two registers of YUY2 (UYVY: one more)
  alignas(64) uint8_t up[3][64];          // the pixel's rising step (see SpreadSteps)
  alignas(64) uint8_t down[3][64];        // and its falling step
};

constexpr Indexes kIndexes = [] {
  Indexes t{};
  for (int p = 0; p < 64; ++p) {
    t.even[p] = static_cast<uint8_t>(2 * p);
    for (int k = 0; k < 4; ++k) t.quad[k][p] = static_cast<uint8_t>(p % 2 == 0 ? 4 * (p / 2) + k : 0);
  }
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 64; ++i) {
      const int p = 32 * k + i / 2;
      t.yuy2[k][i] = static_cast<uint8_t>(i % 2 == 0 ? p : 64 + 32 * (p % 2) + p / 2);
    }
  for (int i = 0; i < 64; ++i) t.swapPairs[i] = static_cast<uint8_t>(i ^ 1);
  // The packs leave sample s's B step at 16 (s / 8) + s % 8 and its G step 8 further; the red
  // register (64 on) holds its R rise there and its R fall 8 further.
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 64; ++j) {
      const int g = 64 * k + j, p = g / 3, ch = g % 3, s = p / 2, at = 16 * (s / 8) + s % 8;
      t.luma[k][j] = static_cast<uint8_t>(p);
      t.packedLuma[k][j] = static_cast<uint8_t>(2 * p);
      t.up[k][j] = static_cast<uint8_t>(ch == 0 ? at : ch == 1 ? at + 8 : 64 + at);
      t.down[k][j] = static_cast<uint8_t>(ch == 0 ? at : ch == 1 ? at + 8 : 64 + at + 8);
    }
  return t;
}();

NORVEX_AVX512 __m512i Index(const uint8_t* p) { return _mm512_load_si512(p); }

// Byte permute of one register; the zero-masked form, because GCC 12's plain form reads an
// undefined register and warns.
NORVEX_AVX512 __m512i Permute(__m512i idx, __m512i a) { return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, idx, a); }

NORVEX_AVX512 __m512i MulHrs(__m512i x, int16_t m) { return _mm512_mulhrs_epi16(x, _mm512_set1_epi16(m)); }

struct Terms {
  __m512i b, g, r;
};

// Terms of 32 chroma samples given as words Cb, Cr (0..255), in sample order.
NORVEX_AVX512 Terms ChromaTerms(__m512i cbWords, __m512i crWords) {
  const __m512i bias = _mm512_set1_epi16(128);
  const __m512i u = _mm512_sub_epi16(cbWords, bias), v = _mm512_sub_epi16(crWords, bias);
  Terms t;
  t.b = _mm512_srai_epi16(MulHrs(_mm512_slli_epi16(u, 3), 29032), 2);
  t.r = _mm512_srai_epi16(MulHrs(_mm512_slli_epi16(v, 3), 22970), 2);
  const __m512i gb = MulHrs(_mm512_add_epi16(u, u), -22556);
  const __m512i gr = _mm512_sub_epi16(MulHrs(v, 4701), _mm512_add_epi16(v, _mm512_add_epi16(v, v)));
  t.g = _mm512_srai_epi16(_mm512_add_epi16(gb, gr), 2);
  return t;
}

NORVEX_AVX512 Terms PlanarTerms(const uint8_t* cb, const uint8_t* cr) {
  return ChromaTerms(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb))),
                     _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr))));
}

struct Steps {
  __m512i up, down;
};

// One sample per pixel: terms of pixels 0-31 in a, 32-63 in b.
NORVEX_AVX512 Steps PixelSteps(__m512i a, __m512i b) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i idx = Index(kIndexes.even);
  return {_mm512_permutex2var_epi8(_mm512_max_epi16(a, zero), idx, _mm512_max_epi16(b, zero)),
          _mm512_permutex2var_epi8(_mm512_max_epi16(_mm512_sub_epi16(zero, a), zero), idx,
                                   _mm512_max_epi16(_mm512_sub_epi16(zero, b), zero))};
}

NORVEX_AVX512 __m512i Apply(__m512i y, const Steps& s) { return _mm512_subs_epu8(_mm512_adds_epu8(y, s.up), s.down); }

using bgr_store512::StoreBgr64;

NORVEX_AVX512 void StoreRow(uint8_t* dst, __m512i y, const Steps s[3]) {
  StoreBgr64(dst, Apply(y, s[0]), Apply(y, s[1]), Apply(y, s[2]));
}

// The rising and falling steps of 32 samples' terms, spread to the three output vectors of their
// 64 pixels: packs of the B and G rises, of their falls and of the R rises and falls, then one
// permute a vector for the rises and one for the falls.
struct OutputSteps {
  __m512i up[3], down[3];
};

NORVEX_AVX512 OutputSteps SpreadSteps(const Terms& t) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i rises = _mm512_packus_epi16(t.b, t.g);
  const __m512i falls = _mm512_packus_epi16(_mm512_sub_epi16(zero, t.b), _mm512_sub_epi16(zero, t.g));
  const __m512i red = _mm512_packus_epi16(t.r, _mm512_sub_epi16(zero, t.r));
  OutputSteps o;
  for (int k = 0; k < 3; ++k) {
    o.up[k] = _mm512_permutex2var_epi8(rises, Index(kIndexes.up[k]), red);
    o.down[k] = _mm512_permutex2var_epi8(falls, Index(kIndexes.down[k]), red);
  }
  return o;
}

// Output vector k from its luma bytes, already in place.
NORVEX_AVX512 void StoreSpread(uint8_t* dst, const __m512i luma[3], const OutputSteps& s) {
  for (int k = 0; k < 3; ++k)
    _mm512_storeu_si512(dst + 64 * k, _mm512_subs_epu8(_mm512_adds_epu8(luma[k], s.up[k]), s.down[k]));
}

NORVEX_AVX512 void StoreLumaRow(uint8_t* dst, __m512i y, const OutputSteps& s) {
  const __m512i luma[3] = {Permute(Index(kIndexes.luma[0]), y), Permute(Index(kIndexes.luma[1]), y),
                           Permute(Index(kIndexes.luma[2]), y)};
  StoreSpread(dst, luma, s);
}

NORVEX_AVX512 __m512i Load(const uint8_t* p) { return _mm512_loadu_si512(p); }

}  // namespace

NORVEX_AVX512_ATTR size_t YuvRowsToBGR24Avx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1,
                                               const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const OutputSteps s = SpreadSteps(PlanarTerms(cb + x / 2, cr + x / 2));
    StoreLumaRow(dst0 + 3 * x, Load(y0 + x), s);
    if (dst1 != nullptr) StoreLumaRow(dst1 + 3 * x, Load(y1 + x), s);
  }
  return x;
}

NORVEX_AVX512_ATTR size_t Yuv444RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                 size_t width) {
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const Terms a = PlanarTerms(cb + x, cr + x), b = PlanarTerms(cb + x + 32, cr + x + 32);
    const Steps s[3] = {PixelSteps(a.b, b.b), PixelSteps(a.g, b.g), PixelSteps(a.r, b.r)};
    StoreRow(dst + 3 * x, Load(y + x), s);
  }
  return x;
}

NORVEX_AVX512_ATTR size_t GreyRowToBGR24Avx512(uint8_t* dst, const uint8_t* y, size_t width) {
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const __m512i v = Load(y + x);
    StoreBgr64(dst + 3 * x, v, v, v);
  }
  return x;
}

NORVEX_AVX512_ATTR size_t PackedRowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t width, bool uyvy) {
  // Byte k of each four-byte group: YUY2 holds Y0 Cb Y1 Cr, UYVY Cb Y0 Cr Y1.
  const __m512i lumaOffset = _mm512_set1_epi8(uyvy ? 1 : 0);
  const __m512i lumaIdx[3] = {_mm512_add_epi8(Index(kIndexes.packedLuma[0]), lumaOffset),
                              _mm512_add_epi8(Index(kIndexes.packedLuma[1]), lumaOffset),
                              _mm512_add_epi8(Index(kIndexes.packedLuma[2]), lumaOffset)};
  const __m512i cbIdx = Index(kIndexes.quad[uyvy ? 0 : 1]), crIdx = Index(kIndexes.quad[uyvy ? 2 : 3]);
  constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const __m512i a = Load(src + 2 * x), b = Load(src + 2 * x + 64);
    // 32 pairs span both registers' first halves: a holds pairs 0-15, b pairs 16-31.
    const __m512i cbWords = _mm512_maskz_permutex2var_epi8(kLowBytes, a, cbIdx, b);
    const __m512i crWords = _mm512_maskz_permutex2var_epi8(kLowBytes, a, crIdx, b);
    const __m512i luma[3] = {_mm512_permutex2var_epi8(a, lumaIdx[0], b), _mm512_permutex2var_epi8(a, lumaIdx[1], b),
                             _mm512_permutex2var_epi8(a, lumaIdx[2], b)};
    StoreSpread(dst + 3 * x, luma, SpreadSteps(ChromaTerms(cbWords, crWords)));
  }
  return x;
}

NORVEX_AVX512_ATTR size_t PlanarRowToYuy2Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                size_t width) {
  const __m512i idx0 = Index(kIndexes.yuy2[0]), idx1 = Index(kIndexes.yuy2[1]);
  size_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const __m512i luma = Load(y + x);
    // Cb samples in the low half, Cr in the high one (masked forms: GCC 12's plain ones warn).
    const __m512i chroma =
        _mm512_maskz_inserti64x4(0xFF, _mm512_maskz_loadu_epi8(0xFFFFFFFFull, cb + x / 2),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + x / 2)), 1);
    _mm512_storeu_si512(dst + 2 * x, _mm512_permutex2var_epi8(luma, idx0, chroma));
    _mm512_storeu_si512(dst + 2 * x + 64, _mm512_permutex2var_epi8(luma, idx1, chroma));
  }
  return x;
}

NORVEX_AVX512_ATTR size_t SwapBytePairsAvx512(uint8_t* dst, const uint8_t* src, size_t bytes) {
  const __m512i idx = Index(kIndexes.swapPairs);
  size_t x = 0;
  for (; x + 128 <= bytes; x += 128) {
    _mm512_storeu_si512(dst + x, _mm512_shuffle_epi8(Load(src + x), idx));
    _mm512_storeu_si512(dst + x + 64, _mm512_shuffle_epi8(Load(src + x + 64), idx));
  }
  return x;
}

}  // namespace norvex

#endif  // __x86_64__
