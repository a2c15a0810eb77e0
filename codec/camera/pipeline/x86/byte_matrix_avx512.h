// Three outputs from three input bytes through integer tables (output o = Σ table[o][i][x_i] + add[o],
// shifted right by 12), 64 pixels a step, for the AVX-512 (BW, VBMI) camera kernels. Each table is split
// as step × x + offset + byte(x), the bytes made from the table's own entries, so every sum is exactly
// the sum of the entries. Include only from files built for x86-64.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codec/camera/pipeline/x86/byte_table_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex::byte_matrix512 {

struct ByteMatrix {
  alignas(64) uint8_t bytes[3][3][256];
  bool has[3][3];
  int32_t step[3][3];
  int32_t offset[3];  // per output: add plus the tables' offsets
};

// The step next to the entries' mean slope that leaves their bytes within 0..255; false if none does.
inline bool SplitTable(const int32_t* table, uint8_t* bytes, int32_t& step, int32_t& offset) {
  const int32_t slope = (table[255] - table[0]) / 255;
  for (int32_t a = slope - 1; a <= slope + 1; ++a) {
    if (a < -32768 || a > 32767) continue;
    int32_t low = table[0], high = table[0];
    for (int32_t j = 1; j < 256; ++j) {
      const int32_t f = table[j] - a * j;
      low = f < low ? f : low;
      high = f > high ? f : high;
    }
    if (high - low > 255) continue;
    for (int32_t j = 0; j < 256; ++j) bytes[j] = static_cast<uint8_t>(table[j] - a * j - low);
    step = a;
    offset = low;
    return true;
  }
  return false;
}

// tables[o][i] null where output o has no term of input i; false when a table cannot be split.
inline bool SplitMatrix(ByteMatrix& m, const int32_t* const (&tables)[3][3], const int32_t (&add)[3]) {
  m = ByteMatrix{};
  for (int o = 0; o < 3; ++o) {
    m.offset[o] = add[o];
    for (int i = 0; i < 3; ++i) {
      if (tables[o][i] == nullptr) continue;
      int32_t offset = 0;
      if (!SplitTable(tables[o][i], m.bytes[o][i], m.step[o][i], offset)) return false;
      m.has[o][i] = true;
      m.offset[o] += offset;
    }
  }
  return true;
}

// The matrix's steps as madd operands: (x0, x1) pairs and (x2, byte sum) pairs, and the offsets.
struct MatrixSteps {
  __m512i first[3], second[3], offset[3];
};

// a in the low word of each 32-bit lane, b in the high one.
NORVEX_AVX512 __m512i WordPair(int32_t a, int32_t b) {
  return _mm512_set1_epi32(static_cast<int32_t>((uint32_t(b) << 16) | (uint32_t(a) & 0xFFFF)));
}

NORVEX_AVX512 MatrixSteps LoadSteps(const ByteMatrix& m) {
  MatrixSteps s;
  for (int o = 0; o < 3; ++o) {
    s.first[o] = WordPair(m.step[o][0], m.step[o][1]);
    s.second[o] = WordPair(m.step[o][2], 1);
    s.offset[o] = _mm512_set1_epi32(m.offset[o]);
  }
  return s;
}

// (steps · x + e + offset) >> 12 of 16 word triples in each 128-bit lane's order, as words.
NORVEX_AVX512 __m512i Sums(__m512i x0, __m512i x1, __m512i x2, __m512i e, __m512i first, __m512i second,
                           __m512i offset) {
  const __m512i low = _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(x0, x1), first),
                                                        _mm512_madd_epi16(_mm512_unpacklo_epi16(x2, e), second)),
                                       offset);
  const __m512i high = _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(x0, x1), first),
                                                         _mm512_madd_epi16(_mm512_unpackhi_epi16(x2, e), second)),
                                        offset);
  return _mm512_packs_epi32(_mm512_maskz_srai_epi32(0xFFFF, low, 12), _mm512_maskz_srai_epi32(0xFFFF, high, 12));
}

// The inputs' bytes of 64 pixels and their words in the unpacks' order, for Output.
struct MatrixInputs {
  __m512i bytes[3], low[3], high[3];
};
NORVEX_AVX512 MatrixInputs Widen(const __m512i in[3]) {
  const __m512i zero = _mm512_setzero_si512();
  MatrixInputs x;
  for (int i = 0; i < 3; ++i) {
    x.bytes[i] = in[i];
    x.low[i] = _mm512_unpacklo_epi8(in[i], zero);
    x.high[i] = _mm512_unpackhi_epi8(in[i], zero);
  }
  return x;
}

// Output o of 64 pixels clamped to 0..255, one byte each.
NORVEX_AVX512 __m512i Output(const ByteMatrix& m, const MatrixSteps& s, const MatrixInputs& x, int o) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i eLow = zero, eHigh = zero;
  for (int i = 0; i < 3; ++i) {
    if (!m.has[o][i]) continue;
    const __m512i e = byte_table512::Look(byte_table512::LoadTable(m.bytes[o][i]), x.bytes[i]);
    eLow = _mm512_add_epi16(eLow, _mm512_unpacklo_epi8(e, zero));
    eHigh = _mm512_add_epi16(eHigh, _mm512_unpackhi_epi8(e, zero));
  }
  const __m512i lowSums = Sums(x.low[0], x.low[1], x.low[2], eLow, s.first[o], s.second[o], s.offset[o]);
  const __m512i highSums = Sums(x.high[0], x.high[1], x.high[2], eHigh, s.first[o], s.second[o], s.offset[o]);
  return _mm512_packus_epi16(lowSums, highSums);  // the 0..255 clamp
}

// The three outputs of 64 pixels (input channels in[0..2]) clamped to 0..255, one byte each.
NORVEX_AVX512 void Apply(const ByteMatrix& m, const MatrixSteps& s, const __m512i in[3], __m512i out[3]) {
  const MatrixInputs x = Widen(in);
  for (int o = 0; o < 3; ++o) out[o] = Output(m, s, x, o);
}

}  // namespace norvex::byte_matrix512
