// 16 pixels from three channel vectors to 48 bytes B G R B G R ..., for the AVX2 picture kernels.
// Include only from files built for x86-64; the functions carry their own target attribute.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codec/core/x86/target_attributes.h"

namespace norvex::bgr_store {

// Byte i of the 16-byte block j takes pixel (16j + i) / 3's channel (16j + i) % 3; -1 gives zero.
struct InterleaveMasks {
  alignas(16) int8_t m[3][3][16];  // [block][channel][byte]
  constexpr InterleaveMasks() : m{} {
    for (int j = 0; j < 3; ++j)
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i) m[j][c][i] = (16 * j + i) % 3 == c ? int8_t((16 * j + i) / 3) : int8_t(-1);
  }
};
inline constexpr InterleaveMasks kInterleave;

// ch[0] B, ch[1] G, ch[2] R bytes of 16 pixels.
NORVEX_AVX2 void StoreBgr16(uint8_t* d, const __m128i ch[3]) {
  for (int j = 0; j < 3; ++j) {
    __m128i block = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) {
      const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.m[j][c]));
      block = _mm_or_si128(block, _mm_shuffle_epi8(ch[c], mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * j), block);
  }
}

}  // namespace norvex::bgr_store
