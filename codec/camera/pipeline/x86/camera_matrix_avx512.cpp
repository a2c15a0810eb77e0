// AVX-512 (F, BW, DQ, VL, VBMI) form of packed Y Cb Cr pixels to BGR24 through the camera matrix, 16
// pixels a step. Each table entry trunc(k × (j − bias) ± 0.5) is recomputed as the same two double
// operations (product, then sum) and the same truncating conversion, so it is the table's integer;
// the sums are shifted as in the plain form and the 0..255 clamp is a saturation over their range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/bgr_store_avx2.h"

namespace norvex {

namespace {

#define NORVEX_AVX512_ATTR __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define NORVEX_AVX512 NORVEX_AVX512_ATTR inline

// Byte 3i + c of 48 packed bytes in byte i of channel c's register.
struct PackedChannels {
  alignas(64) uint8_t index[3][64];
};
constexpr PackedChannels kChannels = [] {
  PackedChannels t{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 16; ++i) t.index[c][i] = static_cast<uint8_t>(3 * i + c);
  return t;
}();

// Table entries of 16 values x (j − bias, int32): trunc(k × x + half) in double. Zero-masked forms
// throughout: GCC 12's plain ones read an undefined register and warn.
NORVEX_AVX512 __m512i Entries(__m512i x, double k) {
  constexpr __mmask8 kAll = 0xFF;
  const __m512d scaled = _mm512_set1_pd(k), half = _mm512_set1_pd(k > 0 ? 0.5 : -0.5);
  const __m512d lo = _mm512_maskz_cvtepi32_pd(kAll, _mm512_maskz_extracti64x4_epi64(0xF, x, 0));
  const __m512d hi = _mm512_maskz_cvtepi32_pd(kAll, _mm512_maskz_extracti64x4_epi64(0xF, x, 1));
  const __m256i a = _mm512_maskz_cvttpd_epi32(kAll, _mm512_add_pd(_mm512_mul_pd(lo, scaled), half));
  const __m256i b = _mm512_maskz_cvttpd_epi32(kAll, _mm512_add_pd(_mm512_mul_pd(hi, scaled), half));
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(a), b, 1);
}

// (sum >> 12) clamped to 0..255, as 16 bytes.
NORVEX_AVX512 __m128i Clamped(__m512i sum) {
  constexpr __mmask16 kAll = 0xFFFF;
  return _mm512_maskz_cvtusepi32_epi8(
      kAll, _mm512_maskz_max_epi32(kAll, _mm512_maskz_srai_epi32(kAll, sum, 12), _mm512_setzero_si512()));
}

NORVEX_AVX512 __m512i Channel(__m512i packed, int c) {
  const __m512i bytes = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(kChannels.index[c]), packed);
  return _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 0));
}

}  // namespace

NORVEX_AVX512_ATTR size_t PackedYccRowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pixels) {
  constexpr __mmask64 k48Bytes = (uint64_t{1} << 48) - 1;
  const __m512i bias = _mm512_set1_epi32(128);
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m512i packed = _mm512_maskz_loadu_epi8(k48Bytes, src + 3 * i);
    const __m512i y = Channel(packed, 0);
    const __m512i cb = _mm512_sub_epi32(Channel(packed, 1), bias), cr = _mm512_sub_epi32(Channel(packed, 2), bias);
    const __m512i b = _mm512_add_epi32(Entries(y, kMatrixBY), Entries(cb, kMatrixBCb));
    const __m512i g =
        _mm512_add_epi32(_mm512_add_epi32(Entries(y, kMatrixGY), Entries(cb, kMatrixGCb)), Entries(cr, kMatrixGCr));
    const __m512i r =
        _mm512_add_epi32(_mm512_add_epi32(Entries(y, kMatrixRY), Entries(cb, kMatrixRCb)), Entries(cr, kMatrixRCr));
    const __m128i ch[3] = {Clamped(b), Clamped(g), Clamped(r)};
    bgr_store::StoreBgr16(dst + 3 * i, ch);
  }
  return i;
}

#undef NORVEX_AVX512
#undef NORVEX_AVX512_ATTR

}  // namespace norvex

#endif  // __x86_64__
