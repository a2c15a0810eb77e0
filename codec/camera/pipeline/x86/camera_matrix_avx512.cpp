// AVX-512 (F, BW, DQ, VL, VBMI) forms of the camera matrix steps and of BGR24 to I420.
// Packed Y Cb Cr pixels and BGR24 to I420, 64 pixels a step: each table term split as step × byte +
// offset + a byte looked up in a table made of the term's own entries, so every sum is the plain form's.
// The mosaic cells, 16 a step: each table entry trunc(k × (j − bias) ± 0.5) recomputed as the same two
// double operations (product, then sum) and the same truncating conversion, so it is the table's integer.
// The sums are shifted as in the plain form and the 0..255 clamp is a saturation over their range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/bgr_store_avx2.h"
#include "codec/camera/pipeline/x86/byte_matrix_avx512.h"
#include "codec/color/convert/x86/bgr_store_avx512.h"

namespace norvex {

namespace {

#define NORVEX_AVX512_ATTR __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define NORVEX_AVX512 NORVEX_AVX512_ATTR inline

using byte_matrix512::ByteMatrix;
using byte_matrix512::MatrixSteps;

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

// Clamped to 0..255, as int32.
NORVEX_AVX512 __m512i Clamp255(__m512i v) {
  constexpr __mmask16 kAll = 0xFFFF;
  return _mm512_maskz_min_epi32(kAll, _mm512_maskz_max_epi32(kAll, v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

NORVEX_AVX512 __m512i Shifted(__m512i sum) { return Clamp255(_mm512_maskz_srai_epi32(0xFFFF, sum, 12)); }

// The rounded means of 32 blocks of 2 x 2 from two rows of 64 bytes each, as 32 bytes.
NORVEX_AVX512 void StoreMeans(uint8_t* dst, __m512i a, __m512i b) {
  const __m512i ones = _mm512_set1_epi8(1);
  const __m512i sums = _mm512_add_epi16(_mm512_maddubs_epi16(a, ones), _mm512_maddubs_epi16(b, ones));
  const __m512i means = _mm512_srli_epi16(_mm512_add_epi16(sums, _mm512_set1_epi16(2)), 2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, means));
}

// A kernel's tables split once on first use (they are built at load and never change).
struct SplitTables {
  ByteMatrix m;
  bool ok = false;
};

}  // namespace

NORVEX_AVX512_ATTR size_t PackedYccRowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pixels) {
  static const SplitTables split = [] {
    const CameraMatrixTableSet& t = QJPGTables.CameraMatrix;
    const int32_t* const tables[3][3] = {{t.B_Y, t.B_Cb, nullptr}, {t.G_Y, t.G_Cb, t.G_Cr}, {t.R_Y, t.R_Cb, t.R_Cr}};
    SplitTables s;
    s.ok = byte_matrix512::SplitMatrix(s.m, tables, {0, 0, 0});
    return s;
  }();
  if (pixels < 64 || !split.ok) return 0;
  const ByteMatrix& m = split.m;
  const MatrixSteps steps = byte_matrix512::LoadSteps(m);
  size_t i = 0;
  for (; i + 64 <= pixels; i += 64) {
    __m512i in[3], out[3];
    bgr_store512::LoadBgr64(src + 3 * i, in);  // Y, Cb, Cr
    byte_matrix512::Apply(m, steps, in, out);
    bgr_store512::StoreBgr64(dst + 3 * i, out[0], out[1], out[2]);
  }
  return i;
}

NORVEX_AVX512_ATTR size_t BGR24RowsToI420Avx512(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                                                const uint8_t* src0, const uint8_t* src1, size_t blocks) {
  static const SplitTables split = [] {
    const RgbToYccTableSet& t = QJPGTables.RgbToYcc;
    const int32_t* const tables[3][3] = {{t.Y_B, t.Y_G, t.Y_R}, {t.Cb_B, t.Cb_G, t.Cb_R}, {t.Cr_B, t.Cr_G, t.Cr_R}};
    SplitTables s;
    s.ok = byte_matrix512::SplitMatrix(s.m, tables, {2048, 524288, 524288});
    return s;
  }();
  if (blocks < 32 || !split.ok) return 0;
  const ByteMatrix& m = split.m;
  const MatrixSteps steps = byte_matrix512::LoadSteps(m);
  size_t c = 0;
  for (; c + 32 <= blocks; c += 32) {
    __m512i in[3], a[3], b[3];
    bgr_store512::LoadBgr64(src0 + 6 * c, in);
    byte_matrix512::Apply(m, steps, in, a);
    bgr_store512::LoadBgr64(src1 + 6 * c, in);
    byte_matrix512::Apply(m, steps, in, b);
    _mm512_storeu_si512(y0 + 2 * c, a[0]);
    _mm512_storeu_si512(y1 + 2 * c, b[0]);
    StoreMeans(cb + c, a[1], b[1]);
    StoreMeans(cr + c, a[2], b[2]);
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
