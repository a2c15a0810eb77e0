// The encoder's forward DCT and quantiser with one AVX2 register per row: the column pass works on
// eight columns at once, a transpose turns rows into columns for the row pass, and a second one puts
// the coefficients back in natural order. The integer steps are those of the plain forms.
#include "codec/jpegenc/forward_dct.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/jpeg_tables.h"
#include "codec/core/x86/target_attributes.h"
#include "codec/core/x86/transpose_avx2.h"

namespace norvex::jpegenc {

namespace {

NORVEX_AVX2 __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
NORVEX_AVX2 __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
NORVEX_AVX2 __m256i Shr9(__m256i x) { return _mm256_srai_epi32(x, 9); }

// a and b (each within 16 bits) as the low and high half of each lane, for MulPair.
NORVEX_AVX2 __m256i Pair(__m256i a, __m256i b) { return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA); }
// a c1 + b c2 per lane of Pair(a, b), in 32 bits: the products and sums of the plain form.
template <int32_t C1, int32_t C2>
NORVEX_AVX2 __m256i MulPair(__m256i ab) {
  return _mm256_madd_epi16(ab, _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(C2) << 16) |
                                                                      (static_cast<uint32_t>(C1) & 0xFFFFu))));
}

// Eight butterflies side by side on the prepared sums e and differences o, one per lane. S is the
// factor that e0..e3, o1 and o2 still miss (they only enter products, which take it in their
// constants); o0 and o3 come with it. Every value paired stays within 16 bits (below 8300).
template <int32_t S>
NORVEX_AVX2 void Butterfly(__m256i e0, __m256i e1, __m256i e2, __m256i e3, __m256i o0, __m256i o1, __m256i o2,
                           __m256i o3, __m256i& y0, __m256i& y1, __m256i& y2, __m256i& y3, __m256i& y4, __m256i& y5,
                           __m256i& y6, __m256i& y7) {
  const __m256i o12 = Pair(o1, o2);
  const __m256i p = Shr9(MulPair<362 * S, -362 * S>(o12)), q = Shr9(MulPair<362 * S, 362 * S>(o12));
  const __m256i sums = Pair(Add(e0, e3), Add(e1, e2)), differences = Pair(Sub(e0, e3), Sub(e1, e2));
  y0 = Shr9(MulPair<362 * S, 362 * S>(sums));
  y4 = Shr9(MulPair<362 * S, -362 * S>(sums));
  y2 = Shr9(MulPair<473 * S, 196 * S>(differences));
  y6 = Shr9(MulPair<196 * S, -473 * S>(differences));
  const __m256i odd = Pair(Add(o3, p), Add(o0, q)), odd2 = Pair(Sub(o0, q), Sub(o3, p));
  y1 = Shr9(MulPair<100, 502>(odd));
  y7 = Shr9(MulPair<-502, 100>(odd));
  y3 = Shr9(MulPair<426, -284>(odd2));
  y5 = Shr9(MulPair<284, 426>(odd2));
}

// (v + 4) / 8 for v >= 0 and (v - 4) / 8 for v < 0, truncating: with s = v >> 31 the biased value is
// w = v + (4 ^ s) - s, which has the sign of v, and w / 8 = (w + (s & 7)) >> 3.
NORVEX_AVX2 __m256i RoundEighth(__m256i v) {
  const __m256i s = _mm256_srai_epi32(v, 31);
  const __m256i w = Sub(Add(v, _mm256_xor_si256(s, _mm256_set1_epi32(4))), s);
  return _mm256_srai_epi32(Add(w, _mm256_and_si256(s, _mm256_set1_epi32(7))), 3);
}

NORVEX_AVX2 __m256i Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
NORVEX_AVX2 void Store(int32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The transform of the block at in: rows of coefficients in natural order in x[0..7], or with
// Columns its columns (the order before the last transpose); without Round, each still 8 times the
// coefficient (before the rounding division by 8). Always inlined: its registers stay registers.
template <bool Round, bool Columns>
__attribute__((always_inline)) NORVEX_AVX2 void Transform(const int32_t in[64], __m256i (&x)[8]) {
  __m256i x0 = Load(in), x1 = Load(in + 8), x2 = Load(in + 16), x3 = Load(in + 24);
  __m256i x4 = Load(in + 32), x5 = Load(in + 40), x6 = Load(in + 48), x7 = Load(in + 56);
  // Columns: the sums and differences times 4 (the butterfly's constants take the 4 of the ones
  // that only enter products).
  Butterfly<4>(Add(x0, x7), Add(x1, x6), Add(x2, x5), Add(x3, x4), _mm256_slli_epi32(Sub(x0, x7), 2), Sub(x1, x6),
               Sub(x2, x5), _mm256_slli_epi32(Sub(x3, x4), 2), x0, x1, x2, x3, x4, x5, x6, x7);
  Transpose8x8Epi32(x0, x1, x2, x3, x4, x5, x6, x7);
  // Rows: each sum and difference halved by itself.
  Butterfly<1>(_mm256_srai_epi32(Add(x0, x7), 1), _mm256_srai_epi32(Add(x1, x6), 1), _mm256_srai_epi32(Add(x2, x5), 1),
               _mm256_srai_epi32(Add(x3, x4), 1), _mm256_srai_epi32(Sub(x0, x7), 1), _mm256_srai_epi32(Sub(x1, x6), 1),
               _mm256_srai_epi32(Sub(x2, x5), 1), _mm256_srai_epi32(Sub(x3, x4), 1), x0, x1, x2, x3, x4, x5, x6, x7);
  if (Round) {
    x0 = RoundEighth(x0), x1 = RoundEighth(x1), x2 = RoundEighth(x2), x3 = RoundEighth(x3);
    x4 = RoundEighth(x4), x5 = RoundEighth(x5), x6 = RoundEighth(x6), x7 = RoundEighth(x7);
  }
  if (!Columns) Transpose8x8Epi32(x0, x1, x2, x3, x4, x5, x6, x7);
  x[0] = x0, x[1] = x1, x[2] = x2, x[3] = x3, x[4] = x4, x[5] = x5, x[6] = x6, x[7] = x7;
}

// One row of coefficients quantised: the sign of v on ((|v| + q/2) x reciprocal) >> kShift. With
// Eighths, the row holds 8 times the coefficients before their rounding: the coefficient's
// magnitude is then (|w| + 4) >> 3 and its sign that of w (or it is 0, and so is the result).
template <bool Eighths>
NORVEX_AVX2 __m256i QuantiseRow(__m256i v, const int32_t* half, const int32_t* reciprocal) {
  __m256i magnitude = _mm256_abs_epi32(v);
  if (Eighths) magnitude = _mm256_srai_epi32(Add(magnitude, _mm256_set1_epi32(4)), 3);
  const __m256i n = Add(magnitude, Load(half));
  return _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(n, Load(reciprocal)), QuantDivisors::kShift), v);
}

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
