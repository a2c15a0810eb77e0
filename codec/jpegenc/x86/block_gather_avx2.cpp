// The block gather eight samples a row: the row's bytes picked with one shuffle and widened to int32.
#include "codec/jpegenc/block_gather.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex::jpegenc {

namespace {

// The eight samples of a row in the low 8 bytes; no load reaches past the last sample.
template <int Step>
NORVEX_AVX2 __m128i RowSamples(const uint8_t* p) {
  const char z = -128;
  if (Step == 1) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  if (Step == 2) {
    // Bytes 0..7 and 7..14.
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 7)));
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 2, 4, 6, 9, 11, 13, 15, z, z, z, z, z, z, z, z));
  }
  // Bytes 0..15 and 13..28.
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 13));
  return _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(0, 4, 8, 12, z, z, z, z, z, z, z, z, z, z, z, z)),
                      _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, 3, 7, 11, 15, z, z, z, z, z, z, z, z)));
}

template <int Step>
NORVEX_AVX2 void Gather(const uint8_t* const rows[8], size_t x, int32_t out[64]) {
  const __m256i bias = _mm256_set1_epi32(128);
  for (int r = 0; r < 8; ++r) {
    const __m256i v = _mm256_sub_epi32(_mm256_cvtepu8_epi32(RowSamples<Step>(rows[r] + x)), bias);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * r), v);
  }
}

}  // namespace

NORVEX_AVX2_ATTR void GatherBlockAvx2(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]) {
  if (step == 1)
    Gather<1>(rows, x, out);
  else if (step == 2)
    Gather<2>(rows, x, out);
  else
    Gather<4>(rows, x, out);
}

}  // namespace norvex::jpegenc

#endif  // __x86_64__
