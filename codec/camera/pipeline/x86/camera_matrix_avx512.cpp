// AVX-512 (F, BW, DQ, VL, VBMI) forms of the camera matrix steps and of BGR24 to I420.
// Packed Y Cb Cr pixels, 64 a step: each table term split as step × byte + offset + a residue, the luma
// residues from a rounding high multiply, the chroma ones looked up in byte tables made of the term's own
// entries and summed in one byte, so every sum is the plain form's. BGR24 to I420, 64 pixels a step, the
// same with each term's residue from the rounding high multiply.
// The mosaic cells, 64 a step, the same way: the camera matrix, then the second green from its own luma
// and the cell's clamped R and B bytes. The sums are shifted as in the plain form and the 0..255 clamp
// is a saturation over their range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/byte_matrix_avx512.h"
#include "codec/color/convert/x86/bgr_store_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

using byte_matrix512::ByteMatrix;
using byte_matrix512::MatrixSteps;

// The rounded means of 32 blocks of 2 x 2 from two rows of 64 bytes each, as 32 bytes.
NORVEX_AVX512 void StoreMeans(uint8_t* dst, __m512i a, __m512i b) {
  const __m512i ones = _mm512_set1_epi8(1);
  const __m512i sums = _mm512_add_epi16(_mm512_maddubs_epi16(a, ones), _mm512_maddubs_epi16(b, ones));
  const __m512i means = _mm512_srli_epi16(_mm512_add_epi16(sums, _mm512_set1_epi16(2)), 2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, means));
}

// A matrix split once: the tables are built at load and never change, and splitting them per row
// pair cost as much as converting a 320-pixel row.
struct Split {
  ByteMatrix m;
  bool ok;
};
Split MakeSplit(const int32_t* const (&tables)[3][3], const int32_t (&add)[3]) {
  Split s;
  s.ok = byte_matrix512::SplitMatrix(s.m, tables, add);
  return s;
}
const Split& CameraMatrixSplit() {
  const CameraMatrixTableSet& t = QJPGTables.CameraMatrix;
  static const Split split =
      MakeSplit({{t.B_Y, t.B_Cb, nullptr}, {t.G_Y, t.G_Cb, t.G_Cr}, {t.R_Y, t.R_Cb, t.R_Cr}}, {0, 0, 0});
  return split;
}
// BGR24 to I420's terms as step × x + offset + e(x) with e(x) = (x × factor + 2^14) >> 15, the rounding
// high multiply, each checked against all 256 entries of its table; ok false if a term does not fit.
struct HighMultiplySplit {
  ByteMatrix m;  // the steps and offsets (no byte tables)
  int16_t factor[3][3];
  bool ok;
};

bool FitHighMultiply(const int32_t* table, int32_t& step, int16_t& factor) {
  const int32_t slope = (table[255] - table[0]) / 255;
  for (int32_t a = slope - 2; a <= slope + 2; ++a) {
    const int32_t guess = (table[255] - table[0] - 255 * a) * 32768 / 255;
    for (int32_t f = guess - 64; f <= guess + 64; ++f) {
      if (f < -32768 || f > 32767) continue;
      bool all = true;
      for (int32_t j = 0; j < 256 && all; ++j) all = table[j] - table[0] - a * j == (j * f + 16384) >> 15;
      if (all) {
        step = a;
        factor = static_cast<int16_t>(f);
        return true;
      }
    }
  }
  return false;
}

const HighMultiplySplit& RgbToYccSplit() {
  static const HighMultiplySplit split = [] {
    const RgbToYccTableSet& t = QJPGTables.RgbToYcc;
    const int32_t* const tables[3][3] = {{t.Y_B, t.Y_G, t.Y_R}, {t.Cb_B, t.Cb_G, t.Cb_R}, {t.Cr_B, t.Cr_G, t.Cr_R}};
    const int32_t add[3] = {2048, 524288, 524288};
    HighMultiplySplit s{};
    s.ok = true;
    for (int o = 0; o < 3; ++o) {
      s.m.offset[o] = add[o];
      for (int i = 0; i < 3; ++i) {
        s.ok = s.ok && FitHighMultiply(tables[o][i], s.m.step[o][i], s.factor[o][i]);
        s.m.offset[o] += tables[o][i][0];
      }
    }
    return s;
  }();
  return split;
}
// The second green alone, as output 0 from inputs Y2, R, B.
const Split& SecondGreenSplit() {
  const CameraMatrixTableSet& t = QJPGTables.CameraMatrix;
  static const Split split = MakeSplit({{t.G2_Y2, t.G2_R, t.G2_B}, {}, {}}, {0, 0, 0});
  return split;
}

