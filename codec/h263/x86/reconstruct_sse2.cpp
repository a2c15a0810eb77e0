// SSE2 form of the inter residual: the DC, row-only and column-only cases add their terms two block rows
// a register. clamp(p + t, 0, 255) is p plus min(t, 255) and less min(-t, 255) with byte saturation, the
// terms first saturated to 16 bits (any term beyond them clamps as the term itself would). The full
// transform stays the C form's.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "codec/h263/h263_reconstruct.h"

namespace norvex::h263 {

namespace {

inline __m128i LoadRows(const uint8_t* p, int32_t stride) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)));
}

inline void StoreRows(uint8_t* p, int32_t stride, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + stride), _mm_unpackhi_epi64(v, v));
}

// Rows 2 k and 2 k + 1 plus up[k] less down[k].
inline void AddRows(uint8_t* dst, int32_t stride, const __m128i up[4], const __m128i down[4]) {
  for (int k = 0; k < 4; ++k) {
    uint8_t* p = dst + 2 * k * stride;
    StoreRows(p, stride, _mm_subs_epu8(_mm_adds_epu8(LoadRows(p, stride), up[k]), down[k]));
  }
}

// Eight 32-bit terms as 16-bit ones, saturated.
inline __m128i Terms16(const int32_t t[8]) {
  return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4)));
}

// The same eight byte terms, one a column, on every row.
void AddColumnTerms(uint8_t* dst, int32_t stride, __m128i t16) {
  const __m128i up = _mm_packus_epi16(t16, t16);
  const __m128i neg = _mm_subs_epi16(_mm_setzero_si128(), t16);
  const __m128i down = _mm_packus_epi16(neg, neg);
  const __m128i u[4] = {up, up, up, up}, d[4] = {down, down, down, down};
  AddRows(dst, stride, u, d);
}

// Eight byte terms of bytes b0..b7 to the row pairs' registers: b0 x 8 then b1 x 8, and so on.
inline void SpreadRows(__m128i b, __m128i out[4]) {
  const __m128i pairs = _mm_unpacklo_epi8(b, b);
  const __m128i lo = _mm_unpacklo_epi16(pairs, pairs), hi = _mm_unpackhi_epi16(pairs, pairs);
  out[0] = _mm_unpacklo_epi32(lo, lo);
  out[1] = _mm_unpackhi_epi32(lo, lo);
  out[2] = _mm_unpacklo_epi32(hi, hi);
  out[3] = _mm_unpackhi_epi32(hi, hi);
}

}  // namespace

void ReconstructInterResidualSse2(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask) {
  coef[0] += 4096;
  const int32_t rows = (mask >> 8) & 0xFF, cols = mask & 0xFF;
  int32_t y[8];
  if (rows == 1 && cols == 1) {
    const int32_t d = coef[0] >> 13;
    for (int32_t& t : y) t = d;
    AddColumnTerms(dst, stride, Terms16(y));
  } else if (rows == 1) {
    IdctOnePass(coef, y);
    for (int32_t& t : y) t >>= 13;
    AddColumnTerms(dst, stride, Terms16(y));
  } else if (cols == 1) {
    int32_t x[8];
    for (int k = 0; k < 8; ++k) x[k] = coef[8 * k];
    IdctOnePass(x, y);
    for (int32_t& t : y) t >>= 13;
    const __m128i t16 = Terms16(y);
    __m128i up[4], down[4];
    SpreadRows(_mm_packus_epi16(t16, t16), up);
    SpreadRows(_mm_packus_epi16(_mm_subs_epi16(_mm_setzero_si128(), t16), t16), down);
    AddRows(dst, stride, up, down);
  } else {
    IdctAddFull(coef, dst, stride, cols | 1);
  }
}

}  // namespace norvex::h263

#endif
