// SSE2 forms of the encoder's block measures: the mean deviation of a macroblock and the eight
// half-pel SADs around a whole-pel vector in one pass over the rows, sharing the row averages
// between candidates. Four-sample averages come from pavgb of pavgb, less the carry that rounded
// twice, which is (a + b + c + d + 2) >> 2 exactly.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace norvex::h263 {

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline int32_t Total(__m128i sum) { return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)); }

inline __m128i AddSad(__m128i acc, __m128i a, __m128i b) { return _mm_add_epi64(acc, _mm_sad_epu8(a, b)); }

// One reference row: its samples at -1, 0, +1 and the two horizontal averages with their xor bits.
struct Row {
  __m128i c, hl, hr, xl, xr;
};

inline Row LoadRow(const uint8_t* p, int32_t left, int32_t right) {
  const __m128i l = Load16(p + left), c = Load16(p), r = Load16(p + right);
  return Row{c, _mm_avg_epu8(l, c), _mm_avg_epu8(c, r), _mm_xor_si128(l, c), _mm_xor_si128(c, r)};
}

// (a + b + c + d + 2) >> 2 from p = avg(a, b), q = avg(c, d) and the xors a ^ b, c ^ d.
inline __m128i Average4(__m128i p, __m128i q, __m128i xp, __m128i xq) {
  const __m128i carry = _mm_and_si128(_mm_and_si128(_mm_or_si128(xp, xq), _mm_xor_si128(p, q)), _mm_set1_epi8(1));
  return _mm_sub_epi8(_mm_avg_epu8(p, q), carry);
}

}  // namespace

int32_t Deviation16Sse2(const uint8_t* p, int32_t stride) {
  __m128i rows[16], sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) {
    rows[r] = Load16(p + r * stride);
    sum = AddSad(sum, rows[r], _mm_setzero_si128());
  }
  const __m128i mean = _mm_set1_epi8(static_cast<char>(Total(sum) >> 8));
  __m128i deviation = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) deviation = AddSad(deviation, rows[r], mean);
  return Total(deviation);
}

void HalfPelSads16Sse2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                       int32_t sads[9]) {
  // Candidate k = 3 (hy + 1) + hx + 1; the rows and columns no allowed candidate needs are not read
  // (the samples at 0 stand in, and the sums that used them are not reported).
  const int32_t left = (allowed & 0x49) ? -1 : 0, right = (allowed & 0x124) ? 1 : 0;
  const int32_t first = (allowed & 0x7) ? -1 : 0, last = (allowed & 0x1C0) ? 16 : 15;
  __m128i acc[9];
  for (__m128i& a : acc) a = _mm_setzero_si128();
  Row prev = LoadRow(ref + first * refStride, left, right);
  if (first == 0) {
    const __m128i c = Load16(cur);
    acc[3] = AddSad(acc[3], c, prev.hl);
    acc[5] = AddSad(acc[5], c, prev.hr);
  }
  for (int32_t r = first + 1; r <= last; ++r) {
    const Row row = LoadRow(ref + r * refStride, left, right);
    const __m128i v = _mm_avg_epu8(prev.c, row.c);
    const __m128i dl = Average4(prev.hl, row.hl, prev.xl, row.xl);
    const __m128i dr = Average4(prev.hr, row.hr, prev.xr, row.xr);
    if (r <= 15) {
      // Current row r: the horizontal candidates and those half a row up.
      const __m128i c = Load16(cur + r * curStride);
      acc[3] = AddSad(acc[3], c, row.hl);
      acc[5] = AddSad(acc[5], c, row.hr);
      acc[0] = AddSad(acc[0], c, dl);
      acc[1] = AddSad(acc[1], c, v);
      acc[2] = AddSad(acc[2], c, dr);
    }
    if (r >= 1) {
      // Current row r - 1: the candidates half a row down.
      const __m128i c = Load16(cur + (r - 1) * curStride);
      acc[6] = AddSad(acc[6], c, dl);
      acc[7] = AddSad(acc[7], c, v);
      acc[8] = AddSad(acc[8], c, dr);
    }
    prev = row;
  }
  for (int k = 0; k < 9; ++k)
    if (k != 4 && ((allowed >> k) & 1)) sads[k] = Total(acc[k]);
}

void Sad16NeighboursSse2(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]) {
  for (int k = 0; k < 9; ++k)
    if (k != 4 && ((allowed >> k) & 1)) sads[k] = Sad16Sse2(cur, ref + (k / 3 - 1) * stride + k % 3 - 1, stride);
}

}  // namespace norvex::h263

#endif
