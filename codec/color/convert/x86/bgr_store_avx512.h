// 64 pixels from three channel registers to 192 bytes B G R B G R ... and back, for the AVX-512 (BW,
// VBMI) kernels. Include only from files built for x86-64; the functions carry their own target attribute.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codec/core/x86/target_attributes.h"

namespace norvex::bgr_store512 {

struct InterleaveIndexes {
  alignas(64) uint8_t blueGreen[3][64];  // output vector k: B (0..63) or G (64..127) of pixel j / 3
  alignas(64) uint8_t red[3][64];        // output vector k: R of pixel j / 3 where j % 3 == 2
  uint64_t redMask[3];
};

inline constexpr InterleaveIndexes kInterleave = [] {
  InterleaveIndexes t{};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 64; ++i) {
      const int j = 64 * k + i, ch = j % 3, p = j / 3;
      t.blueGreen[k][i] = static_cast<uint8_t>(ch == 0 ? p : ch == 1 ? 64 + p : 0);
      t.red[k][i] = static_cast<uint8_t>(p);
      if (ch == 2) t.redMask[k] |= uint64_t{1} << i;
    }
  return t;
}();

NORVEX_AVX512 void StoreBgr64(uint8_t* dst, __m512i b, __m512i g, __m512i r) {
  for (int k = 0; k < 3; ++k) {
    const __m512i bg = _mm512_permutex2var_epi8(b, _mm512_load_si512(kInterleave.blueGreen[k]), g);
    const __m512i bgr =
        _mm512_mask_permutexvar_epi8(bg, kInterleave.redMask[k], _mm512_load_si512(kInterleave.red[k]), r);
    _mm512_storeu_si512(dst + 64 * k, bgr);
  }
}

struct DeinterleaveIndexes {
  alignas(64) uint8_t index[3][64];  // channel c: byte 3i + c of the 192 bytes in byte i
  uint64_t lastMask[3];              // the bytes of channel c taken from the last 64 input bytes
};

inline constexpr DeinterleaveIndexes kDeinterleave = [] {
  DeinterleaveIndexes t{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 64; ++i) {
      t.index[c][i] = static_cast<uint8_t>(3 * i + c);
      if (3 * i + c >= 128) t.lastMask[c] |= uint64_t{1} << i;
    }
  return t;
}();

// 192 bytes B G R B G R ... to their three channels of 64 bytes each (the inverse of StoreBgr64).
NORVEX_AVX512 void LoadBgr64(const uint8_t* src, __m512i ch[3]) {
  const __m512i v0 = _mm512_loadu_si512(src), v1 = _mm512_loadu_si512(src + 64), v2 = _mm512_loadu_si512(src + 128);
  for (int c = 0; c < 3; ++c) {
    const __m512i index = _mm512_load_si512(kDeinterleave.index[c]);
    ch[c] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(v0, index, v1), kDeinterleave.lastMask[c], index, v2);
  }
}

}  // namespace norvex::bgr_store512
