// The AVX2 steps of the encoder's forward DCT and quantiser that its AVX2 and AVX-512 forms share:
// one register per row; the column pass works on eight columns at once, a transpose turns rows into
// columns for the row pass, and a second one, where wanted, puts the coefficients back in natural
// order. The integer steps are those of the plain forms.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"
#include "codec/core/x86/transpose_avx2.h"
#include "codec/jpegenc/forward_dct.h"

namespace norvex::jpegenc::fdct {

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

// The transform's columns quantised (8 times the coefficients, divisors in column order) and stored.
__attribute__((always_inline)) NORVEX_AVX2 void QuantiseColumns(__m256i (&x)[8], const QuantDivisors& d,
                                                                int32_t out[64]) {
  for (int r = 0; r < 8; ++r) {
    x[r] = QuantiseRow<true>(x[r], d.halfColumns + 8 * r, d.reciprocalColumns + 8 * r);
    Store(out + 8 * r, x[r]);
  }
}

}  // namespace norvex::jpegenc::fdct

#endif  // __x86_64__
