// The block gathers eight samples a row: the row's bytes picked with one shuffle and widened to int32.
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

// One 32-byte row of the MCU per step: one shuffle puts each lane's eight Y, four U and four V in
// order, an XOR with 0x80 level-shifts them all and a sign extension widens them.
NORVEX_AVX2_ATTR void GatherPacked422Avx2(const uint8_t* const rows[16], size_t x, bool uyvy, int32_t out[8][64]) {
  const __m256i order = uyvy ? _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 4, 8, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11,
                                                13, 15, 0, 4, 8, 12, 2, 6, 10, 14)
                             : _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 7, 11, 15, 0, 2, 4, 6, 8, 10,
                                                12, 14, 1, 5, 9, 13, 3, 7, 11, 15);
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80));
  for (int r = 0; r < 16; ++r) {
    const __m256i v = _mm256_xor_si256(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + x)), order), shift);
    const __m128i left = _mm256_castsi256_si128(v), right = _mm256_extracti128_si256(v, 1);
    const __m128i chroma = _mm_unpackhi_epi32(left, right);  // U of pixels 0-15, then V
    int32_t* y = out[r < 8 ? 0 : 2] + 8 * (r % 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_cvtepi8_epi32(left));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 64), _mm256_cvtepi8_epi32(right));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[4 + r / 8] + 8 * (r % 8)), _mm256_cvtepi8_epi32(chroma));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[6 + r / 8] + 8 * (r % 8)),
                        _mm256_cvtepi8_epi32(_mm_srli_si128(chroma, 8)));
  }
}

// A 16-sample luma row makes a row of two blocks, an 8-sample chroma row one; the XOR with 0x80
// level-shifts the bytes before their sign extension.
NORVEX_AVX2_ATTR void GatherPlanar420Avx2(const Mcu420Rows& m, int32_t out[6][64]) {
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80));
  for (int r = 0; r < 16; ++r) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.rows[0][r] + m.x[0])), shift);
    int32_t* y = out[r < 8 ? 0 : 2] + 8 * (r % 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_cvtepi8_epi32(v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 64), _mm256_cvtepi8_epi32(_mm_srli_si128(v, 8)));
  }
  for (int c = 1; c < 3; ++c)
    for (int r = 0; r < 8; ++r) {
      const __m128i v = _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.rows[c][r] + m.x[c])), shift);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[3 + c] + 8 * r), _mm256_cvtepi8_epi32(v));
    }
}

}  // namespace norvex::jpegenc

#endif  // __x86_64__
