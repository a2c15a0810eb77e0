// The inverse DCT of two blocks at once in 16-bit lanes: row r of the first block in the low half of a
// register, of the second in the high half. The products go through pmaddwd (16 x 16 bits summed in 32
// bits, exact), each is shifted as in the plain form and packed back to 16 bits. For a block whose
// coefficients' absolute values sum to at most kInverseDct16Limit, every step of the plain form stays
// within 3.93 times that sum plus 43 (the largest gain from one coefficient to any step, plus the slop of
// the shifts), which fits 16 bits, so this form gives the plain form's bytes; other blocks take the
// 32-bit form. Only the last sums (before the rounding) saturate: a saturated value clamps the same way.
#include "codec/core/x86/inverse_dct_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/inverse_dct.h"
#include "codec/core/x86/block_store_x86.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

// The constant pair (c0, c1) in every 32-bit lane: pmaddwd with (x, y) interleaved gives c0 x + c1 y.
NORVEX_AVX2 __m256i Pair(int16_t c0, int16_t c1) {
  return _mm256_set1_epi32(
      static_cast<int32_t>(static_cast<uint16_t>(c0) | (uint32_t{static_cast<uint16_t>(c1)} << 16)));
}

// (c0 x + c1 y) >> 9 in every 16-bit lane, from lo/hi = x and y interleaved.
NORVEX_AVX2 __m256i Dot(__m256i lo, __m256i hi, __m256i c) {
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(lo, c), 9),
                            _mm256_srai_epi32(_mm256_madd_epi16(hi, c), 9));
}

template <bool kSaturate>
NORVEX_AVX2 __m256i Add(__m256i x, __m256i y) {
  return kSaturate ? _mm256_adds_epi16(x, y) : _mm256_add_epi16(x, y);
}
template <bool kSaturate>
NORVEX_AVX2 __m256i Sub(__m256i x, __m256i y) {
  return kSaturate ? _mm256_subs_epi16(x, y) : _mm256_sub_epi16(x, y);
}

// The butterfly's second half from the products a0..a3 and b0..b3; the row pass's last sums saturate:
// beyond 16 bits the sample clamps to 0 or 255 either way.
template <bool kSaturate>
NORVEX_AVX2 void Butterfly(__m256i a0, __m256i a1, __m256i a2, __m256i a3, __m256i b0, __m256i b1, __m256i b2,
                           __m256i b3, __m256i& x0, __m256i& x1, __m256i& x2, __m256i& x3, __m256i& x4, __m256i& x5,
                           __m256i& x6, __m256i& x7) {
  const __m256i e0 = _mm256_add_epi16(a0, a2), e1 = _mm256_add_epi16(a1, a3);
  const __m256i e2 = _mm256_sub_epi16(a1, a3), e3 = _mm256_sub_epi16(a0, a2);
  const __m256i d02 = _mm256_sub_epi16(b0, b2), d13 = _mm256_sub_epi16(b1, b3);
  const __m256i s02 = _mm256_add_epi16(b0, b2), s13 = _mm256_add_epi16(b1, b3);
  const __m256i ld = _mm256_unpacklo_epi16(d02, d13), hd = _mm256_unpackhi_epi16(d02, d13);
  const __m256i m = Dot(ld, hd, Pair(362, -362));
  const __m256i n = Dot(ld, hd, Pair(362, 362));
  x0 = Add<kSaturate>(e0, s02), x1 = Add<kSaturate>(e1, n), x2 = Add<kSaturate>(e2, m), x3 = Add<kSaturate>(e3, s13);
  x4 = Sub<kSaturate>(e3, s13), x5 = Sub<kSaturate>(e2, m), x6 = Sub<kSaturate>(e1, n), x7 = Sub<kSaturate>(e0, s02);
}

