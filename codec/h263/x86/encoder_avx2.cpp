// AVX2 forms of the encoder's per-block steps: the 16x16 SAD two rows a register, the dead-zone
// test 32 coefficients a mask and the luma prefilter 32 pixels a step.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex::h263 {

namespace {

NORVEX_AVX2 __m256i LoadTwoRows(const uint8_t* p, int32_t stride) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + stride), reinterpret_cast<const __m128i*>(p));
}

// (a + 6 b + c + 4) >> 3 of sixteen pixels in 16 bits (below 2^11).
NORVEX_AVX2 __m256i Filter16(const uint8_t* p) {
  const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)));
  const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
  const __m256i b6 = _mm256_add_epi16(_mm256_slli_epi16(b, 2), _mm256_slli_epi16(b, 1));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_add_epi16(b6, _mm256_set1_epi16(4))), 3);
}

NORVEX_AVX2 void Filter32(const uint8_t* p, uint8_t* row) {
  const __m256i packed = _mm256_packus_epi16(Filter16(p), Filter16(p + 16));  // lanes interleaved by 8
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_permute4x64_epi64(packed, 0xD8));
}

NORVEX_AVX2 __m128i Load16At(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The row at p + left and at p + right, as the low and high halves.
NORVEX_AVX2 __m256i LoadSides(const uint8_t* p, int32_t left, int32_t right) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + right), reinterpret_cast<const __m128i*>(p + left));
}

// acc plus the SADs of both halves of s against c.
NORVEX_AVX2 __m256i Sad2(__m256i acc, __m256i s, __m128i c) {
  return _mm256_add_epi64(acc, _mm256_sad_epu8(s, _mm256_broadcastsi128_si256(c)));
}

NORVEX_AVX2 __m128i Sad1(__m128i acc, __m128i a, __m128i b) { return _mm_add_epi64(acc, _mm_sad_epu8(a, b)); }

// Lanes of p where p + lim, sign-flipped, lies above top.
NORVEX_AVX2 __m256i Above(const int32_t* p, __m256i lim, __m256i sign, __m256i top) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_add_epi32(x, lim), sign), top);
}

// The eight neighbours' sums into sads (allowed ones only): rows up, mid and down hold [left | right]
// pairs, upCentre and downCentre the candidates straight above and below.
NORVEX_AVX2 void StoreSads(__m256i up, __m256i mid, __m256i down, __m128i upCentre, __m128i downCentre,
                           uint32_t allowed, int32_t sads[9]) {
  int32_t all[9];
  const __m256i rows[3] = {up, mid, down};
  for (int i = 0; i < 3; ++i) {
    all[3 * i] = _mm256_extract_epi32(rows[i], 0) + _mm256_extract_epi32(rows[i], 2);
    all[3 * i + 2] = _mm256_extract_epi32(rows[i], 4) + _mm256_extract_epi32(rows[i], 6);
  }
  all[1] = _mm_cvtsi128_si32(upCentre) + _mm_extract_epi32(upCentre, 2);
  all[7] = _mm_cvtsi128_si32(downCentre) + _mm_extract_epi32(downCentre, 2);
  for (int k = 0; k < 9; ++k)
    if (k != 4 && ((allowed >> k) & 1)) sads[k] = all[k];
}

}  // namespace

NORVEX_AVX2_ATTR int32_t Sad16Avx2(const uint8_t* current, const uint8_t* reference, int32_t stride) {
  __m256i sum = _mm256_setzero_si256();
  for (int r = 0; r < 16; r += 2)
    sum = _mm256_add_epi64(
        sum, _mm256_sad_epu8(LoadTwoRows(current + r * stride, stride), LoadTwoRows(reference + r * stride, stride)));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  return _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_srli_si128(half, 8));
}

NORVEX_AVX2_ATTR void Sad16NeighboursAvx2(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed,
                                          int32_t sads[9]) {
  // Each reference row as [left | right] and its centre, each current row in both halves. Reference
  // row r meets current row r + 1 (candidates a row up), r and r - 1 (a row down). Rows -1 and 16
  // are read only for a candidate that needs them.
  const int32_t left = (allowed & 0x49) ? -1 : 0, right = (allowed & 0x124) ? 1 : 0;
  __m256i up = _mm256_setzero_si256(), mid = up, down = up;
  __m128i upCentre = _mm_setzero_si128(), downCentre = upCentre;
  __m128i above = Load16At(cur),
          here = Load16At(cur + stride);  // current rows r - 1 and r (r = 1 below)
  if (allowed & 0x7) {
    const __m256i s = LoadSides(ref - stride, left, right);
    up = Sad2(up, s, above);
    upCentre = Sad1(upCentre, Load16At(ref - stride), above);
  }
  {
    const __m256i s = LoadSides(ref, left, right);
    const __m128i c = Load16At(ref);
    up = Sad2(up, s, here);
    upCentre = Sad1(upCentre, c, here);
    mid = Sad2(mid, s, above);
  }
  for (int32_t r = 1; r <= 14; ++r) {
    const __m128i below = Load16At(cur + (r + 1) * stride);
    const __m256i s = LoadSides(ref + r * stride, left, right);
    const __m128i c = Load16At(ref + r * stride);
    up = Sad2(up, s, below);
    upCentre = Sad1(upCentre, c, below);
    mid = Sad2(mid, s, here);
    down = Sad2(down, s, above);
    downCentre = Sad1(downCentre, c, above);
    above = here;
    here = below;
  }
  {
    const __m256i s = LoadSides(ref + 15 * stride, left, right);
    const __m128i c = Load16At(ref + 15 * stride);
    mid = Sad2(mid, s, here);
    down = Sad2(down, s, above);
    downCentre = Sad1(downCentre, c, above);
  }
  if (allowed & 0x1C0) {
    down = Sad2(down, LoadSides(ref + 16 * stride, left, right), here);
    downCentre = Sad1(downCentre, Load16At(ref + 16 * stride), here);
  }
  StoreSads(up, mid, down, upCentre, downCentre, allowed, sads);
}

