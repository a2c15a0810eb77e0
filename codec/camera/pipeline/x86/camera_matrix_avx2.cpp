// AVX2 forms of packed Y Cb Cr pixels to BGR24 through the camera matrix and of BGR24 to I420, 16
// pixels a step, in integer lanes. Each table entry trunc(k × x ± 0.5) (x = j − bias, the half taking
// k's sign) equals w·x + mulhrs(x, f) + a(x), where w = floor(k), f is the fraction k − w in 2^-15 to
// the nearest, mulhrs(x, f) = (x·f + 2^14) >> 15 (the rounding high multiply), and a(x) is 0 for x >= 0
// and −1 (k < 0) or +1 (k > 0) for x < 0; the static_asserts below check this for every byte and
// every coefficient. The fractions of a sum's entries are added in 16-bit lanes, and the w·x terms
// are added to them in 32-bit lanes by pmaddwd; the sums are shifted as in the plain form and the
// 0..255 clamp is a saturation over their range.
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/bgr_store_avx2.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// One coefficient k split as above.
struct Coefficient {
  int16_t whole, fraction;
  bool negative;
  constexpr explicit Coefficient(double k)
      : whole(
            static_cast<int16_t>(static_cast<int32_t>(k) > k ? static_cast<int32_t>(k) - 1 : static_cast<int32_t>(k))),
        fraction(static_cast<int16_t>((k - whole) * 32768 + 0.5)),
        negative(k < 0) {}
};

// Every entry of the table of k over x = j − bias, j = 0..255, from the split.
constexpr bool SplitGivesTable(double k, int bias) {
  const Coefficient c(k);
  for (int j = 0; j < 256; ++j) {
    const int x = j - bias;
    const int32_t entry = static_cast<int32_t>(k * x + (k > 0 ? 0.5 : -0.5));
    const int32_t high = (((x * c.fraction) >> 14) + 1) >> 1;
    const int32_t sign = x < 0 ? (c.negative ? -1 : 1) : 0;
    if (entry != c.whole * x + high + sign) return false;
  }
  return true;
}
// The second green's blue term takes +0.5 with k < 0: trunc(k × x + 0.5) is w·x + mulhrs(x, f) + (x > 0).
constexpr bool SplitGivesRaisedTable(double k) {
  const Coefficient c(k);
  for (int x = 0; x < 256; ++x) {
    const int32_t high = (((x * c.fraction) >> 14) + 1) >> 1;
    if (static_cast<int32_t>(k * x + 0.5) != c.whole * x + high + (x > 0)) return false;
  }
  return true;
}
static_assert(SplitGivesTable(kSecondGreenY2, 0) && SplitGivesTable(kSecondGreenR, 0) && kSecondGreenB < 0 &&
              SplitGivesRaisedTable(kSecondGreenB));
static_assert(SplitGivesTable(kMatrixRY, 0) && SplitGivesTable(kMatrixRCb, 128) && SplitGivesTable(kMatrixRCr, 128));
static_assert(SplitGivesTable(kMatrixGY, 0) && SplitGivesTable(kMatrixGCb, 128) && SplitGivesTable(kMatrixGCr, 128));
static_assert(SplitGivesTable(kMatrixBY, 0) && SplitGivesTable(kMatrixBCb, 128));
static_assert(SplitGivesTable(kYFromR, 0) && SplitGivesTable(kYFromG, 0) && SplitGivesTable(kYFromB, 0));
static_assert(SplitGivesTable(kCbFromR, 0) && SplitGivesTable(kCbFromG, 0) && SplitGivesTable(kCbFromB, 0));
static_assert(SplitGivesTable(kCrFromR, 0) && SplitGivesTable(kCrFromG, 0) && SplitGivesTable(kCrFromB, 0));

// Byte 3i + c of 48 packed bytes taken from 16-byte block j into byte i; -1 gives zero.
struct PackedChannels {
  alignas(16) int8_t m[3][3][16];  // [channel][block][byte]
  constexpr PackedChannels() : m{} {
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 16; ++i) {
          const int at = 3 * i + c - 16 * j;
          m[c][j][i] = at >= 0 && at < 16 ? int8_t(at) : int8_t(-1);
        }
  }
};
constexpr PackedChannels kChannels;

// Channel c of 16 packed pixels (48 bytes at p) as words, in pixel order.
NORVEX_AVX2 __m256i Channel(const uint8_t* p, int c) {
  __m128i bytes = _mm_setzero_si128();
  for (int j = 0; j < 3; ++j) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
    bytes = _mm_or_si128(bytes,
                         _mm_shuffle_epi8(block, _mm_load_si128(reinterpret_cast<const __m128i*>(kChannels.m[c][j]))));
  }
  return _mm256_cvtepu8_epi16(bytes);
}

