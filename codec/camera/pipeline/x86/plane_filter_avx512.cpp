// AVX-512 (F, BW) form of the plane filters: 32 samples a step in 16-bit lanes. The row and column
// taps lie in -510..3570 and the smoothing sum in -14280..51000, which 16 bits hold once offset by
// 14280; the truncating divisions take the magnitude: |n| / 144 = ((|n| >> 4) x 7282) >> 16 and
// |n| / 24 = ((|n| >> 3) x 21846) >> 16 for every 16-bit |n|, then the sign goes back on.
// Planes at least 68 wide go down strips of 64 columns split by parity (even columns' words in one
// vector, odd in another): each source row's taps are made once, from three loads, and kept for the
// five output rows that use them. The luma detail across is the column taps' 2c - l - r, which is
// the taps down of each row's 2c - l - r: all sums of whole numbers, so the order does not matter.
#include "codec/camera/pipeline/x86/plane_filter_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

NORVEX_AVX512 __m512i Load32(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// -a + 3b + 8c + 3d - e, wrapping in 16 bits.
NORVEX_AVX512 __m512i Taps(__m512i a, __m512i b, __m512i c, __m512i d, __m512i e) {
  const __m512i bd = _mm512_add_epi16(b, d);
  const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_slli_epi16(bd, 1), bd), _mm512_slli_epi16(c, 3));
  return _mm512_sub_epi16(sum, _mm512_add_epi16(a, e));
}

// The smoothing sum (wrapped, -14280..51000) divided by 144, truncating toward zero: negative sums
// take 143 more, so that the floor of (sum + 14400) / 144, less 100, truncates.
NORVEX_AVX512 __m512i Smooth(__m512i sum) {
  const __m512i bias = _mm512_set1_epi16(14400);
  const __m512i u = _mm512_add_epi16(sum, bias);  // 120..65400
  const __m512i t = _mm512_mask_add_epi16(u, _mm512_cmplt_epu16_mask(u, bias), u, _mm512_set1_epi16(143));
  const __m512i q = _mm512_mulhi_epu16(_mm512_srli_epi16(t, 4), _mm512_set1_epi16(7282));
  return _mm512_sub_epi16(q, _mm512_set1_epi16(100));
}

// The cored detail of n (within +-8160) / 24, the division truncating toward zero: with q = |n| / 24,
// 0 while q <= 10, else (q - 10) >> 1 = (q >> 1) - 5 up to 127 for positive n and 10 - q down to -128
// for negative ones.
NORVEX_AVX512 __m512i CoredOver24(__m512i n) {
  const __m512i q = _mm512_mulhi_epu16(_mm512_srli_epi16(_mm512_abs_epi16(n), 3), _mm512_set1_epi16(21846));
  const __m512i pos =
      _mm512_min_epu16(_mm512_subs_epu16(_mm512_srli_epi16(q, 1), _mm512_set1_epi16(5)), _mm512_set1_epi16(127));
  const __m512i neg = _mm512_min_epu16(_mm512_subs_epu16(q, _mm512_set1_epi16(10)), _mm512_set1_epi16(128));
  return _mm512_mask_sub_epi16(pos, _mm512_movepi16_mask(n), _mm512_setzero_si512(), neg);
}

NORVEX_AVX512 void Step(uint8_t* dst, const uint8_t* src, ptrdiff_t W, bool detail) {
  __m512i s[5][5];
  for (int dy = 0; dy < 5; ++dy)
    for (int dx = 0; dx < 5; ++dx) s[dy][dx] = Load32(src + (dy - 2) * W + (dx - 2));
  __m512i rows[5], cols[5];
  for (int k = 0; k < 5; ++k) {
    rows[k] = Taps(s[k][0], s[k][1], s[k][2], s[k][3], s[k][4]);
    cols[k] = Taps(s[0][k], s[1][k], s[2][k], s[3][k], s[4][k]);
  }
  __m512i v = Smooth(Taps(rows[0], rows[1], rows[2], rows[3], rows[4]));
  if (detail) {
    const __m512i vertical = _mm512_sub_epi16(_mm512_slli_epi16(rows[2], 1), _mm512_add_epi16(rows[0], rows[4]));
    const __m512i horizontal = _mm512_sub_epi16(_mm512_slli_epi16(cols[2], 1), _mm512_add_epi16(cols[0], cols[4]));
    v = _mm512_add_epi16(v, _mm512_add_epi16(CoredOver24(vertical), CoredOver24(horizontal)));
  }
  // -355..608 clamped to 0..255.
  const __m512i clamped = _mm512_max_epi16(v, _mm512_setzero_si512());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_maskz_cvtusepi16_epi8(~__mmask32{0}, clamped));
}