NORVEX_AVX2_ATTR void HalfPelSads16Avx2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride,
                                        uint32_t allowed, int32_t sads[9]) {
  // The SSE2 form's pass with the left and right candidates side by side: each reference row as
  // [left | right] beside its centre in both halves gives both horizontal averages at once, and both
  // diagonal ones from them and the row before.
  const int32_t left = (allowed & 0x49) ? -1 : 0, right = (allowed & 0x124) ? 1 : 0;
  const int32_t first = (allowed & 0x7) ? -1 : 0, last = (allowed & 0x1C0) ? 16 : 15;
  const __m256i one = _mm256_set1_epi8(1);
  __m256i up = _mm256_setzero_si256(), mid = up, down = up;
  __m128i upCentre = _mm_setzero_si128(), downCentre = upCentre;
  const uint8_t* p = ref + first * refStride;
  __m128i c = Load16At(p);
  __m256i cc = _mm256_broadcastsi128_si256(c), sides = LoadSides(p, left, right);
  __m256i h = _mm256_avg_epu8(sides, cc), x = _mm256_xor_si256(sides, cc);
  if (first == 0) mid = Sad2(mid, h, Load16At(cur));
  for (int32_t r = first + 1; r <= last; ++r) {
    p = ref + r * refStride;
    const __m128i c1 = Load16At(p);
    const __m256i cc1 = _mm256_broadcastsi128_si256(c1), sides1 = LoadSides(p, left, right);
    const __m256i h1 = _mm256_avg_epu8(sides1, cc1), x1 = _mm256_xor_si256(sides1, cc1);
    const __m128i v = _mm_avg_epu8(c, c1);
    const __m256i carry = _mm256_and_si256(_mm256_and_si256(_mm256_or_si256(x, x1), _mm256_xor_si256(h, h1)), one);
    const __m256i d = _mm256_sub_epi8(_mm256_avg_epu8(h, h1), carry);
    if (r <= 15) {
      const __m128i now = Load16At(cur + r * curStride);
      mid = Sad2(mid, h1, now);
      up = Sad2(up, d, now);
      upCentre = Sad1(upCentre, v, now);
    }
    if (r >= 1) {
      const __m128i before = Load16At(cur + (r - 1) * curStride);
      down = Sad2(down, d, before);
      downCentre = Sad1(downCentre, v, before);
    }
    c = c1;
    h = h1;
    x = x1;
  }
  StoreSads(up, mid, down, upCentre, downCentre, allowed, sads);
}

NORVEX_AVX2_ATTR uint64_t LiveCoefficientsAvx2(const int32_t coef[64], uint32_t limit) {
  // x + limit above 2 limit as unsigned, as a signed compare of both with the sign bit flipped.
  const __m256i sign = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m256i lim = _mm256_set1_epi32(static_cast<int32_t>(limit));
  const __m256i top = _mm256_set1_epi32(static_cast<int32_t>((2 * limit) ^ 0x80000000u));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint64_t live = 0;
  for (int n = 0; n < 64; n += 32) {
    // Packing keeps 128-bit lanes apart: bytes come out as groups of four, put back in order.
    const __m256i ab = _mm256_packs_epi32(Above(coef + n, lim, sign, top), Above(coef + n + 8, lim, sign, top));
    const __m256i cd = _mm256_packs_epi32(Above(coef + n + 16, lim, sign, top), Above(coef + n + 24, lim, sign, top));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(ab, cd), order);
    live |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(bytes))} << n;
  }
  return live;
}

NORVEX_AVX2_ATTR void PrefilterRowAvx2(const uint8_t* p, uint8_t* row, int32_t width) {
  // Pixels 1 .. width - 2, the last step moved back to end at width - 2 (the source is apart, so
  // the pixels done twice come out the same).
  const int32_t end = width - 1;
  if (end - 1 < 32) {
    for (int32_t x = 1; x < end; ++x) row[x] = static_cast<uint8_t>((p[x - 1] + 6 * p[x] + p[x + 1] + 4) >> 3);
    return;
  }
  int32_t x = 1;
  for (; x + 32 <= end; x += 32) Filter32(p + x, row + x);
  if (x < end) Filter32(p + end - 32, row + end - 32);
}

}  // namespace norvex::h263

#endif
