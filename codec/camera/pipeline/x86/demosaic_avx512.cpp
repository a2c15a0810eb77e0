// AVX-512 (F, BW, VBMI) form of the edge-directed kernel: the AVX2 form's arithmetic in 32 16-bit
// lanes, 64 sites a step split by column parity, so that each site goes through its own kernel only;
// the comparisons give masks, the picks are masked blends. The one-sided rule in bytes, 64 sites a step.
#include "codec/camera/pipeline/x86/demosaic_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/color/convert/x86/bgr_store_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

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

// Samples x + 2i + c of a row (i = 0..31) for c = -2..3, from three loads: even c from a load's even
// bytes, odd c from its odd bytes.
struct ColumnsOfRow {
  V c[6];
};
NORVEX_AVX512 ColumnsOfRow LoadColumns(const uint8_t* p) {
  ColumnsOfRow r;
  for (int k = 0; k < 3; ++k) {
    const V bytes = _mm512_loadu_si512(p + 2 * k - 2);
    r.c[2 * k] = _mm512_and_si512(bytes, _mm512_set1_epi16(0xFF));
    r.c[2 * k + 1] = _mm512_srli_epi16(bytes, 8);
  }
  return r;
}

// The green sites' and the red or blue sites' words saturated to bytes, the even sites' and the odd
// ones' eight by eight: site j at byte 16 (j >> 4) + 8 (j & 1) + ((j >> 1) & 7).
NORVEX_AVX512 V Packed(V green, V redBlue, bool greenEven) {
  return greenEven ? _mm512_packus_epi16(green, redBlue) : _mm512_packus_epi16(redBlue, green);
}

// StoreBgr64's byte picks for channels in Packed's order.
struct PackedInterleave {
  alignas(64) uint8_t blueGreen[3][64], red[3][64];
  uint64_t redMask[3];
};
constexpr PackedInterleave kPacked = [] {
  PackedInterleave t{};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 64; ++b) {
      const int j = (64 * k + b) / 3, c = (64 * k + b) % 3;
      const int at = 16 * (j >> 4) + 8 * (j & 1) + ((j >> 1) & 7);
      if (c == 2) {
        t.red[k][b] = static_cast<uint8_t>(at);
        t.redMask[k] |= uint64_t{1} << b;
      } else {
        t.blueGreen[k][b] = static_cast<uint8_t>(at + 64 * c);
      }
    }
  return t;
}();

// 64 sites' B, G, R in Packed's order as 192 bytes B G R B G R ...
NORVEX_AVX512 void StorePackedBgr64(uint8_t* dst, V b, V g, V r) {
  for (int k = 0; k < 3; ++k) {
    const V bg = _mm512_permutex2var_epi8(b, _mm512_load_si512(kPacked.blueGreen[k]), g);
    _mm512_storeu_si512(dst + 64 * k,
                        _mm512_mask_permutexvar_epi8(bg, kPacked.redMask[k], _mm512_load_si512(kPacked.red[k]), r));
  }
}

