// The encoder's one-pass forward DCT and quantiser in AVX-512: the AVX2 steps, and the mask of
// non-zero coefficients in zig-zag order from one byte permute.
#include "codec/jpegenc/forward_dct.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"
#include "codec/jpegenc/x86/forward_dct_x86.h"

namespace norvex::jpegenc {

namespace {

// The columns packed with signed saturation to a byte per coefficient (non-zero exactly when the
// value is): column r of the column order in register r / 4, its row half c / 4 in 128-bit half
// c / 4 at bytes 4 (r % 4) .. 4 (r % 4) + 3, the second register above the first. kZigzagBytes[k]
// is the byte of zig-zag position k.
struct ZigzagBytes {
  uint8_t index[64];
};
constexpr ZigzagBytes MakeZigzagBytes() {
  ZigzagBytes z{};
  for (int k = 0; k < 64; ++k) {
    const int n = ColumnZigzag[k], r = n / 8, c = n % 8;
    z.index[k] = static_cast<uint8_t>(32 * (r / 4) + 16 * (c / 4) + 4 * (r % 4) + c % 4);
  }
  return z;
}
alignas(64) constexpr ZigzagBytes kZigzagBytes = MakeZigzagBytes();

}  // namespace

NORVEX_AVX512_ATTR uint64_t ForwardDctQuantiseAvx512(const int32_t in[64], const QuantDivisors& d, int32_t out[64]) {
  __m256i x[8];
  fdct::Transform<false, true>(in, x);
  fdct::QuantiseColumns(x, d, out);
  const __m256i top = _mm256_packs_epi16(_mm256_packs_epi32(x[0], x[1]), _mm256_packs_epi32(x[2], x[3]));
  const __m256i bottom = _mm256_packs_epi16(_mm256_packs_epi32(x[4], x[5]), _mm256_packs_epi32(x[6], x[7]));
  // The masked forms: the plain ones warn in GCC 12.
  const __m512i bytes = _mm512_mask_blend_epi64(0xF0, _mm512_maskz_broadcast_i64x4(0xFF, top),
                                                _mm512_maskz_broadcast_i64x4(0xFF, bottom));
  const __m512i zigzag = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(kZigzagBytes.index), bytes);
  return static_cast<uint64_t>(_mm512_test_epi8_mask(zigzag, zigzag)) & ~uint64_t{1};
}

}  // namespace norvex::jpegenc

#endif  // __x86_64__
