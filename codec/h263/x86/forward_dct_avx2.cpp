// AVX2 forms of the forward transforms: eight rows (or columns) at once, one lane each, with the
// same integer steps as the plain forms (products in 32 bits, [v] = v / 256 truncated toward zero in
// the full form, an arithmetic shift in the half form).
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex::h263 {

namespace {

NORVEX_AVX2 __m256i Div256(__m256i v) {
  // Truncation toward zero: negative values get 255 added before the arithmetic shift.
  return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_and_si256(_mm256_srai_epi32(v, 31), _mm256_set1_epi32(255))), 8);
}

NORVEX_AVX2 __m256i Mul(__m256i v, int32_t k) { return _mm256_mullo_epi32(v, _mm256_set1_epi32(k)); }

// The full 1-D transform lane by lane: x[k] holds input k of eight transforms.
NORVEX_AVX2 void Full1D(const __m256i x[8], __m256i y[8]) {
  const __m256i s07 = _mm256_add_epi32(x[0], x[7]), d07 = _mm256_sub_epi32(x[0], x[7]);
  const __m256i s16 = _mm256_add_epi32(x[1], x[6]), d16 = _mm256_sub_epi32(x[1], x[6]);
  const __m256i s25 = _mm256_add_epi32(x[2], x[5]), d25 = _mm256_sub_epi32(x[2], x[5]);
  const __m256i s34 = _mm256_add_epi32(x[3], x[4]), d34 = _mm256_sub_epi32(x[3], x[4]);
  y[0] = _mm256_add_epi32(_mm256_add_epi32(s07, s16), _mm256_add_epi32(s25, s34));
  y[4] = _mm256_sub_epi32(_mm256_add_epi32(s07, s34), _mm256_add_epi32(s16, s25));
  const __m256i e0 = _mm256_sub_epi32(s07, s34), e1 = _mm256_sub_epi32(s16, s25);
  const __m256i z = Div256(Mul(_mm256_add_epi32(e0, e1), 139));
  y[2] = _mm256_add_epi32(z, Div256(Mul(e0, 196)));
  y[6] = _mm256_sub_epi32(z, Div256(Mul(e1, 473)));
  const __m256i u = Div256(Mul(_mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(d07, d16), d34), d25), 98));
  const __m256i v = Div256(Mul(_mm256_add_epi32(d16, d34), -138));
  const __m256i w = Div256(Mul(_mm256_sub_epi32(d07, d34), 181));
  const __m256i a = _mm256_add_epi32(u, Div256(Mul(_mm256_sub_epi32(d07, d25), -334)));
  y[1] = Div256(Mul(_mm256_add_epi32(_mm256_add_epi32(_mm256_sub_epi32(u, v), w), d25), 326));
  y[3] = Div256(Mul(_mm256_sub_epi32(_mm256_sub_epi32(w, d25), a), 185));
  y[5] = Div256(Mul(_mm256_sub_epi32(_mm256_sub_epi32(d25, w), a), 928));
  y[7] = Div256(Mul(_mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(v, w), d25), u), 218));
}

