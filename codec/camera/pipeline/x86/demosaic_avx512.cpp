// AVX-512 (F, BW, VBMI) form of the edge-directed kernel: the AVX2 form's arithmetic in 32 16-bit
// lanes, two halves (64 sites) a step; the comparisons give masks, the picks are masked blends.
#include "codec/camera/pipeline/x86/demosaic_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/color/convert/x86/bgr_store_avx512.h"

namespace norvex {

namespace {

#define NORVEX_AVX512_ATTR __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define NORVEX_AVX512 NORVEX_AVX512_ATTR inline
#define NORVEX_SITES NORVEX_AVX512

using V = __m512i;
using M = __mmask32;

NORVEX_AVX512 V Add(V a, V b) { return _mm512_add_epi16(a, b); }
NORVEX_AVX512 V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
NORVEX_AVX512 V Max(V a, V b) { return _mm512_max_epi16(a, b); }
NORVEX_AVX512 V Min(V a, V b) { return _mm512_min_epi16(a, b); }
NORVEX_AVX512 M Gt(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b); }
NORVEX_AVX512 M Ge(V a, V b) { return _mm512_cmpge_epi16_mask(a, b); }
NORVEX_AVX512 V AbsDiff(V a, V b) { return _mm512_abs_epi16(_mm512_sub_epi16(a, b)); }
NORVEX_AVX512 V Set(int16_t v) { return _mm512_set1_epi16(v); }
NORVEX_AVX512 V Times3(V a) { return _mm512_add_epi16(_mm512_add_epi16(a, a), a); }
NORVEX_AVX512 V Shr(V a, unsigned n) { return _mm512_srai_epi16(a, n); }
NORVEX_AVX512 V Shl1(V a) { return _mm512_slli_epi16(a, 1); }
NORVEX_AVX512 V Pick(V no, V yes, M mask) { return _mm512_mask_blend_epi16(mask, no, yes); }
NORVEX_AVX512 V Clamp(V a, int16_t lo, int16_t hi) { return Min(Max(a, Set(lo)), Set(hi)); }

#include "codec/camera/pipeline/x86/demosaic_sites.h"

NORVEX_AVX512 void Load(Window& s, const uint8_t* centre, ptrdiff_t stride) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      s.v[dy + 2][dx + 2] =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + dy * stride + dx)));
}

// The three channels of 32 sites, as words in 0..255.
struct Sites {
  V ch[3];
};

NORVEX_AVX512 Sites EdgeSites(const uint8_t* centre, ptrdiff_t stride, int rbColor, M green) {
  Window s;
  Load(s, centre, stride);
  const Green g = GreenSites(s);
  const RedBlue rb = RedBlueSites(s);
  Sites out;
  out.ch[rbColor] = Pick(rb.c, g.horizontal, green);
  out.ch[1] = Pick(rb.green, g.c, green);
  out.ch[2 - rbColor] = Pick(rb.opposite, g.vertical, green);
  return out;
}

// Two halves of 32 words to 64 bytes.
NORVEX_AVX512 V Bytes64(V lo, V hi) {
  const __m256i a = _mm512_maskz_cvtepi16_epi8(~M{0}, lo), b = _mm512_maskz_cvtepi16_epi8(~M{0}, hi);
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(a), b, 1);
}

// Sites x .. x + 63 (x even).
NORVEX_AVX512 void EdgeStep(uint8_t* out, const uint8_t* row, size_t x, ptrdiff_t stride, int rbColor, M green) {
  const Sites a = EdgeSites(row + x, stride, rbColor, green);
  const Sites b = EdgeSites(row + x + 32, stride, rbColor, green);
  bgr_store512::StoreBgr64(out + 3 * x, Bytes64(a.ch[0], b.ch[0]), Bytes64(a.ch[1], b.ch[1]),
                           Bytes64(a.ch[2], b.ch[2]));
}

}  // namespace

// Rows narrower than one step go to the AVX2 form; the last step of a row ends at x = width - 3, over
// sites already written (the same bytes again).
NORVEX_AVX512_ATTR size_t EdgeDirectedRowAvx512(uint8_t* out, const uint8_t* row, size_t width, int rbColor,
                                                bool greenEven) {
  if (width < 68 || (width & 1) != 0) return EdgeDirectedRowAvx2(out, row, width, rbColor, greenEven);
  const ptrdiff_t stride = ptrdiff_t(width);
  // Lanes of green sites: the even ones (x even) or the odd ones.
  const M green = greenEven ? M{0x55555555} : M{0xAAAAAAAA};
  size_t x = 2;
  for (; x + 66 <= width; x += 64) EdgeStep(out, row, x, stride, rbColor, green);
  if (x + 2 < width) EdgeStep(out, row, width - 66, stride, rbColor, green);
  return width - 2;
}

#undef NORVEX_SITES
#undef NORVEX_AVX512
#undef NORVEX_AVX512_ATTR

}  // namespace norvex

#endif  // __x86_64__
