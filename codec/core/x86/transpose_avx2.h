// Transpose of an 8 x 8 block of 32-bit values held in eight AVX2 registers (one row each).
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

NORVEX_AVX2 void Transpose8x8Epi32(__m256i& r0, __m256i& r1, __m256i& r2, __m256i& r3, __m256i& r4, __m256i& r5,
                                   __m256i& r6, __m256i& r7) {
  // AVX2 unpacks work within each 128-bit lane, so t0 holds r0[0], r1[0], r0[1], r1[1] in its low
  // lane and elements 4 and 5 of the same rows in its high lane.
  const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
  const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
  const __m256i t4 = _mm256_unpacklo_epi32(r4, r5), t5 = _mm256_unpackhi_epi32(r4, r5);
  const __m256i t6 = _mm256_unpacklo_epi32(r6, r7), t7 = _mm256_unpackhi_epi32(r6, r7);
  // The 64-bit unpacks gather four rows per lane: u0 holds column 0 of rows 0-3 in its low lane
  // and column 4 of rows 0-3 in its high lane.
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  // 0x20 joins the low lanes of u0-u3 and u4-u7, giving columns 0-3 across rows 0-7; 0x31 joins
  // the high lanes, giving columns 4-7.
  r0 = _mm256_permute2x128_si256(u0, u4, 0x20);
  r1 = _mm256_permute2x128_si256(u1, u5, 0x20);
  r2 = _mm256_permute2x128_si256(u2, u6, 0x20);
  r3 = _mm256_permute2x128_si256(u3, u7, 0x20);
  r4 = _mm256_permute2x128_si256(u0, u4, 0x31);
  r5 = _mm256_permute2x128_si256(u1, u5, 0x31);
  r6 = _mm256_permute2x128_si256(u2, u6, 0x31);
  r7 = _mm256_permute2x128_si256(u3, u7, 0x31);
}

}  // namespace norvex

#endif  // __x86_64__
