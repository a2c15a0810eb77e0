// AVX2 form of the edge-directed kernels: 16 sites a step in 16-bit lanes. Both kernels are formed in
// every lane and the site's parity picks one; DetailClamp and SampleClamp are min/max pairs (their
// indexes stay within the tables' ranges, where the tables are exactly those clamps).
#include "codec/camera/pipeline/x86/demosaic_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/pipeline/x86/bgr_store_avx2.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

using bgr_store::StoreBgr16;

#define NORVEX_SITES NORVEX_AVX2

using V = __m256i;
using M = __m256i;  // all-ones lanes where true

NORVEX_AVX2 __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
NORVEX_AVX2 __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
NORVEX_AVX2 __m256i Max(__m256i a, __m256i b) { return _mm256_max_epi16(a, b); }
NORVEX_AVX2 __m256i Min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
NORVEX_AVX2 __m256i Gt(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(a, b); }
NORVEX_AVX2 __m256i Ge(__m256i a, __m256i b) { return _mm256_or_si256(Gt(a, b), _mm256_cmpeq_epi16(a, b)); }
NORVEX_AVX2 __m256i AbsDiff(__m256i a, __m256i b) { return _mm256_abs_epi16(_mm256_sub_epi16(a, b)); }
NORVEX_AVX2 __m256i Set(int16_t v) { return _mm256_set1_epi16(v); }
NORVEX_AVX2 __m256i Times3(__m256i a) { return _mm256_add_epi16(_mm256_add_epi16(a, a), a); }
NORVEX_AVX2 __m256i Shr(__m256i a, int n) { return _mm256_srai_epi16(a, n); }
NORVEX_AVX2 __m256i Shl1(__m256i a) { return _mm256_slli_epi16(a, 1); }
NORVEX_AVX2 __m256i Pick(__m256i no, __m256i yes, __m256i mask) { return _mm256_blendv_epi8(no, yes, mask); }
NORVEX_AVX2 __m256i Clamp(__m256i a, int16_t lo, int16_t hi) { return Min(Max(a, Set(lo)), Set(hi)); }

#include "codec/camera/pipeline/x86/demosaic_sites.h"

NORVEX_AVX2 void Load(Window& s, const uint8_t* centre, ptrdiff_t stride) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      s.v[dy + 2][dx + 2] =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + dy * stride + dx)));
}

// 16 words to 16 bytes (values already in 0..255).
NORVEX_AVX2 __m128i Bytes16(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

NORVEX_AVX2 __m256i Row16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

NORVEX_AVX2_ATTR size_t EdgeDirectedRowAvx2(uint8_t* out, const uint8_t* row, size_t width, int rbColor,
                                            bool greenEven) {
  const ptrdiff_t stride = ptrdiff_t(width);
  // Lanes of green sites: the even ones (x starts even) or the odd ones.
  const __m256i evenLanes = _mm256_set1_epi32(0x0000FFFF);
  const __m256i greenLanes = greenEven ? evenLanes : _mm256_xor_si256(evenLanes, _mm256_set1_epi32(-1));
  size_t x = 2;
  for (; x + 18 <= width; x += 16) {
    Window s;
    Load(s, row + x, stride);
    const Green g = GreenSites(s);
    const RedBlue rb = RedBlueSites(s);
    __m128i channel[3];
    channel[rbColor] = Bytes16(Pick(rb.c, g.horizontal, greenLanes));
    channel[1] = Bytes16(Pick(rb.green, g.c, greenLanes));
    channel[2 - rbColor] = Bytes16(Pick(rb.opposite, g.vertical, greenLanes));
    StoreBgr16(out + 3 * x, channel);
  }
  return x;
}

NORVEX_AVX2_ATTR size_t BilinearRowAvx2(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width, int rbColor,
                                        bool greenEven) {
  // Lane i is column 1 + i: with green on even columns the odd lanes are green.
  const __m256i evenLanes = _mm256_set1_epi32(0x0000FFFF);
  const __m256i greenLanes = greenEven ? _mm256_xor_si256(evenLanes, _mm256_set1_epi32(-1)) : evenLanes;
  size_t x = 1;
  for (; x + 17 <= width; x += 16) {
    const __m256i own = Row16(row + x);
    const __m256i across = Shr(Add(Row16(row + x - 1), Row16(row + x + 1)), 1);
    const __m256i above = Row16(ref + x);
    const __m256i diagonal = Shr(Add(Row16(ref + x - 1), Row16(ref + x + 1)), 1);
    __m128i channel[3];
    channel[rbColor] = Bytes16(Pick(own, across, greenLanes));
    channel[1] = Bytes16(Pick(across, own, greenLanes));
    channel[2 - rbColor] = Bytes16(Pick(diagonal, above, greenLanes));
    StoreBgr16(out + 3 * x, channel);
  }
  return x;
}

#undef NORVEX_SITES

}  // namespace norvex

#endif  // __x86_64__