// The defect tests of sites x .. x + 63 (p: the row at x) in bytes, the green and the red or blue sites
// at once: byte max and min are the word ones, and the saturating +-48 gives the same answers (no
// sample lies above 255 or below 0). Red and blue sites take the corners too. Returns the even
// sites' tests and the odd ones'.
template <bool kGreenEven>
NORVEX_AVX512 void DefectTests(const uint8_t* p, ptrdiff_t stride, M& even, M& odd) {
  const int near[12][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {0, -2}, {0, 2},
                           {-2, 0},  {2, 0},  {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const int corners[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
  V s[12], corner[4];
  for (int k = 0; k < 12; ++k) s[k] = _mm512_loadu_si512(p + near[k][0] * stride + near[k][1]);
  for (int k = 0; k < 4; ++k) corner[k] = _mm512_loadu_si512(p + corners[k][0] * stride + corners[k][1]);
  V hi = s[0], lo = s[0];
  for (int k = 1; k < 12; ++k) hi = _mm512_max_epu8(hi, s[k]), lo = _mm512_min_epu8(lo, s[k]);
  constexpr __mmask64 kRedBlue = kGreenEven ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
  hi = _mm512_mask_max_epu8(
      hi, kRedBlue, hi, _mm512_max_epu8(_mm512_max_epu8(corner[0], corner[1]), _mm512_max_epu8(corner[2], corner[3])));
  lo = _mm512_mask_min_epu8(
      lo, kRedBlue, lo, _mm512_min_epu8(_mm512_min_epu8(corner[0], corner[1]), _mm512_min_epu8(corner[2], corner[3])));
  const V c = _mm512_loadu_si512(p), margin = _mm512_set1_epi8(48);
  // Non-zero where c > hi + 48 or lo - 48 > c.
  const V out = _mm512_or_si512(_mm512_subs_epu8(c, _mm512_adds_epu8(hi, margin)),
                                _mm512_subs_epu8(_mm512_subs_epu8(lo, margin), c));
  even = _mm512_test_epi16_mask(out, _mm512_set1_epi16(0x00FF));
  odd = _mm512_test_epi16_mask(out, _mm512_set1_epi16(static_cast<int16_t>(0xFF00)));
}

// Sites x .. x + 63 (x even): the even sites and the odd ones as two windows of 32, each through its
// own kernel only; their words are saturated to bytes and stored in site order. The row's colours are
// template arguments so that the windows and the channels are picked at compile time and stay in
// registers.
template <int kRbColor, bool kGreenEven>
NORVEX_AVX512 void EdgeStep(uint8_t* out, const uint8_t* row, size_t x, ptrdiff_t stride) {
  Window even, odd;
  for (int dy = -2; dy <= 2; ++dy) {
    const ColumnsOfRow r = LoadColumns(row + x + dy * stride);
    for (int dx = -2; dx <= 2; ++dx) {
      even.v[dy + 2][dx + 2] = r.c[dx + 2];
      odd.v[dy + 2][dx + 2] = r.c[dx + 3];
    }
  }
  M evenDefect, oddDefect;
  DefectTests<kGreenEven>(row + x, stride, evenDefect, oddDefect);
  const Green g = GreenSitesWith(kGreenEven ? even : odd, kGreenEven ? evenDefect : oddDefect);
  const RedBlue rb = RedBlueSitesWith(kGreenEven ? odd : even, kGreenEven ? oddDefect : evenDefect);
  const V own = Packed(g.horizontal, rb.c, kGreenEven);
  const V green = Packed(g.c, rb.green, kGreenEven);
  const V opposite = Packed(g.vertical, rb.opposite, kGreenEven);
  if constexpr (kRbColor == 0) {
    StorePackedBgr64(out + 3 * x, own, green, opposite);
  } else {
    StorePackedBgr64(out + 3 * x, opposite, green, own);
  }
}

// The last step of a row ends at x = width - 3, over sites already written (the same bytes again).
template <int kRbColor, bool kGreenEven>
NORVEX_AVX512_ATTR void EdgeRow(uint8_t* out, const uint8_t* row, size_t width) {
  const ptrdiff_t stride = ptrdiff_t(width);
  size_t x = 2;
  for (; x + 66 <= width; x += 64) EdgeStep<kRbColor, kGreenEven>(out, row, x, stride);
  if (x + 2 < width) EdgeStep<kRbColor, kGreenEven>(out, row, width - 66, stride);
}

// (a + b) >> 1 of 64 byte pairs: the rounding average less the bit it rounded up.
NORVEX_AVX512 V HalfSum(V a, V b) {
  return _mm512_sub_epi8(_mm512_avg_epu8(a, b), _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1)));
}

// Sites x .. x + 63 (x odd) of the one-sided rule, in bytes: lane i is column x + i, so with green on
// the even columns the odd lanes are green.
template <int kRbColor, bool kGreenEven>
NORVEX_AVX512 void BilinearStep(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t x) {
  constexpr __mmask64 kGreen = kGreenEven ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
  const V own = _mm512_loadu_si512(row + x), above = _mm512_loadu_si512(ref + x);
  const V across = HalfSum(_mm512_loadu_si512(row + x - 1), _mm512_loadu_si512(row + x + 1));
  const V diagonal = HalfSum(_mm512_loadu_si512(ref + x - 1), _mm512_loadu_si512(ref + x + 1));
  const V rb = _mm512_mask_blend_epi8(kGreen, own, across);
  const V green = _mm512_mask_blend_epi8(kGreen, across, own);
  const V opposite = _mm512_mask_blend_epi8(kGreen, diagonal, above);
  if constexpr (kRbColor == 0) {
    bgr_store512::StoreBgr64(out + 3 * x, rb, green, opposite);
  } else {
    bgr_store512::StoreBgr64(out + 3 * x, opposite, green, rb);
  }
}

// The last step of a row ends at x = width - 2, over sites already written (the same bytes again).
template <int kRbColor, bool kGreenEven>
NORVEX_AVX512_ATTR void BilinearSites(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width) {
  size_t x = 1;
  for (; x + 65 <= width; x += 64) BilinearStep<kRbColor, kGreenEven>(out, row, ref, x);
  if (x + 1 < width) BilinearStep<kRbColor, kGreenEven>(out, row, ref, width - 65);
}

}  // namespace

// Rows narrower than one step go to the AVX2 form; every site but the last is written (returns
// width - 1).
NORVEX_AVX512_ATTR size_t BilinearRowAvx512(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width,
                                            int rbColor, bool greenEven) {
  if (width < 66 || (width & 1) != 0) return BilinearRowAvx2(out, row, ref, width, rbColor, greenEven);
  if (rbColor == 0) {
    greenEven ? BilinearSites<0, true>(out, row, ref, width) : BilinearSites<0, false>(out, row, ref, width);
  } else {
    greenEven ? BilinearSites<2, true>(out, row, ref, width) : BilinearSites<2, false>(out, row, ref, width);
  }
  return width - 1;
}

// Rows narrower than one step go to the AVX2 form.
NORVEX_AVX512_ATTR size_t EdgeDirectedRowAvx512(uint8_t* out, const uint8_t* row, size_t width, int rbColor,
                                                bool greenEven) {
  if (width < 68 || (width & 1) != 0) return EdgeDirectedRowAvx2(out, row, width, rbColor, greenEven);
  if (rbColor == 0) {
    greenEven ? EdgeRow<0, true>(out, row, width) : EdgeRow<0, false>(out, row, width);
  } else {
    greenEven ? EdgeRow<2, true>(out, row, width) : EdgeRow<2, false>(out, row, width);
  }
  return width - 2;
}

#undef NORVEX_SITES

}  // namespace norvex

#endif  // __x86_64__
