// 256-entry byte tables looked up 64 bytes at a time, for the AVX-512 (BW, VBMI) picture kernels.
// Include only from files built for x86-64; the functions carry their own target attribute.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codec/core/x86/target_attributes.h"

namespace norvex::byte_table512 {

// A 256-entry byte table in four registers.
struct ByteTable {
  __m512i part[4];
};

NORVEX_AVX512 ByteTable LoadTable(const uint8_t* table) {
  return {{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
           _mm512_loadu_si512(table + 192)}};
}

// table[x] for each of 64 bytes x: entries 0..127 and 128..255 permuted apart, chosen by x's top bit.
NORVEX_AVX512 __m512i Look(const ByteTable& t, __m512i x) {
  const __m512i low = _mm512_permutex2var_epi8(t.part[0], x, t.part[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.part[2], x, t.part[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

}  // namespace norvex::byte_table512