// Byte permutes of two registers (indexes 64.. pick the second): the even and the odd bytes of 128,
// and the bytes of two registers interleaved, first halves then second halves.
struct PairIndexes {
  alignas(64) uint8_t even[64], odd[64], low[64], high[64];
};
constexpr PairIndexes kPairs = [] {
  PairIndexes t{};
  for (int i = 0; i < 64; ++i) {
    t.even[i] = static_cast<uint8_t>(2 * i);
    t.odd[i] = static_cast<uint8_t>(2 * i + 1);
    t.low[i] = static_cast<uint8_t>(i / 2 + (i & 1) * 64);
    t.high[i] = static_cast<uint8_t>(32 + i / 2 + (i & 1) * 64);
  }
  return t;
}();

// 64 byte pairs at p split into their first and second bytes.
NORVEX_AVX512 void LoadPairs(const uint8_t* p, __m512i& first, __m512i& second) {
  const __m512i a = _mm512_loadu_si512(p), b = _mm512_loadu_si512(p + 64);
  first = _mm512_permutex2var_epi8(a, _mm512_load_si512(kPairs.even), b);
  second = _mm512_permutex2var_epi8(a, _mm512_load_si512(kPairs.odd), b);
}

// 64 byte pairs (first, second) stored at p.
NORVEX_AVX512 void StorePairs(uint8_t* p, __m512i first, __m512i second) {
  _mm512_storeu_si512(p, _mm512_permutex2var_epi8(first, _mm512_load_si512(kPairs.low), second));
  _mm512_storeu_si512(p + 64, _mm512_permutex2var_epi8(first, _mm512_load_si512(kPairs.high), second));
}

}  // namespace

namespace {

// The packed conversion's terms: each luma term by the rounding high multiply, each chroma term as
// step × byte + offset + a byte of its narrowest step, and an output's chroma bytes summed in one byte
// (ok only when every luma term fits and each output's chroma bytes span at most 0..255 together).
struct PackedSplit {
  ByteMatrix m;  // steps, offsets and the chroma bytes (blue has no Cr term: its bytes stay zero)
  int16_t lumaFactor[3];
  bool ok;
};

// The step of slope - 2 .. slope + 2 leaving the narrowest span of bytes; returns the span.
int32_t SplitNarrowest(const int32_t* table, uint8_t* bytes, int32_t& step, int32_t& offset) {
  const int32_t slope = (table[255] - table[0]) / 255;
  int32_t best = -1;
  for (int32_t a = slope - 2; a <= slope + 2; ++a) {
    int32_t low = table[0], high = table[0];
    for (int32_t j = 1; j < 256; ++j) {
      low = table[j] - a * j < low ? table[j] - a * j : low;
      high = table[j] - a * j > high ? table[j] - a * j : high;
    }
    if (a < -32768 || a > 32767 || (best >= 0 && high - low >= best)) continue;
    best = high - low;
    step = a;
    offset = low;
  }
  if (best < 0 || best > 255) return 256;
  for (int32_t j = 0; j < 256; ++j) bytes[j] = static_cast<uint8_t>(table[j] - step * j - offset);
  return best;
}

const PackedSplit& PackedYccSplit() {
  static const PackedSplit split = [] {
    const CameraMatrixTableSet& t = QJPGTables.CameraMatrix;
    const int32_t* const tables[3][3] = {{t.B_Y, t.B_Cb, nullptr}, {t.G_Y, t.G_Cb, t.G_Cr}, {t.R_Y, t.R_Cb, t.R_Cr}};
    PackedSplit s{};
    s.ok = true;
    for (int o = 0; o < 3; ++o) {
      s.ok = s.ok && FitHighMultiply(tables[o][0], s.m.step[o][0], s.lumaFactor[o]);
      s.m.offset[o] = tables[o][0][0];
      int32_t span = 0;
      for (int i = 1; i < 3; ++i) {
        if (tables[o][i] == nullptr) continue;
        int32_t offset = 0;
        span += SplitNarrowest(tables[o][i], s.m.bytes[o][i], s.m.step[o][i], offset);
        s.m.offset[o] += offset;
      }
      s.ok = s.ok && span <= 255;
    }
    return s;
  }();
  return split;
}

// Output o of 64 pixels clamped to 0..255 from the steps' products and the byte terms e (in words, in
// the unpacks' order).
NORVEX_AVX512 __m512i TermsOutput(const MatrixSteps& steps, const byte_matrix512::MatrixInputs& x, __m512i eLow,
                                  __m512i eHigh, int o) {
  const __m512i low =
      byte_matrix512::Sums(x.low[0], x.low[1], x.low[2], eLow, steps.first[o], steps.second[o], steps.offset[o]);
  const __m512i high =
      byte_matrix512::Sums(x.high[0], x.high[1], x.high[2], eHigh, steps.first[o], steps.second[o], steps.offset[o]);
  return _mm512_packus_epi16(low, high);  // the 0..255 clamp
}

// 64 pixels of output o: the luma residue in words beside the chroma bytes' sum.
NORVEX_AVX512 __m512i PackedOutput(const MatrixSteps& steps, const byte_matrix512::MatrixInputs& x,
                                   const __m512i lumaFactor, __m512i bytes, int o) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i eLow = _mm512_add_epi16(_mm512_unpacklo_epi8(bytes, zero), _mm512_mulhrs_epi16(x.low[0], lumaFactor));
  const __m512i eHigh = _mm512_add_epi16(_mm512_unpackhi_epi8(bytes, zero), _mm512_mulhrs_epi16(x.high[0], lumaFactor));
  return TermsOutput(steps, x, eLow, eHigh, o);
}