// Pair weights (a for byte 2i, b for byte 2i + 1) for maddubs.
NORVEX_AVX512 __m512i Weights(int8_t a, int8_t b) {
  return _mm512_set1_epi16(static_cast<int16_t>(uint16_t(uint8_t(a)) | uint16_t(uint16_t(uint8_t(b)) << 8)));
}

// One source row's terms at columns x0 + 2i + parity: its taps across (-510..3570) and, for the luma
// detail, 2c - l - r of the samples two apart (-510..510).
struct RowTerms {
  __m512i taps[2], detail[2];
};

template <bool kDetail>
NORVEX_AVX512 RowTerms Terms(const uint8_t* p) {  // p: the row at column x0
  const __m512i a = _mm512_loadu_si512(p - 2), b = _mm512_loadu_si512(p), c = _mm512_loadu_si512(p + 2);
  RowTerms t;
  // Even columns x: pairs (x - 2, x - 1), (x, x + 1), (x + 2, x + 3); odd ones: the same pairs, one on.
  t.taps[0] = _mm512_add_epi16(
      _mm512_add_epi16(_mm512_maddubs_epi16(a, Weights(-1, 3)), _mm512_maddubs_epi16(b, Weights(8, 3))),
      _mm512_maddubs_epi16(c, Weights(-1, 0)));
  t.taps[1] = _mm512_add_epi16(
      _mm512_add_epi16(_mm512_maddubs_epi16(a, Weights(0, -1)), _mm512_maddubs_epi16(b, Weights(3, 8))),
      _mm512_maddubs_epi16(c, Weights(3, -1)));
  if constexpr (kDetail) {
    const __m512i low = _mm512_set1_epi16(0xFF);
    t.detail[0] = _mm512_sub_epi16(_mm512_slli_epi16(_mm512_and_si512(b, low), 1),
                                   _mm512_add_epi16(_mm512_and_si512(a, low), _mm512_and_si512(c, low)));
    t.detail[1] = _mm512_sub_epi16(_mm512_slli_epi16(_mm512_srli_epi16(b, 8), 1),
                                   _mm512_add_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(c, 8)));
  }
  return t;
}

// The filtered samples of one parity from the five rows' terms (top to bottom), clamped to 0..255.
template <bool kDetail>
NORVEX_AVX512 __m512i Filtered(const RowTerms& r0, const RowTerms& r1, const RowTerms& r2, const RowTerms& r3,
                               const RowTerms& r4, int p) {
  __m512i v = Smooth(Taps(r0.taps[p], r1.taps[p], r2.taps[p], r3.taps[p], r4.taps[p]));
  if constexpr (kDetail) {
    const __m512i vertical =
        _mm512_sub_epi16(_mm512_slli_epi16(r2.taps[p], 1), _mm512_add_epi16(r0.taps[p], r4.taps[p]));
    const __m512i horizontal = Taps(r0.detail[p], r1.detail[p], r2.detail[p], r3.detail[p], r4.detail[p]);
    v = _mm512_add_epi16(v, _mm512_add_epi16(CoredOver24(vertical), CoredOver24(horizontal)));
  }
  return _mm512_min_epi16(_mm512_max_epi16(v, _mm512_setzero_si512()), _mm512_set1_epi16(255));
}

