// The encoder's forward DCT and quantiser in AVX2 (the steps in forward_dct_x86.h), with the mask of
// non-zero coefficients in zig-zag order from byte shuffles.
#include "codec/jpegenc/forward_dct.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/jpeg_tables.h"
#include "codec/core/x86/target_attributes.h"
#include "codec/jpegenc/x86/forward_dct_x86.h"

namespace norvex::jpegenc {

namespace {

using namespace fdct;

// The rows packed with signed saturation keep a value non-zero exactly when it is: a byte per
// coefficient, rows 4j..4j+3 in register j, each 128-bit half one column half (c / 4) with row r % 4
// at bytes 4 (r % 4) .. 4 (r % 4) + 3. The picks [h][s] take, for zig-zag positions 32h .. 32h + 31,
// the bytes that the half s = 2 (r / 4) + c / 4 holds (0x80, a zero byte, for the others).
// Registers that hold columns are rows of the column order.
struct ZigzagPicks {
  uint8_t bytes[2][4][32];
};
constexpr ZigzagPicks MakeZigzagPicks(bool columns) {
  ZigzagPicks p{};
  for (int h = 0; h < 2; ++h)
    for (int j = 0; j < 32; ++j) {
      const int n = columns ? ColumnZigzag[32 * h + j] : ZigzagOrder[32 * h + j], r = n / 8, c = n % 8;
      const int source = 2 * (r / 4) + c / 4;
      for (int s = 0; s < 4; ++s) p.bytes[h][s][j] = s == source ? static_cast<uint8_t>(4 * (r % 4) + c % 4) : 0x80;
    }
  return p;
}
alignas(32) constexpr ZigzagPicks kZigzagPicks[2] = {MakeZigzagPicks(false), MakeZigzagPicks(true)};

template <bool Columns>
__attribute__((always_inline)) NORVEX_AVX2 uint64_t NonzeroInZigzagOrder(const __m256i (&m)[8]) {
  const ZigzagPicks& picks = kZigzagPicks[Columns];
  const __m256i top = _mm256_packs_epi16(_mm256_packs_epi32(m[0], m[1]), _mm256_packs_epi32(m[2], m[3]));
  const __m256i bottom = _mm256_packs_epi16(_mm256_packs_epi32(m[4], m[5]), _mm256_packs_epi32(m[6], m[7]));
  const __m256i half[4] = {_mm256_permute4x64_epi64(top, 0x44), _mm256_permute4x64_epi64(top, 0xEE),
                           _mm256_permute4x64_epi64(bottom, 0x44), _mm256_permute4x64_epi64(bottom, 0xEE)};
  uint64_t zeros = 0;
  for (int h = 0; h < 2; ++h) {
    __m256i z = _mm256_setzero_si256();
    for (int s = 0; s < 4; ++s) {
      const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(picks.bytes[h][s]));
      z = _mm256_or_si256(z, _mm256_shuffle_epi8(half[s], pick));
    }
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(z, _mm256_setzero_si256())));
    zeros |= static_cast<uint64_t>(bits) << (32 * h);
  }
  return ~zeros & ~uint64_t{1};
}

// Natural rows, or with Columns (and 8 times the coefficients) the transform's columns.
template <bool Columns>
__attribute__((always_inline)) NORVEX_AVX2 uint64_t QuantiseAndStore(__m256i (&x)[8], const QuantDivisors& d,
                                                                     int32_t out[64]) {
  const int32_t* half = Columns ? d.halfColumns : d.half;
  const int32_t* reciprocal = Columns ? d.reciprocalColumns : d.reciprocal;
  for (int r = 0; r < 8; ++r) {
    x[r] = QuantiseRow<Columns>(x[r], half + 8 * r, reciprocal + 8 * r);
    Store(out + 8 * r, x[r]);
  }
  return NonzeroInZigzagOrder<Columns>(x);
}

}  // namespace

NORVEX_AVX2_ATTR void ForwardDct8x8Avx2(const int32_t in[64], int32_t out[64]) {
  __m256i x[8];
  Transform<true, false>(in, x);
  for (int r = 0; r < 8; ++r) Store(out + 8 * r, x[r]);
}

NORVEX_AVX2_ATTR uint64_t QuantiseBlockAvx2(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]) {
  __m256i x[8];
  for (int r = 0; r < 8; ++r) x[r] = Load(coef + 8 * r);
  return QuantiseAndStore<false>(x, d, out);
}

NORVEX_AVX2_ATTR uint64_t ForwardDctQuantiseAvx2(const int32_t in[64], const QuantDivisors& d, int32_t out[64]) {
  __m256i x[8];
  Transform<false, true>(in, x);
  return QuantiseAndStore<true>(x, d, out);
}

}  // namespace norvex::jpegenc

#endif  // __x86_64__
