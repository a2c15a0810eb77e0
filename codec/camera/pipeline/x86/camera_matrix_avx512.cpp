// AVX-512 (F, BW, DQ, VL, VBMI) forms of packed Y Cb Cr pixels to BGR24 through the camera matrix
// and of BGR24 to I420, 16 pixels a step. Each table entry trunc(k × (j − bias) ± 0.5) is recomputed as the same two double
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

// 16 values x (j − bias, int32) as doubles, converted once for all their tables.
struct Doubles {
  __m512d lo, hi;
};
NORVEX_AVX512 Doubles ToDoubles(__m512i x) {
  constexpr __mmask8 kAll = 0xFF;
  return {_mm512_maskz_cvtepi32_pd(kAll, _mm512_maskz_extracti64x4_epi64(0xF, x, 0)),
          _mm512_maskz_cvtepi32_pd(kAll, _mm512_maskz_extracti64x4_epi64(0xF, x, 1))};
}

// Table entries of 16 values x: trunc(k × x + half) in double. Zero-masked forms throughout: GCC 12's
// plain ones read an undefined register and warn.
NORVEX_AVX512 __m512i Entries(const Doubles& x, double k, double offset) {
  constexpr __mmask8 kAll = 0xFF;
  const __m512d scaled = _mm512_set1_pd(k), half = _mm512_set1_pd(offset);
  const __m256i a = _mm512_maskz_cvttpd_epi32(kAll, _mm512_add_pd(_mm512_mul_pd(x.lo, scaled), half));
  const __m256i b = _mm512_maskz_cvttpd_epi32(kAll, _mm512_add_pd(_mm512_mul_pd(x.hi, scaled), half));
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(a), b, 1);
}
NORVEX_AVX512 __m512i Entries(const Doubles& x, double k) { return Entries(x, k, k > 0 ? 0.5 : -0.5); }

// (sum >> 12) clamped to 0..255, as 16 bytes.
NORVEX_AVX512 __m128i Clamped(__m512i sum) {
  constexpr __mmask16 kAll = 0xFFFF;
  return _mm512_maskz_cvtusepi32_epi8(
      kAll, _mm512_maskz_max_epi32(kAll, _mm512_maskz_srai_epi32(kAll, sum, 12), _mm512_setzero_si512()));
}

// Clamped to 0..255, as int32.
NORVEX_AVX512 __m512i Clamp255(__m512i v) {
  constexpr __mmask16 kAll = 0xFFFF;
  return _mm512_maskz_min_epi32(kAll, _mm512_maskz_max_epi32(kAll, v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

NORVEX_AVX512 __m512i Channel(__m512i packed, int c) {
  const __m512i bytes = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(kChannels.index[c]), packed);
  return _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, bytes, 0));
}

// The B, G and R sums of 16 cells before the shift.
struct MatrixSums {
  __m512i b, g, r;
};
NORVEX_AVX512 MatrixSums CellSums(__m512i y1, __m512i cb, __m512i cr) {
  const __m512i bias = _mm512_set1_epi32(128);
  const Doubles y = ToDoubles(y1);
  const Doubles u = ToDoubles(_mm512_sub_epi32(cb, bias)), v = ToDoubles(_mm512_sub_epi32(cr, bias));
  return {_mm512_add_epi32(Entries(y, kMatrixBY), Entries(u, kMatrixBCb)),
          _mm512_add_epi32(_mm512_add_epi32(Entries(y, kMatrixGY), Entries(u, kMatrixGCb)), Entries(v, kMatrixGCr)),
          _mm512_add_epi32(_mm512_add_epi32(Entries(y, kMatrixRY), Entries(u, kMatrixRCb)), Entries(v, kMatrixRCr))};
}

// The low and high bytes of 16 byte pairs (32 bytes at p), as int32.
struct BytePairs {
  __m512i low, high;
};
NORVEX_AVX512 BytePairs LoadPairs(const uint8_t* p) {
  const __m512i words = _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  return {_mm512_maskz_and_epi32(0xFFFF, words, _mm512_set1_epi32(0xFF)), _mm512_maskz_srli_epi32(0xFFFF, words, 8)};
}

// Clamped sums (int32 in 0..255) as the byte pairs low, high at p.
NORVEX_AVX512 void StorePairs(uint8_t* p, __m512i low, __m512i high) {
  const __m512i words = _mm512_maskz_or_epi32(0xFFFF, low, _mm512_maskz_slli_epi32(0xFFFF, high, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvtepi32_epi16(0xFFFF, words));
}

NORVEX_AVX512 __m512i Shifted(__m512i sum) { return Clamp255(_mm512_maskz_srai_epi32(0xFFFF, sum, 12)); }

}  // namespace

