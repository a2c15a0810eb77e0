// Integer 8x8 forward DCT of the JPEG encoder (9-bit fixed point, T.81 scale: DC = 8 x block mean) and
// the quantiser that follows it, each with a plain form and vector forms (the encoder_kernels.h family).
#pragma once

#include <cstdint>

#include "codec/core/jpeg_tables.h"

namespace norvex::jpegenc {

// The live forms. in: 64 level-shifted samples (-128..127), natural order; out: 64 coefficients, natural order.
void ForwardDct8x8(const int32_t in[64], int32_t out[64]);

// One quantisation table in natural order with what its divisions need: (|v| + q / 2) / q is
// ((|v| + half) x reciprocal) >> kShift, exact for |v| + half < 2048 and q in 1..255 (n q < 2^20, and
// n x reciprocal < 2^31); the transform of 8-bit samples keeps |v| <= 1024.
struct QuantDivisors {
  static constexpr int kShift = 20;
  int32_t q[64];
  int32_t half[64];        // q / 2
  int32_t reciprocal[64];  // ceil(2^20 / q)
  // half and reciprocal in column order (below), for ForwardDctQuantise.
  int32_t halfColumns[64];
  int32_t reciprocalColumns[64];
};

// Column order: the coefficient of row r, column c at 8c + r (the transform's last pass leaves its
// results so); ColumnZigzag: zig-zag position -> index in column order.
constexpr int ColumnIndex(int natural) { return natural % 8 * 8 + natural / 8; }
struct ColumnZigzagTable {
  int32_t index[64];
};
constexpr ColumnZigzagTable MakeColumnZigzag() {
  ColumnZigzagTable t{};
  for (int k = 0; k < 64; ++k) t.index[k] = ColumnIndex(ZigzagOrder[k]);
  return t;
}
inline constexpr ColumnZigzagTable kColumnZigzagTable = MakeColumnZigzag();
inline constexpr const int32_t (&ColumnZigzag)[64] = kColumnZigzagTable.index;
void SetQuantDivisors(QuantDivisors& d, const uint8_t naturalTable[64]);

// Quantised coefficients in natural order: (v + q/2) / q for v > 0, (v - q/2) / q otherwise, truncating.
// Returns the non-zero AC coefficients in zig-zag order: bit k set when out[ZigzagOrder[k]] != 0, k = 1..63.
uint64_t QuantiseBlock(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]);

// ForwardDct8x8, then QuantiseBlock, in one pass; out in column order (the mask as QuantiseBlock's).
uint64_t ForwardDctQuantise(const int32_t in[64], const QuantDivisors& d, int32_t out[64]);

// Plain forms, the references of every faster one.
void ForwardDct8x8C(const int32_t in[64], int32_t out[64]);
uint64_t QuantiseBlockC(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]);
uint64_t ForwardDctQuantiseC(const int32_t in[64], const QuantDivisors& d, int32_t out[64]);

#if defined(__x86_64__)
// AVX2 forms, for processors that have AVX2 (kCpuAvx2 in CpuFeatures()).
void ForwardDct8x8Avx2(const int32_t in[64], int32_t out[64]);
uint64_t QuantiseBlockAvx2(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]);
uint64_t ForwardDctQuantiseAvx2(const int32_t in[64], const QuantDivisors& d, int32_t out[64]);
// AVX-512 form of the one-pass kernel (kCpuAvx512).
uint64_t ForwardDctQuantiseAvx512(const int32_t in[64], const QuantDivisors& d, int32_t out[64]);
#endif

}  // namespace norvex::jpegenc
