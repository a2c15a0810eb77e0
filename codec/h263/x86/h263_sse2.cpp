// SSE2 forms of the H.263 family: the packed-byte SADs, the half-pel SAD's prediction through pavgb
// ((a + b + 1) >> 1 exactly, the four-sample case in 16 bits), the dead-zone test four coefficients a
// compare and the luma prefilter sixteen pixels a step.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace norvex::h263 {

namespace {

// (a + b + c + d + 2) >> 2 in 16 bits: pairwise averages would round twice.
inline __m128i Average4(__m128i a0, __m128i a1, __m128i b0, __m128i b1) {
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(a1, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(b0, zero), _mm_unpacklo_epi8(b1, zero)));
  const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(a1, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(b0, zero), _mm_unpackhi_epi8(b1, zero)));
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One row of the prediction at half-pel flags hx, hy from row a (rows stride apart).
template <typename Load>
inline __m128i PredictRow(const uint8_t* a, int32_t stride, int32_t hx, int32_t hy, Load load) {
  const __m128i a0 = load(a);
  if (hx && hy) return Average4(a0, load(a + 1), load(a + stride), load(a + stride + 1));
  if (hx) return _mm_avg_epu8(a0, load(a + 1));
  if (hy) return _mm_avg_epu8(a0, load(a + stride));
  return a0;
}

}  // namespace

int32_t Sad16Sse2(const uint8_t* current, const uint8_t* reference, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(current + r * stride), Load16(reference + r * stride)));
  return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

int32_t HalfPelSad16Sse2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                         int32_t hy, uint8_t* pred) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) {
    const __m128i p = PredictRow(ref + r * refStride, refStride, hx, hy, Load16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + 16 * r), p);
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(cur + r * curStride), p));
  }
  return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

uint64_t LiveCoefficientsSse2(const int32_t coef[64], uint32_t limit) {
  // x + limit above 2 limit as unsigned, as a signed compare of both with the sign bit flipped.
  const __m128i sign = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m128i lim = _mm_set1_epi32(static_cast<int32_t>(limit));
  const __m128i top = _mm_set1_epi32(static_cast<int32_t>((2 * limit) ^ 0x80000000u));
  uint64_t live = 0;
  for (int n = 0; n < 64; n += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + n));
    const __m128i above = _mm_cmpgt_epi32(_mm_xor_si128(_mm_add_epi32(x, lim), sign), top);
    live |= uint64_t{static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(above)))} << n;
  }
  return live;
}

void PrefilterRowSse2(const uint8_t* p, uint8_t* row, int32_t width) {
  // Sixteen pixels a step in 16 bits: a + 6 b + c + 4 stays below 2^11.
  const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
  auto filter = [&](__m128i a, __m128i b, __m128i c) {
    const __m128i b6 = _mm_add_epi16(_mm_slli_epi16(b, 2), _mm_slli_epi16(b, 1));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, c), _mm_add_epi16(b6, four)), 3);
  };
  int32_t x = 1;
  for (; x + 16 <= width - 1; x += 16) {
    const __m128i a = Load16(p + x - 1), b = Load16(p + x), c = Load16(p + x + 1);
    const __m128i lo = filter(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = filter(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
  }
  for (; x < width - 1; ++x) row[x] = static_cast<uint8_t>((p[x - 1] + 6 * p[x] + p[x + 1] + 4) >> 3);
}

}  // namespace norvex::h263

#endif