// Eight butterflies per block side by side, the steps of the plain form; K = 4 for the column pass.
template <int16_t K>
NORVEX_AVX2 void Idct8(__m256i& x0, __m256i& x1, __m256i& x2, __m256i& x3, __m256i& x4, __m256i& x5, __m256i& x6,
                       __m256i& x7) {
  const __m256i l04 = _mm256_unpacklo_epi16(x0, x4), h04 = _mm256_unpackhi_epi16(x0, x4);
  const __m256i l26 = _mm256_unpacklo_epi16(x2, x6), h26 = _mm256_unpackhi_epi16(x2, x6);
  const __m256i l17 = _mm256_unpacklo_epi16(x1, x7), h17 = _mm256_unpackhi_epi16(x1, x7);
  const __m256i l35 = _mm256_unpacklo_epi16(x3, x5), h35 = _mm256_unpackhi_epi16(x3, x5);
  Butterfly<K == 1>(Dot(l04, h04, Pair(K * 362, K * 362)), Dot(l04, h04, Pair(K * 362, -K * 362)),
                    Dot(l26, h26, Pair(K * 473, K * 196)), Dot(l26, h26, Pair(K * 196, -K * 473)),
                    Dot(l17, h17, Pair(K * 502, K * 100)), Dot(l17, h17, Pair(K * 100, -K * 502)),
                    Dot(l35, h35, Pair(K * 426, K * 284)), Dot(l35, h35, Pair(-K * 284, K * 426)), x0, x1, x2, x3, x4,
                    x5, x6, x7);
}

// Transpose of the 8 x 8 16-bit values in each half.
NORVEX_AVX2 void Transpose(__m256i& r0, __m256i& r1, __m256i& r2, __m256i& r3, __m256i& r4, __m256i& r5, __m256i& r6,
                           __m256i& r7) {
  const __m256i t0 = _mm256_unpacklo_epi16(r0, r1), t1 = _mm256_unpackhi_epi16(r0, r1);
  const __m256i t2 = _mm256_unpacklo_epi16(r2, r3), t3 = _mm256_unpackhi_epi16(r2, r3);
  const __m256i t4 = _mm256_unpacklo_epi16(r4, r5), t5 = _mm256_unpackhi_epi16(r4, r5);
  const __m256i t6 = _mm256_unpacklo_epi16(r6, r7), t7 = _mm256_unpackhi_epi16(r6, r7);
  const __m256i u0 = _mm256_unpacklo_epi32(t0, t2), u1 = _mm256_unpackhi_epi32(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi32(t1, t3), u3 = _mm256_unpackhi_epi32(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi32(t4, t6), u5 = _mm256_unpackhi_epi32(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi32(t5, t7), u7 = _mm256_unpackhi_epi32(t5, t7);
  r0 = _mm256_unpacklo_epi64(u0, u4), r1 = _mm256_unpackhi_epi64(u0, u4);
  r2 = _mm256_unpacklo_epi64(u1, u5), r3 = _mm256_unpackhi_epi64(u1, u5);
  r4 = _mm256_unpacklo_epi64(u2, u6), r5 = _mm256_unpackhi_epi64(u2, u6);
  r6 = _mm256_unpacklo_epi64(u3, u7), r7 = _mm256_unpackhi_epi64(u3, u7);
}

// Row r of both blocks, saturated to 16 bits: a in the low half, b in the high half.
NORVEX_AVX2 __m256i LoadRows(const int32_t* a, const int32_t* b) {
  const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(ra, rb), 0xD8);
}

// (v - 8) / 16 for v < 0 and (v + 8) / 16 otherwise, truncating, is (v + 8 - (v < 0)) >> 4; plus 128.
// The add saturates only where the sample clamps anyway.
NORVEX_AVX2 __m256i RoundAndShift(__m256i v) {
  const __m256i w = _mm256_add_epi16(_mm256_adds_epi16(v, _mm256_set1_epi16(8)), _mm256_srai_epi16(v, 15));
  return _mm256_add_epi16(_mm256_srai_epi16(w, 4), _mm256_set1_epi16(128));
}

NORVEX_AVX2 void StoreRows(__m256i rows, uint8_t* a, size_t strideA, uint8_t* b, size_t strideB) {
  const __m128i lo = _mm256_castsi256_si128(rows), hi = _mm256_extracti128_si256(rows, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a), lo);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a + strideA), _mm_unpackhi_epi64(lo, lo));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b), hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b + strideB), _mm_unpackhi_epi64(hi, hi));
}