// The fraction terms of one table for 16 words x; signedInput when x can be negative.
NORVEX_AVX2 __m256i Fraction(__m256i x, Coefficient c, bool signedInput) {
  __m256i f = _mm256_mulhrs_epi16(x, _mm256_set1_epi16(c.fraction));
  if (signedInput) {
    const __m256i below = _mm256_srai_epi16(x, 15);  // −1 where x < 0
    f = c.negative ? _mm256_add_epi16(f, below) : _mm256_sub_epi16(f, below);
  }
  return f;
}

NORVEX_AVX2 __m256i Pair(int16_t a, int16_t b) {
  return _mm256_set1_epi32(
      static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}

// A sum of table entries over 16 pixels, as int32: pixels 0-3 | 8-11 in lo, 4-7 | 12-15 in hi (the
// order of the 16-bit unpacks).
struct Sums {
  __m256i lo, hi;
};

// wa·a + wb·b + wc·c + fractions + constant; xy the words (a, b) interleaved.
NORVEX_AVX2 Sums Sum(const Sums& ab, __m256i c, __m256i fractions, __m256i wab, int16_t wc, int32_t constant) {
  const __m256i wc1 = Pair(wc, 1), k = _mm256_set1_epi32(constant);
  return {_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(ab.lo, wab), k),
                           _mm256_madd_epi16(_mm256_unpacklo_epi16(c, fractions), wc1)),
          _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(ab.hi, wab), k),
                           _mm256_madd_epi16(_mm256_unpackhi_epi16(c, fractions), wc1))};
}

// (sum >> 12) saturated to 16 bits, in pixel order.
NORVEX_AVX2 __m256i Shifted(const Sums& s) {
  return _mm256_packs_epi32(_mm256_srai_epi32(s.lo, 12), _mm256_srai_epi32(s.hi, 12));
}

// Words clamped to 0..255 as 16 bytes.
NORVEX_AVX2 __m128i Bytes(__m256i words) {
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

NORVEX_AVX2 Sums Interleave(__m256i a, __m256i b) { return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)}; }

// The camera matrix of 16 pixels (luma, chroma bytes as words): (sum >> 12) of B, G and R saturated
// to 16 bits, in pixel order.
struct Matrix16 {
  __m256i b, g, r;
};
NORVEX_AVX2 Matrix16 CameraMatrix(__m256i y, __m256i cbBytes, __m256i crBytes) {
  constexpr Coefficient ry(kMatrixRY), rcb(kMatrixRCb), rcr(kMatrixRCr);
  constexpr Coefficient gy(kMatrixGY), gcb(kMatrixGCb), gcr(kMatrixGCr);
  constexpr Coefficient by(kMatrixBY), bcb(kMatrixBCb);
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i cb = _mm256_sub_epi16(cbBytes, bias), cr = _mm256_sub_epi16(crBytes, bias);
  const Sums ycb = Interleave(y, cb);
  const __m256i rf =
      _mm256_add_epi16(_mm256_add_epi16(Fraction(y, ry, false), Fraction(cb, rcb, true)), Fraction(cr, rcr, true));
  const __m256i gf =
      _mm256_add_epi16(_mm256_add_epi16(Fraction(y, gy, false), Fraction(cb, gcb, true)), Fraction(cr, gcr, true));
  const __m256i bf = _mm256_add_epi16(Fraction(y, by, false), Fraction(cb, bcb, true));
  return {Shifted(Sum(ycb, _mm256_setzero_si256(), bf, Pair(by.whole, bcb.whole), 0, 0)),
          Shifted(Sum(ycb, cr, gf, Pair(gy.whole, gcb.whole), gcr.whole, 0)),
          Shifted(Sum(ycb, cr, rf, Pair(ry.whole, rcb.whole), rcr.whole, 0))};
}

// Words clamped to 0..255.
NORVEX_AVX2 __m256i Clamp255(__m256i v) {
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// The low and high bytes of 16 byte pairs (32 bytes at p), as words.
struct BytePairs {
  __m256i low, high;
};
NORVEX_AVX2 BytePairs LoadPairs(const uint8_t* p) {
  const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return {_mm256_and_si256(words, _mm256_set1_epi16(0xFF)), _mm256_srli_epi16(words, 8)};
}

// Words in 0..255 as the byte pairs low, high at p.
NORVEX_AVX2 void StorePairs(uint8_t* p, __m256i low, __m256i high) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(low, _mm256_slli_epi16(high, 8)));
}

}  // namespace

NORVEX_AVX2_ATTR size_t PackedYccRowToBGR24Avx2(uint8_t* dst, const uint8_t* src, size_t pixels) {
  size_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const uint8_t* p = src + 3 * i;
    const Matrix16 m = CameraMatrix(Channel(p, 0), Channel(p, 1), Channel(p, 2));
    const __m128i ch[3] = {Bytes(m.b), Bytes(m.g), Bytes(m.r)};
    bgr_store::StoreBgr16(dst + 3 * i, ch);
  }
  return i;
}

NORVEX_AVX2_ATTR size_t PackedYccRowPartsToBGR24Avx2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                                                     size_t width, size_t count, size_t rows) {
  size_t n = 0;
  for (size_t y = 0; y < rows; ++y)
    n = PackedYccRowToBGR24Avx2(dst + ptrdiff_t(y) * dstStride, src + 3 * width * y, count);
  return n;
}