NORVEX_AVX512_ATTR size_t PackedYccSteps(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width,
                                         size_t rows) {
  if (width < 64) return 0;
  const PackedSplit& s = PackedYccSplit();
  if (!s.ok) return 0;
  const MatrixSteps steps = byte_matrix512::LoadSteps(s.m);
  const byte_table512::ByteTable blueCb = byte_table512::LoadTable(s.m.bytes[0][1]);
  const byte_table512::ByteTable greenCb = byte_table512::LoadTable(s.m.bytes[1][1]);
  const byte_table512::ByteTable greenCr = byte_table512::LoadTable(s.m.bytes[1][2]);
  const byte_table512::ByteTable redCb = byte_table512::LoadTable(s.m.bytes[2][1]);
  const byte_table512::ByteTable redCr = byte_table512::LoadTable(s.m.bytes[2][2]);
  const __m512i blueF = _mm512_set1_epi16(s.lumaFactor[0]), greenF = _mm512_set1_epi16(s.lumaFactor[1]),
                redF = _mm512_set1_epi16(s.lumaFactor[2]);
  const size_t n = width / 64 * 64;
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* from = src + 3 * width * y;
    uint8_t* to = dst + ptrdiff_t(y) * dstStride;
    for (size_t i = 0; i < n; i += 64) {
      __m512i in[3];
      bgr_store512::LoadBgr64(from + 3 * i, in);  // Y, Cb, Cr
      const byte_matrix512::MatrixInputs x = byte_matrix512::Widen(in);
      using byte_table512::Look;
      const __m512i b = PackedOutput(steps, x, blueF, Look(blueCb, in[1]), 0);
      const __m512i g = PackedOutput(steps, x, greenF, _mm512_add_epi8(Look(greenCb, in[1]), Look(greenCr, in[2])), 1);
      const __m512i r = PackedOutput(steps, x, redF, _mm512_add_epi8(Look(redCb, in[1]), Look(redCr, in[2])), 2);
      bgr_store512::StoreBgr64(to + 3 * i, b, g, r);
    }
  }
  return n;
}

}  // namespace

// Tables that do not fit go to the AVX2 form, as do the last pixels of rows of 16 pixels or more left.
NORVEX_AVX512_ATTR size_t PackedYccRowsToBGR24Avx512(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                                                     size_t width, size_t rows) {
  const size_t n = PackedYccSteps(dst, dstStride, src, width, rows);
  if (width - n < 16) return n;
  return n + PackedYccRowPartsToBGR24Avx2(dst + 3 * n, dstStride, src + 3 * n, width, width - n, rows);
}

namespace {

// Output o of 64 pixels clamped to 0..255: the e(x) terms summed in words beside the steps' products.
NORVEX_AVX512 __m512i HighMultiplyOutput(const HighMultiplySplit& s, const MatrixSteps& steps,
                                         const byte_matrix512::MatrixInputs& x, int o) {
  __m512i eLow = _mm512_setzero_si512(), eHigh = _mm512_setzero_si512();
  for (int i = 0; i < 3; ++i) {
    const __m512i f = _mm512_set1_epi16(s.factor[o][i]);
    eLow = _mm512_add_epi16(eLow, _mm512_mulhrs_epi16(x.low[i], f));
    eHigh = _mm512_add_epi16(eHigh, _mm512_mulhrs_epi16(x.high[i], f));
  }
  return TermsOutput(steps, x, eLow, eHigh, o);
}

NORVEX_AVX512_ATTR size_t RgbToYccSteps(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0,
                                        const uint8_t* src1, size_t blocks) {
  if (blocks < 32) return 0;
  const HighMultiplySplit& s = RgbToYccSplit();
  if (!s.ok) return 0;
  const MatrixSteps steps = byte_matrix512::LoadSteps(s.m);
  size_t c = 0;
  for (; c + 32 <= blocks; c += 32) {
    __m512i in[3];
    bgr_store512::LoadBgr64(src0 + 6 * c, in);
    const byte_matrix512::MatrixInputs a = byte_matrix512::Widen(in);
    bgr_store512::LoadBgr64(src1 + 6 * c, in);
    const byte_matrix512::MatrixInputs b = byte_matrix512::Widen(in);
    _mm512_storeu_si512(y0 + 2 * c, HighMultiplyOutput(s, steps, a, 0));
    _mm512_storeu_si512(y1 + 2 * c, HighMultiplyOutput(s, steps, b, 0));
    StoreMeans(cb + c, HighMultiplyOutput(s, steps, a, 1), HighMultiplyOutput(s, steps, b, 1));
    StoreMeans(cr + c, HighMultiplyOutput(s, steps, a, 2), HighMultiplyOutput(s, steps, b, 2));
  }
  return c;
}

}  // namespace