// The saturated sum of the absolute values of 64 rows' 16-bit values in each half (one per block).
NORVEX_AVX2 __m256i AbsSum(__m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i x4, __m256i x5, __m256i x6,
                           __m256i x7) {
  // |-32768| is 32768 as an unsigned 16-bit value; the unsigned saturating sums never come out smaller
  // than a term, so a block with any coefficient beyond 16 bits (saturated to 32767 or -32768) fails.
  __m256i s = _mm256_adds_epu16(_mm256_adds_epu16(_mm256_abs_epi16(x0), _mm256_abs_epi16(x1)),
                                _mm256_adds_epu16(_mm256_abs_epi16(x2), _mm256_abs_epi16(x3)));
  s = _mm256_adds_epu16(s, _mm256_adds_epu16(_mm256_adds_epu16(_mm256_abs_epi16(x4), _mm256_abs_epi16(x5)),
                                             _mm256_adds_epu16(_mm256_abs_epi16(x6), _mm256_abs_epi16(x7))));
  s = _mm256_adds_epu16(s, _mm256_srli_si256(s, 8));
  s = _mm256_adds_epu16(s, _mm256_srli_si256(s, 4));
  return _mm256_adds_epu16(s, _mm256_srli_si256(s, 2));
}

NORVEX_AVX2 uint32_t FitMask(__m256i sums) {
  const __m256i over = _mm256_cmpgt_epi16(_mm256_min_epu16(sums, _mm256_set1_epi16(kInverseDct16Limit + 1)),
                                          _mm256_set1_epi16(kInverseDct16Limit));
  // Lane 0 of each half holds its block's sum.
  const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(over));
  return ((bits & 1) ? 0 : 1) | ((bits & 0x10000) ? 0 : 2);
}

NORVEX_AVX2 void Load(const int32_t a[64], const int32_t b[64], __m256i x[8]) {
  for (int r = 0; r < 8; ++r) x[r] = LoadRows(a + 8 * r, b + 8 * r);
}

// Register j holds output column j of rows 0..7 before the rounding: round, pack to bytes (the clamp)
// and transpose back into rows.
NORVEX_AVX2 void StoreColumns(__m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i x4, __m256i x5, __m256i x6,
                              __m256i x7, uint8_t* outA, size_t strideA, uint8_t* outB, size_t strideB) {
  const __m256i c04 = _mm256_packus_epi16(RoundAndShift(x0), RoundAndShift(x4));
  const __m256i c15 = _mm256_packus_epi16(RoundAndShift(x1), RoundAndShift(x5));
  const __m256i c26 = _mm256_packus_epi16(RoundAndShift(x2), RoundAndShift(x6));
  const __m256i c37 = _mm256_packus_epi16(RoundAndShift(x3), RoundAndShift(x7));
  const __m256i p01 = _mm256_unpacklo_epi8(c04, c15), p45 = _mm256_unpackhi_epi8(c04, c15);
  const __m256i p23 = _mm256_unpacklo_epi8(c26, c37), p67 = _mm256_unpackhi_epi8(c26, c37);
  const __m256i q0 = _mm256_unpacklo_epi16(p01, p23), q1 = _mm256_unpackhi_epi16(p01, p23);
  const __m256i q2 = _mm256_unpacklo_epi16(p45, p67), q3 = _mm256_unpackhi_epi16(p45, p67);
  StoreRows(_mm256_unpacklo_epi32(q0, q2), outA, strideA, outB, strideB);
  StoreRows(_mm256_unpackhi_epi32(q0, q2), outA + 2 * strideA, strideA, outB + 2 * strideB, strideB);
  StoreRows(_mm256_unpacklo_epi32(q1, q3), outA + 4 * strideA, strideA, outB + 4 * strideB, strideB);
  StoreRows(_mm256_unpackhi_epi32(q1, q3), outA + 6 * strideA, strideA, outB + 6 * strideB, strideB);
}

NORVEX_AVX2 void TransformAndStore(__m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i x4, __m256i x5, __m256i x6,
                                   __m256i x7, uint8_t* outA, size_t strideA, uint8_t* outB, size_t strideB) {
  Idct8<4>(x0, x1, x2, x3, x4, x5, x6, x7);
  Transpose(x0, x1, x2, x3, x4, x5, x6, x7);
  Idct8<1>(x0, x1, x2, x3, x4, x5, x6, x7);
  StoreColumns(x0, x1, x2, x3, x4, x5, x6, x7, outA, strideA, outB, strideB);
}