NORVEX_AVX2_ATTR size_t PackedYccRowsToBGR24Avx2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width,
                                                 size_t rows) {
  return PackedYccRowPartsToBGR24Avx2(dst, dstStride, src, width, width, rows);
}

NORVEX_AVX2_ATTR size_t MosaicRowsToBayerAvx2(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1,
                                              size_t cells) {
  constexpr Coefficient gy2(kSecondGreenY2), gr(kSecondGreenR), gb(kSecondGreenB);
  size_t c = 0;
  for (; c + 16 <= cells; c += 16) {
    const BytePairs top = LoadPairs(s0 + 2 * c), bottom = LoadPairs(s1 + 2 * c);  // Y1 Cb, Cr Y2
    const Matrix16 m = CameraMatrix(top.low, top.high, bottom.low);
    const __m256i r = Clamp255(m.r), b = Clamp255(m.b), y2 = bottom.high;
    // The second green: its own luma and the cell's R and B bytes.
    const __m256i fractions = _mm256_sub_epi16(
        _mm256_add_epi16(_mm256_add_epi16(Fraction(y2, gy2, false), Fraction(r, gr, false)), Fraction(b, gb, false)),
        _mm256_cmpgt_epi16(b, _mm256_setzero_si256()));
    const __m256i g2 = Shifted(Sum(Interleave(y2, r), b, fractions, Pair(gy2.whole, gr.whole), gb.whole, 0));
    StorePairs(d0 + 2 * c, Clamp255(m.g), r);
    StorePairs(d1 + 2 * c, b, Clamp255(g2));
  }
  return c;
}

NORVEX_AVX2_ATTR size_t MosaicRowsToBGR24HalfAvx2(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells) {
  size_t c = 0;
  for (; c + 16 <= cells; c += 16) {
    const BytePairs top = LoadPairs(s0 + 2 * c), bottom = LoadPairs(s1 + 2 * c);
    const Matrix16 m = CameraMatrix(top.low, top.high, bottom.low);
    const __m128i ch[3] = {Bytes(m.b), Bytes(m.g), Bytes(m.r)};
    bgr_store::StoreBgr16(dst + 3 * c, ch);
  }
  return c;
}

namespace {

struct Chroma16 {
  __m256i cb, cr;  // clamped chroma of each pixel, words in pixel order
};

// 16 BGR24 pixels: their 16 luma bytes stored, their chroma returned.
NORVEX_AVX2 Chroma16 RowToYcc(uint8_t* luma, const uint8_t* src) {
  constexpr Coefficient yr(kYFromR), yg(kYFromG), yb(kYFromB);
  constexpr Coefficient cbr(kCbFromR), cbg(kCbFromG), cbb(kCbFromB);
  constexpr Coefficient crr(kCrFromR), crg(kCrFromG), crb(kCrFromB);
  const __m256i b = Channel(src, 0), g = Channel(src, 1), r = Channel(src, 2);
  const Sums rg = Interleave(r, g);
  const auto fractions = [&](Coefficient kr, Coefficient kg, Coefficient kb) NORVEX_AVX2_ATTR {
    return _mm256_add_epi16(_mm256_add_epi16(Fraction(r, kr, false), Fraction(g, kg, false)), Fraction(b, kb, false));
  };
  const __m256i y = Shifted(Sum(rg, b, fractions(yr, yg, yb), Pair(yr.whole, yg.whole), yb.whole, 2048));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(luma), Bytes(y));
  const __m256i cb = Shifted(Sum(rg, b, fractions(cbr, cbg, cbb), Pair(cbr.whole, cbg.whole), cbb.whole, 524288));
  const __m256i cr = Shifted(Sum(rg, b, fractions(crr, crg, crb), Pair(crr.whole, crg.whole), crb.whole, 524288));
  return {Clamp255(cb), Clamp255(cr)};
}

// The rounded means of 8 blocks of 2 x 2 from the two rows' 16 words each, as 8 bytes.
NORVEX_AVX2 void StoreMeans(uint8_t* dst, __m256i a, __m256i b) {
  const __m256i sums = _mm256_madd_epi16(_mm256_add_epi16(a, b), _mm256_set1_epi16(1));  // blocks in order
  const __m256i means = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(2)), 2);
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(means), _mm256_extracti128_si256(means, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
}

}  // namespace

NORVEX_AVX2_ATTR size_t BGR24RowsToI420Avx2(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0,
                                            const uint8_t* src1, size_t blocks) {
  size_t c = 0;
  for (; c + 8 <= blocks; c += 8) {
    const Chroma16 a = RowToYcc(y0 + 2 * c, src0 + 6 * c), b = RowToYcc(y1 + 2 * c, src1 + 6 * c);
    StoreMeans(cb + c, a.cb, b.cb);
    StoreMeans(cr + c, a.cr, b.cr);
  }
  return c;
}

}  // namespace norvex

#endif  // __x86_64__