NORVEX_AVX512_ATTR size_t PackedYccRowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pixels) {
  constexpr __mmask64 k48Bytes = (uint64_t{1} << 48) - 1;
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m512i packed = _mm512_maskz_loadu_epi8(k48Bytes, src + 3 * i);
    const MatrixSums m = CellSums(Channel(packed, 0), Channel(packed, 1), Channel(packed, 2));
    const __m128i ch[3] = {Clamped(m.b), Clamped(m.g), Clamped(m.r)};
    bgr_store::StoreBgr16(dst + 3 * i, ch);
  }
  return i;
}

namespace {

struct Ycc16 {
  __m512i cb, cr;  // clamped chroma of each pixel, int32
};

// 16 BGR24 pixels: their 16 luma bytes stored, their chroma returned.
NORVEX_AVX512 Ycc16 RowToYcc(uint8_t* luma, const uint8_t* src) {
  constexpr __mmask64 k48Bytes = (uint64_t{1} << 48) - 1;
  const __m512i packed = _mm512_maskz_loadu_epi8(k48Bytes, src);
  const Doubles b = ToDoubles(Channel(packed, 0)), g = ToDoubles(Channel(packed, 1)), r = ToDoubles(Channel(packed, 2));
  const __m512i y = _mm512_add_epi32(_mm512_add_epi32(Entries(r, kYFromR), Entries(g, kYFromG)),
                                     _mm512_add_epi32(Entries(b, kYFromB), _mm512_set1_epi32(2048)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(luma), Clamped(y));
  const __m512i half = _mm512_set1_epi32(524288);
  const __m512i cb = _mm512_add_epi32(_mm512_add_epi32(Entries(r, kCbFromR), Entries(g, kCbFromG)),
                                      _mm512_add_epi32(Entries(b, kCbFromB), half));
  const __m512i cr = _mm512_add_epi32(_mm512_add_epi32(Entries(r, kCrFromR), Entries(g, kCrFromG)),
                                      _mm512_add_epi32(Entries(b, kCrFromB), half));
  return {Clamp255(_mm512_maskz_srai_epi32(0xFFFF, cb, 12)), Clamp255(_mm512_maskz_srai_epi32(0xFFFF, cr, 12))};
}

// The rounded means of 8 blocks of 2 x 2 from the two rows' 16 values each, as 8 bytes.
NORVEX_AVX512 void StoreMeans(uint8_t* dst, __m512i a, __m512i b) {
  const __m256i words = _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_add_epi32(a, b));
  const __m256i sums = _mm256_madd_epi16(words, _mm256_set1_epi16(1));
  const __m256i means = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(2)), 2);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm256_maskz_cvtepi32_epi8(0xFF, means));
}

}  // namespace

NORVEX_AVX512_ATTR size_t BGR24RowsToI420Avx512(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                                                const uint8_t* src0, const uint8_t* src1, size_t blocks) {
  size_t c = 0;
  for (; c + 8 <= blocks; c += 8) {
    const Ycc16 a = RowToYcc(y0 + 2 * c, src0 + 6 * c), b = RowToYcc(y1 + 2 * c, src1 + 6 * c);
    StoreMeans(cb + c, a.cb, b.cb);
    StoreMeans(cr + c, a.cr, b.cr);
  }
  return c;
}

NORVEX_AVX512_ATTR size_t MosaicRowsToBayerAvx512(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1,
                                                  size_t cells) {
  size_t c = 0;
  for (; c + 16 <= cells; c += 16) {
    const BytePairs top = LoadPairs(s0 + 2 * c), bottom = LoadPairs(s1 + 2 * c);  // Y1 Cb, Cr Y2
    const MatrixSums m = CellSums(top.low, top.high, bottom.low);
    const __m512i r = Shifted(m.r), b = Shifted(m.b);
    // The second green: its own luma and the cell's R and B bytes (the blue term's half is +0.5).
    const __m512i g2 = _mm512_add_epi32(
        _mm512_add_epi32(Entries(ToDoubles(bottom.high), kSecondGreenY2), Entries(ToDoubles(r), kSecondGreenR)),
        Entries(ToDoubles(b), kSecondGreenB, 0.5));
    StorePairs(d0 + 2 * c, Shifted(m.g), r);
    StorePairs(d1 + 2 * c, b, Shifted(g2));
  }
  return c;
}

NORVEX_AVX512_ATTR size_t MosaicRowsToBGR24HalfAvx512(uint8_t* dst, const uint8_t* s0, const uint8_t* s1,
                                                      size_t cells) {
  size_t c = 0;
  for (; c + 16 <= cells; c += 16) {
    const BytePairs top = LoadPairs(s0 + 2 * c), bottom = LoadPairs(s1 + 2 * c);
    const MatrixSums m = CellSums(top.low, top.high, bottom.low);
    const __m128i ch[3] = {Clamped(m.b), Clamped(m.g), Clamped(m.r)};
    bgr_store::StoreBgr16(dst + 3 * c, ch);
  }
  return c;
}

#undef NORVEX_AVX512
#undef NORVEX_AVX512_ATTR

}  // namespace norvex

#endif  // __x86_64__