// Blocks coded only within their 4 x 4 corner: both passes take four inputs, the products of the zero
// ones left out. A product (x c) >> 9 that fits 16 bits is mulhi(x, R) + Q x modulo 2^16, with
// 128 c = 65536 Q + R and R a signed 16-bit value: the high half of x R is floor(x R / 65536).
constexpr int16_t MulHigh(int32_t c) {
  const int32_t r = (c * 128) & 0xFFFF;
  return static_cast<int16_t>(r >= 32768 ? r - 65536 : r);
}
constexpr int16_t MulLow(int32_t c) { return static_cast<int16_t>((c * 128 - MulHigh(c)) / 65536); }

// (x c) >> 9 with one constant for every lane.
template <int32_t C>
NORVEX_AVX2 __m256i Product(__m256i x) {
  const __m256i high = _mm256_mulhi_epi16(x, _mm256_set1_epi16(MulHigh(C)));
  if constexpr (MulLow(C) == 0) return high;
  if constexpr (MulLow(C) == 1) return _mm256_add_epi16(high, x);
  if constexpr (MulLow(C) == -1) return _mm256_sub_epi16(high, x);
  return _mm256_add_epi16(high, _mm256_mullo_epi16(x, _mm256_set1_epi16(MulLow(C))));
}

// (x c) >> 9 with c0 in the low four lanes of each half and c1 in the high four.
template <int32_t C0, int32_t C1>
NORVEX_AVX2 __m256i Product2(__m256i x) {
  constexpr int16_t h0 = MulHigh(C0), h1 = MulHigh(C1), l0 = MulLow(C0), l1 = MulLow(C1);
  const __m256i high = _mm256_setr_epi16(h0, h0, h0, h0, h1, h1, h1, h1, h0, h0, h0, h0, h1, h1, h1, h1);
  const __m256i low = _mm256_setr_epi16(l0, l0, l0, l0, l1, l1, l1, l1, l0, l0, l0, l0, l1, l1, l1, l1);
  return _mm256_add_epi16(_mm256_mulhi_epi16(x, high), _mm256_mullo_epi16(x, low));
}

// Rows r and r + 1 of both blocks' first four columns, saturated to 16 bits: a's in the low half, b's in
// the high half, row r in the low four lanes of each.
NORVEX_AVX2 __m256i LoadCornerRows(const int32_t* a, const int32_t* b) {
  const __m256i r0 =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  const __m256i r1 =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8)), 1);
  return _mm256_packs_epi32(r0, r1);
}

NORVEX_AVX2 void CornerTransformAndStore(__m256i x01, __m256i x23, uint8_t* outA, size_t strideA, uint8_t* outB,
                                         size_t strideB) {
  // Column pass (constants times 4), each half one block: its rows 0-3 in, rows 0-7 of columns 0-3 out.
  const __m256i t1 = Product2<4 * 362, 4 * 502>(x01);                          // a0 | b0
  const __m256i t2 = Product2<4 * 362, 4 * 100>(x01);                          // a1 = a0 | b1
  const __m256i t3 = Product2<4 * 473, 4 * 426>(x23);                          // a2 | b2
  const __m256i t4 = Product2<4 * 196, -4 * 284>(x23);                         // a3 | b3
  const __m256i s1 = _mm256_add_epi16(t1, t3), d1 = _mm256_sub_epi16(t1, t3);  // e0 | s02, e3 | d02
  const __m256i s2 = _mm256_add_epi16(t2, t4), d2 = _mm256_sub_epi16(t2, t4);  // e1 | s13, e2 | d13
  const __m256i dd = _mm256_unpackhi_epi16(d1, d2);
  const __m256i n = _mm256_srai_epi32(_mm256_madd_epi16(dd, Pair(362, 362)), 9);
  const __m256i m = _mm256_srai_epi32(_mm256_madd_epi16(dd, Pair(362, -362)), 9);
  const __m256i e03 = _mm256_unpacklo_epi64(s1, d1), s0213 = _mm256_unpackhi_epi64(s1, s2);
  const __m256i e12 = _mm256_unpacklo_epi64(s2, d2), nm = _mm256_packs_epi32(n, m);
  const __m256i y03 = _mm256_add_epi16(e03, s0213), y74 = _mm256_sub_epi16(e03, s0213);
  const __m256i y12 = _mm256_add_epi16(e12, nm), y65 = _mm256_sub_epi16(e12, nm);
  // Columns 0-3 of rows 0-7, each half one block.
  const __m256i t01 = _mm256_unpacklo_epi16(y03, y12), t23 = _mm256_unpackhi_epi16(y12, y03);
  const __m256i t45 = _mm256_unpackhi_epi16(y74, y65), t67 = _mm256_unpacklo_epi16(y65, y74);
  const __m256i u0 = _mm256_unpacklo_epi32(t01, t23), u1 = _mm256_unpackhi_epi32(t01, t23);
  const __m256i v0 = _mm256_unpacklo_epi32(t45, t67), v1 = _mm256_unpackhi_epi32(t45, t67);
  const __m256i c0 = _mm256_unpacklo_epi64(u0, v0), c1 = _mm256_unpackhi_epi64(u0, v0);
  const __m256i c2 = _mm256_unpacklo_epi64(u1, v1), c3 = _mm256_unpackhi_epi64(u1, v1);
  // Row pass on columns 0-3.
  const __m256i a0 = Product<362>(c0);
  __m256i y0, y1, y2, y3, y4, y5, y6, y7;
  Butterfly<true>(a0, a0, Product<473>(c2), Product<196>(c2), Product<502>(c1), Product<100>(c1), Product<426>(c3),
                  Product<-284>(c3), y0, y1, y2, y3, y4, y5, y6, y7);
  StoreColumns(y0, y1, y2, y3, y4, y5, y6, y7, outA, strideA, outB, strideB);
}

}  // namespace

