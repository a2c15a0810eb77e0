// SSE2 form of the 16x16 SAD (the packed-byte SAD the MMX form was written for).
#include "codec/h263/h263_motion.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>

namespace norvex::h263 {

// Each row is one 16-byte load per block, so no row is split into 8-byte halves.
int32_t Sad16Mmx(const uint8_t* current, const uint8_t* reference, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current + r * stride));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + r * stride));
    // psadbw leaves one partial sum in each 64-bit lane; a row adds at most 16 x 255 = 4080, so
    // the block total of at most 65280 fits in 32 bits.
    sum = _mm_add_epi64(sum, _mm_sad_epu8(a, b));
  }
  // The low lane plus the high lane shifted down 8 bytes gives the total.
  return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

int32_t HalfPelSad16Sse2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                         int32_t hy, uint8_t* pred) {
  // The prediction is stored 16 bytes a row into pred, whatever the strides.
  __m128i sum = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  for (int r = 0; r < 16; ++r) {
    const uint8_t* a = ref + r * refStride;
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i p;
    if (hx && hy) {
      // (a + b + c + d + 2) >> 2 in 16 bits: pairwise averages would round twice.
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1));
      const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + refStride));
      const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + refStride + 1));
      const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(a1, zero)),
                                       _mm_add_epi16(_mm_unpacklo_epi8(b0, zero), _mm_unpacklo_epi8(b1, zero)));
      const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(a1, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(b0, zero), _mm_unpackhi_epi8(b1, zero)));
      // Widened to 16 bits, the sums stay at most 1022, and after >> 2 packus never clamps. With
      // samples 0, 1, 0, 0 this gives (1 + 2) >> 2 = 0, where pavgb of pavgb gives 1.
      p = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
    } else if (hx) {
      // pavgb is (a + b + 1) >> 1 per byte, so 3 and 4 give 4.
      p = _mm_avg_epu8(a0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1)));
    } else if (hy) {
      p = _mm_avg_epu8(a0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + refStride)));
    } else {
      p = a0;
    }
    // Stored before the SAD, even for the whole-pel case where p is the reference row itself.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + 16 * r), p);
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + r * curStride));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(c, p));
  }
  return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

}  // namespace norvex::h263

#endif