// Tables that do not fit the high multiply go to the AVX2 form, as do the blocks left.
NORVEX_AVX512_ATTR size_t BGR24RowsToI420Avx512(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0,
                                                const uint8_t* src1, size_t blocks) {
  const size_t n = RgbToYccSteps(y0, y1, cb, cr, src0, src1, blocks);
  return n + BGR24RowsToI420Avx2(y0 + 2 * n, y1 + 2 * n, cb + n, cr + n, src0 + 6 * n, src1 + 6 * n, blocks - n);
}

namespace {

// 64 cells from c on.
NORVEX_AVX512 void BayerStep(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t c,
                             const Split& matrix, const MatrixSteps& steps, const Split& green,
                             const MatrixSteps& greenSteps) {
  __m512i in[3], y2;  // Y1, Cb, Cr
  LoadPairs(s0 + 2 * c, in[0], in[1]);
  LoadPairs(s1 + 2 * c, in[2], y2);
  const byte_matrix512::MatrixInputs x = byte_matrix512::Widen(in);
  const __m512i b = byte_matrix512::Output(matrix.m, steps, x, 0);
  const __m512i g = byte_matrix512::Output(matrix.m, steps, x, 1);
  const __m512i r = byte_matrix512::Output(matrix.m, steps, x, 2);
  const __m512i second[3] = {y2, r, b};
  const __m512i g2 = byte_matrix512::Output(green.m, greenSteps, byte_matrix512::Widen(second), 0);
  StorePairs(d0 + 2 * c, g, r);
  StorePairs(d1 + 2 * c, b, g2);
}

NORVEX_AVX512 void HalfStep(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t c, const Split& matrix,
                            const MatrixSteps& steps) {
  __m512i in[3], y2, out[3];
  LoadPairs(s0 + 2 * c, in[0], in[1]);
  LoadPairs(s1 + 2 * c, in[2], y2);
  byte_matrix512::Apply(matrix.m, steps, in, out);
  bgr_store512::StoreBgr64(dst + 3 * c, out[0], out[1], out[2]);
}

}  // namespace

// Rows of at least 64 cells end with a step over cells already written (the same bytes again);
// shorter rows go to the AVX2 form.
NORVEX_AVX512_ATTR size_t MosaicRowsToBayerAvx512(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1,
                                                  size_t cells) {
  const Split& matrix = CameraMatrixSplit();
  const Split& green = SecondGreenSplit();
  if (cells < 64 || !matrix.ok || !green.ok) return MosaicRowsToBayerAvx2(d0, d1, s0, s1, cells);
  const MatrixSteps steps = byte_matrix512::LoadSteps(matrix.m), greenSteps = byte_matrix512::LoadSteps(green.m);
  size_t c = 0;
  for (; c + 64 <= cells; c += 64) BayerStep(d0, d1, s0, s1, c, matrix, steps, green, greenSteps);
  if (c < cells) BayerStep(d0, d1, s0, s1, cells - 64, matrix, steps, green, greenSteps);
  return cells;
}

NORVEX_AVX512_ATTR size_t MosaicRowsToBGR24HalfAvx512(uint8_t* dst, const uint8_t* s0, const uint8_t* s1,
                                                      size_t cells) {
  const Split& matrix = CameraMatrixSplit();
  if (cells < 64 || !matrix.ok) return MosaicRowsToBGR24HalfAvx2(dst, s0, s1, cells);
  const MatrixSteps steps = byte_matrix512::LoadSteps(matrix.m);
  size_t c = 0;
  for (; c + 64 <= cells; c += 64) HalfStep(dst, s0, s1, c, matrix, steps);
  if (c < cells) HalfStep(dst, s0, s1, cells - 64, matrix, steps);
  return cells;
}

}  // namespace norvex

#endif  // __x86_64__