// Output row y with its source rows y - 2 .. y + 2 in r[k], r[k + 1], ... (k on from kTop, mod 5): the
// row y + 2 is made into r[kTop + 4], over the row no longer needed.
template <bool kDetail, int kTop>
NORVEX_AVX512 void StripRow(uint8_t* dst, const uint8_t* src, size_t x0, size_t width, size_t y, RowTerms (&r)[5]) {
  r[(kTop + 4) % 5] = Terms<kDetail>(src + (y + 2) * width + x0);
  const RowTerms &r0 = r[kTop % 5], &r1 = r[(kTop + 1) % 5], &r2 = r[(kTop + 2) % 5], &r3 = r[(kTop + 3) % 5],
                 &r4 = r[(kTop + 4) % 5];
  const __m512i even = Filtered<kDetail>(r0, r1, r2, r3, r4, 0), odd = Filtered<kDetail>(r0, r1, r2, r3, r4, 1);
  _mm512_storeu_si512(dst + y * width + x0, _mm512_or_si512(even, _mm512_slli_epi16(odd, 8)));
}

// Columns x0 .. x0 + 63 of every inner row, five rows a round so that the rows' terms stay in place.
template <bool kDetail>
NORVEX_AVX512 void Strip(uint8_t* dst, const uint8_t* src, size_t x0, size_t width, size_t height) {
  RowTerms r[5];
  for (int k = 0; k < 4; ++k) r[k] = Terms<kDetail>(src + k * width + x0);
  size_t y = 2;
  for (; y + 7 <= height; y += 5) {
    StripRow<kDetail, 0>(dst, src, x0, width, y, r);
    StripRow<kDetail, 1>(dst, src, x0, width, y + 1, r);
    StripRow<kDetail, 2>(dst, src, x0, width, y + 2, r);
    StripRow<kDetail, 3>(dst, src, x0, width, y + 3, r);
    StripRow<kDetail, 4>(dst, src, x0, width, y + 4, r);
  }
  // Fewer than five rows left (y + 2 < height): the next top is r[0] again.
  if (y + 2 < height) StripRow<kDetail, 0>(dst, src, x0, width, y, r);
  if (y + 3 < height) StripRow<kDetail, 1>(dst, src, x0, width, y + 1, r);
  if (y + 4 < height) StripRow<kDetail, 2>(dst, src, x0, width, y + 2, r);
  if (y + 5 < height) StripRow<kDetail, 3>(dst, src, x0, width, y + 3, r);
}

// The last strip of a plane ends at x = width - 3, over samples already written (the same bytes again).
template <bool kDetail>
NORVEX_AVX512 void Strips(uint8_t* dst, const uint8_t* src, size_t width, size_t height) {
  size_t x0 = 2;
  for (; x0 + 66 <= width; x0 += 64) Strip<kDetail>(dst, src, x0, width, height);
  if (x0 + 2 < width) Strip<kDetail>(dst, src, width - 66, width, height);
}

}  // namespace

NORVEX_AVX512_ATTR size_t FilterRowsAvx512(uint8_t* dst, const uint8_t* src, size_t width, size_t height, bool detail) {
  if (width < 68) {
    size_t x = 2;
    for (size_t y = 2; y + 2 < height; ++y) x = FilterRowAvx512(dst + y * width, src + y * width, width, detail);
    return x;
  }
  if (detail) {
    Strips<true>(dst, src, width, height);
  } else {
    Strips<false>(dst, src, width, height);
  }
  return width - 2;
}

// Rows narrower than one step go to the AVX2 form; the last step of a row ends at x = width - 3, over
// samples already written (the same bytes again).
NORVEX_AVX512_ATTR size_t FilterRowAvx512(uint8_t* dst, const uint8_t* src, size_t width, bool detail) {
  if (width < 36) return FilterRowAvx2(dst, src, width, detail);
  const ptrdiff_t W = ptrdiff_t(width);
  size_t x = 2;
  for (; x + 34 <= width; x += 32) Step(dst + x, src + x, W, detail);
  if (x + 2 < width) Step(dst + width - 34, src + width - 34, W, detail);
  return width - 2;
}

}  // namespace norvex

#endif  // __x86_64__
