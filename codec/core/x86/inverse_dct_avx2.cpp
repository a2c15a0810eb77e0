// The inverse DCT with one AVX2 register per row: the column pass works on eight columns at once,
// a transpose turns rows into columns, and the row pass does the same. Same integer steps as the
// plain form, so the same output bytes.
#include "codec/core/x86/inverse_dct_x86.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"
#include "codec/core/x86/transpose_avx2.h"

namespace norvex {

namespace {

NORVEX_AVX2 __m256i Mul(__m256i x, int32_t c) { return _mm256_mullo_epi32(x, _mm256_set1_epi32(c)); }
NORVEX_AVX2 __m256i Shr9(__m256i x) { return _mm256_srai_epi32(x, 9); }

// Eight butterflies side by side, one per lane; K = 4 for the column pass, 1 for the row pass.
// The registers are named, not an array, so that the compiler keeps them all in registers.
template <int32_t K>
NORVEX_AVX2 void Idct8(__m256i& x0, __m256i& x1, __m256i& x2, __m256i& x3, __m256i& x4, __m256i& x5, __m256i& x6,
                       __m256i& x7) {
  const __m256i a0 = Shr9(Mul(_mm256_add_epi32(Mul(x0, K), Mul(x4, K)), 362));
  const __m256i a1 = Shr9(Mul(_mm256_sub_epi32(Mul(x0, K), Mul(x4, K)), 362));
  const __m256i a2 = Shr9(_mm256_add_epi32(Mul(x2, K * 473), Mul(x6, K * 196)));
  const __m256i a3 = Shr9(_mm256_sub_epi32(Mul(x2, K * 196), Mul(x6, K * 473)));
  const __m256i b0 = Shr9(_mm256_add_epi32(Mul(x1, K * 502), Mul(x7, K * 100)));
  const __m256i b1 = Shr9(_mm256_sub_epi32(Mul(x1, K * 100), Mul(x7, K * 502)));
  const __m256i b2 = Shr9(_mm256_add_epi32(Mul(x3, K * 426), Mul(x5, K * 284)));
  const __m256i b3 = Shr9(_mm256_sub_epi32(Mul(x5, K * 426), Mul(x3, K * 284)));
  const __m256i e0 = _mm256_add_epi32(a0, a2), e1 = _mm256_add_epi32(a1, a3);
  const __m256i e2 = _mm256_sub_epi32(a1, a3), e3 = _mm256_sub_epi32(a0, a2);
  const __m256i d02 = _mm256_sub_epi32(b0, b2), d13 = _mm256_sub_epi32(b1, b3);
  const __m256i m = Shr9(Mul(_mm256_sub_epi32(d02, d13), 362));
  const __m256i n = Shr9(Mul(_mm256_add_epi32(d02, d13), 362));
  const __m256i s02 = _mm256_add_epi32(b0, b2), s13 = _mm256_add_epi32(b1, b3);
  x0 = _mm256_add_epi32(e0, s02);
  x1 = _mm256_add_epi32(e1, n);
  x2 = _mm256_add_epi32(e2, m);
  x3 = _mm256_add_epi32(e3, s13);
  x4 = _mm256_sub_epi32(e3, s13);
  x5 = _mm256_sub_epi32(e2, m);
  x6 = _mm256_sub_epi32(e1, n);
  x7 = _mm256_sub_epi32(e0, s02);
}

NORVEX_AVX2 __m256i Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
NORVEX_AVX2 void Store(int32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// (v - 8) / 16 for v < 0 and (v + 8) / 16 otherwise, truncating: with s = v >> 31 the biased value is
// w = v + (8 ^ s) - s, and w / 16 = (w + ((w >> 31) & 15)) >> 4 also where w has wrapped.
NORVEX_AVX2 __m256i RoundAndShift(__m256i v) {
  const __m256i s = _mm256_srai_epi32(v, 31);
  const __m256i w = _mm256_sub_epi32(_mm256_add_epi32(v, _mm256_xor_si256(s, _mm256_set1_epi32(8))), s);
  const __m256i t = _mm256_add_epi32(w, _mm256_and_si256(_mm256_srai_epi32(w, 31), _mm256_set1_epi32(15)));
  return _mm256_add_epi32(_mm256_srai_epi32(t, 4), _mm256_set1_epi32(128));
}

}  // namespace

NORVEX_AVX2_ATTR void InverseDct8x8Avx2(const int32_t in[64], int32_t out[64]) {
  __m256i x0 = Load(in), x1 = Load(in + 8), x2 = Load(in + 16), x3 = Load(in + 24);
  __m256i x4 = Load(in + 32), x5 = Load(in + 40), x6 = Load(in + 48), x7 = Load(in + 56);
  Idct8<4>(x0, x1, x2, x3, x4, x5, x6, x7);
  Transpose8x8Epi32(x0, x1, x2, x3, x4, x5, x6, x7);
  Idct8<1>(x0, x1, x2, x3, x4, x5, x6, x7);
  x0 = RoundAndShift(x0), x1 = RoundAndShift(x1), x2 = RoundAndShift(x2), x3 = RoundAndShift(x3);
  x4 = RoundAndShift(x4), x5 = RoundAndShift(x5), x6 = RoundAndShift(x6), x7 = RoundAndShift(x7);
  Transpose8x8Epi32(x0, x1, x2, x3, x4, x5, x6, x7);
  Store(out, x0), Store(out + 8, x1), Store(out + 16, x2), Store(out + 24, x3);
  Store(out + 32, x4), Store(out + 40, x5), Store(out + 48, x6), Store(out + 56, x7);
}

}  // namespace norvex

#endif  // __x86_64__