NORVEX_AVX2 void Transpose8x8(__m256i r[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Rows of input samples in, the 2-D transform out (natural order).
NORVEX_AVX2 void Transform(__m256i rows[8], int32_t* out) {
  Transpose8x8(rows);  // rows[k] = sample k of every row
  __m256i y[8];
  Full1D(rows, y);  // y[j] = row-pass output j of every row
  Transpose8x8(y);  // y[r] = row r of the row pass
  __m256i z[8];
  Full1D(y, z);  // column pass: z[k] = output row k
  for (int k = 0; k < 8; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), z[k]);
}

NORVEX_AVX2 __m256i LoadRow(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// The half 1-D transform lane by lane (a[k]: input k of each transform), for four or eight lanes.
NORVEX_AVX2 __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
NORVEX_AVX2 __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
NORVEX_AVX2 __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
NORVEX_AVX2 __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
NORVEX_AVX2 __m128i Mul(__m128i v, int32_t k) { return _mm_mullo_epi32(v, _mm_set1_epi32(k)); }
NORVEX_AVX2 __m128i Shr8(__m128i v) { return _mm_srai_epi32(v, 8); }
NORVEX_AVX2 __m256i Shr8(__m256i v) { return _mm256_srai_epi32(v, 8); }

template <typename V>
NORVEX_AVX2 void Half1D(const V a[4], V y[8]) {
  const V sum = Add(Add(a[0], a[1]), Add(a[2], a[3]));
  y[0] = Add(sum, sum);
  y[4] = Sub(a[0], a[0]);
  const V e = Sub(Sub(Add(a[0], a[3]), a[1]), a[2]);
  y[2] = Shr8(Mul(e, 473));
  y[6] = Shr8(Mul(e, -196));
  const V p = Sub(a[0], a[3]), q = Sub(a[2], a[1]);
  y[1] = Shr8(Sub(Mul(p, 656), Mul(q, 272)));
  y[3] = Shr8(Add(Mul(p, 230), Mul(q, 556)));
  y[5] = Shr8(Sub(Mul(p, -154), Mul(q, 372)));
  y[7] = Shr8(Sub(Mul(q, 54), Mul(p, 131)));
}

NORVEX_AVX2 void Transpose4x4(__m128i r[4]) {
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
  r[0] = _mm_unpacklo_epi64(t0, t2);
  r[1] = _mm_unpackhi_epi64(t0, t2);
  r[2] = _mm_unpacklo_epi64(t1, t3);
  r[3] = _mm_unpackhi_epi64(t1, t3);
}

// Samples 0, 2, 4 and 6 of an 8-byte row as four 32-bit values.
NORVEX_AVX2 __m128i LoadEven(const uint8_t* p) {
  const __m128i even = _mm_setr_epi8(0, -1, -1, -1, 2, -1, -1, -1, 4, -1, -1, -1, 6, -1, -1, -1);
  return _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), even);
}

// Rows 0, 2, 4, 6 of even samples in (rows[i]: row 2i), the 2-D half transform out (natural order).
NORVEX_AVX2 void HalfTransform(__m128i rows[4], int32_t* out) {
  Transpose4x4(rows);  // rows[k] = sample 2k of each row
  __m128i y[8];
  Half1D(rows, y);  // y[j] = row-pass output j of rows 0, 2, 4, 6
  Transpose4x4(y);
  Transpose4x4(y + 4);
  __m256i a[4];
  for (int k = 0; k < 4; ++k) a[k] = _mm256_set_m128i(y[4 + k], y[k]);  // row 2k of the row pass
  __m256i z[8];
  Half1D(a, z);
  for (int k = 0; k < 8; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), z[k]);
}

}  // namespace

NORVEX_AVX2_ATTR void H263ForwardDctHalfAvx2(const uint8_t* src, int32_t* out, int32_t stride) {
  __m128i rows[4];
  for (int i = 0; i < 4; ++i) rows[i] = LoadEven(src + 2 * i * stride);
  HalfTransform(rows, out);
}

NORVEX_AVX2_ATTR void H263ForwardDctHalfDiffAvx2(const uint8_t* src, const uint8_t* prediction, int32_t* out,
                                                 int32_t stride) {
  __m128i rows[4];
  for (int i = 0; i < 4; ++i) rows[i] = _mm_sub_epi32(LoadEven(src + 2 * i * stride), LoadEven(prediction + 16 * i));
  HalfTransform(rows, out);
}

NORVEX_AVX2_ATTR void H263ForwardDctAvx2(const uint8_t* src, int32_t* out, int32_t stride) {
  __m256i rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = LoadRow(src + r * stride);
  Transform(rows, out);
}

NORVEX_AVX2_ATTR void H263ForwardDctDiffAvx2(const uint8_t* src, const uint8_t* prediction, int32_t* out,
                                             int32_t stride) {
  __m256i rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = _mm256_sub_epi32(LoadRow(src + r * stride), LoadRow(prediction + 8 * r));
  Transform(rows, out);
}

}  // namespace norvex::h263

#endif