NORVEX_AVX2_ATTR uint32_t InverseDct16FitsAvx2(const int32_t a[64], const int32_t b[64]) {
  __m256i x[8];
  Load(a, b, x);
  return FitMask(AbsSum(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]));
}

NORVEX_AVX2_ATTR void InverseDctStore8x8Pair16Avx2(const int32_t a[64], uint8_t* outA, size_t strideA,
                                                   const int32_t b[64], uint8_t* outB, size_t strideB) {
  __m256i x[8];
  Load(a, b, x);
  TransformAndStore(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], outA, strideA, outB, strideB);
}

NORVEX_AVX2_ATTR void InverseDctStore8x8PairAvx2(const int32_t a[64], uint8_t* outA, size_t strideA,
                                                 const int32_t b[64], uint8_t* outB, size_t strideB) {
  __m256i x[8];
  Load(a, b, x);
  const uint32_t fits = FitMask(AbsSum(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]));
  if (fits == 3) return TransformAndStore(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], outA, strideA, outB, strideB);
  // A block beyond the limit (corrupt or unusual data) takes the 32-bit form.
  int32_t block[64];
  if (fits & 1) {
    InverseDctStore8x8Pair16Avx2(a, outA, strideA, a, outA, strideA);
  } else {
    InverseDct8x8Avx2(a, block);
    Store8x8Sse2(block, outA, strideA);
  }
  if (fits & 2) {
    InverseDctStore8x8Pair16Avx2(b, outB, strideB, b, outB, strideB);
  } else {
    InverseDct8x8Avx2(b, block);
    Store8x8Sse2(block, outB, strideB);
  }
}

NORVEX_AVX2_ATTR void InverseDctStore8x8PairCornerAvx2(const int32_t a[64], uint8_t* outA, size_t strideA,
                                                       const int32_t b[64], uint8_t* outB, size_t strideB) {
  const __m256i x01 = LoadCornerRows(a, b), x23 = LoadCornerRows(a + 16, b + 16);
  __m256i s = _mm256_adds_epu16(_mm256_abs_epi16(x01), _mm256_abs_epi16(x23));
  s = _mm256_adds_epu16(s, _mm256_srli_si256(s, 8));
  s = _mm256_adds_epu16(s, _mm256_srli_si256(s, 4));
  s = _mm256_adds_epu16(s, _mm256_srli_si256(s, 2));
  if (FitMask(s) == 3) return CornerTransformAndStore(x01, x23, outA, strideA, outB, strideB);
  InverseDctStore8x8PairAvx2(a, outA, strideA, b, outB, strideB);
}

}  // namespace norvex

#endif  // __x86_64__
