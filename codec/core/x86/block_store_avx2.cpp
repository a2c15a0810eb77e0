// AVX2 block stores: the whole-MCU store of packed three-byte pixels through byte shuffles, one row of
// 24 bytes a step (16 bytes, then 8).
#include "codec/core/x86/block_store_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// Shuffles that spread a row's a|b bytes (one register) and c bytes over the row's 24 bytes: output
// byte 3i + j takes byte i of block j; -1 leaves a zero.
struct PackedThree {
  alignas(16) int8_t ab0[16], c0[16], ab1[16], c1[16];
};
constexpr PackedThree kPackedThree = [] {
  PackedThree t{};
  for (int o = 0; o < 24; ++o) {
    const int i = o / 3, j = o % 3;
    int8_t* ab = o < 16 ? t.ab0 : t.ab1;
    int8_t* c = o < 16 ? t.c0 : t.c1;
    ab[o % 16] = j < 2 ? static_cast<int8_t>(8 * j + i) : -1;
    c[o % 16] = j == 2 ? static_cast<int8_t>(i) : -1;
  }
  return t;
}();

}  // namespace

NORVEX_AVX2_ATTR void StorePacked3Avx2(const uint8_t a[64], const uint8_t b[64], const uint8_t c[64],
                                       uint8_t* destination, size_t rowStep) {
  const __m128i ab0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackedThree.ab0));
  const __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackedThree.c0));
  const __m128i ab1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackedThree.ab1));
  const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackedThree.c1));
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    const __m128i x = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 8 * r)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * r)));
    const __m128i z = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 8 * r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                     _mm_or_si128(_mm_shuffle_epi8(x, ab0), _mm_shuffle_epi8(z, c0)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 16),
                     _mm_or_si128(_mm_shuffle_epi8(x, ab1), _mm_shuffle_epi8(z, c1)));
  }
}

}  // namespace norvex

#endif  // __x86_64__
