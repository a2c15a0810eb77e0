// SSE2 form of the 16x16 SAD (the packed-byte SAD the MMX form was written for).
#include "codec/h263/h263_motion.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>

namespace norvex::h263 {

int32_t Sad16Mmx(const uint8_t* current, const uint8_t* reference, int32_t stride) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current + r * stride));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + r * stride));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(a, b));
  }
  return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

}  // namespace norvex::h263

#endif
