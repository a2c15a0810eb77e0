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

using V = __m512i;
using M = __mmask32;

NORVEX_AVX512 V Add(V a, V b) { return _mm512_add_epi16(a, b); }
NORVEX_AVX512 V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
NORVEX_AVX512 V Max(V a, V b) { return _mm512_max_epi16(a, b); }
NORVEX_AVX512 V Min(V a, V b) { return _mm512_min_epi16(a, b); }
NORVEX_AVX512 M Gt(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b); }
NORVEX_AVX512 V AbsDiff(V a, V b) { return _mm512_abs_epi16(_mm512_sub_epi16(a, b)); }
NORVEX_AVX512 V Set(int16_t v) { return _mm512_set1_epi16(v); }
NORVEX_AVX512 V Times3(V a) { return _mm512_add_epi16(_mm512_add_epi16(a, a), a); }
NORVEX_AVX512 V Shr(V a, unsigned n) { return _mm512_srai_epi16(a, n); }
NORVEX_AVX512 V Shl1(V a) { return _mm512_slli_epi16(a, 1); }
NORVEX_AVX512 V Pick(V no, V yes, M mask) { return _mm512_mask_blend_epi16(mask, no, yes); }
NORVEX_AVX512 V Clamp(V a, int16_t lo, int16_t hi) { return Min(Max(a, Set(lo)), Set(hi)); }

// The 5x5 neighbourhood of 32 sites: s(dy, dx) for dy, dx in -2..2.
struct Window {
  V v[5][5];
  NORVEX_AVX512 const V& operator()(int dy, int dx) const { return v[dy + 2][dx + 2]; }
};

NORVEX_AVX512 void Load(Window& s, const uint8_t* centre, ptrdiff_t stride) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      s.v[dy + 2][dx + 2] =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + dy * stride + dx)));
}

// A sample more than 48 above the largest or below the smallest neighbour is replaced.
NORVEX_AVX512 V Defect(V c, V hi, V lo, V replacement) {
  return Pick(c, replacement, Gt(c, Add(hi, Set(48))) | Gt(Sub(lo, Set(48)), c));
}

struct Green {
  V c, horizontal, vertical;
};
struct RedBlue {
  V c, green, opposite;
};

NORVEX_AVX512 Green GreenSites(const Window& s) {
  V hi = Max(Max(s(-1, -1), s(-1, 1)), Max(s(1, -1), s(1, 1)));
  V lo = Min(Min(s(-1, -1), s(-1, 1)), Min(s(1, -1), s(1, 1)));
  hi = Max(hi, Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0))));
  lo = Min(lo, Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0))));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  const V M4 = Shr(Add(Add(s(-1, -1), s(-1, 1)), Add(s(1, -1), s(1, 1))), 2);
  const V c = Defect(s(0, 0), hi, lo, M4);
  const V S8 = Shr(
      Add(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), Add(Add(s(-2, -2), s(-2, 2)), Add(s(2, -2), s(2, 2)))),
      3);
  const V T = Shr(Add(S8, Times3(M4)), 2);
  const V low = Shr(Add(c, Times3(T)), 2);
  const V detail = Clamp(Sub(c, low), -128, 128);
  const V h = Shr(Add(Shl1(Add(s(0, -1), s(0, 1))), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1)))), 3);
  const V v = Shr(Add(Shl1(Add(s(-1, 0), s(1, 0))), Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2)))), 3);
  return {c, Clamp(Add(h, detail), 0, 255), Clamp(Add(v, detail), 0, 255)};
}

NORVEX_AVX512 RedBlue RedBlueSites(const Window& s) {
  const V diag[4] = {s(-1, -1), s(-1, 1), s(1, -1), s(1, 1)};
  const V corner[4] = {s(-2, -2), s(-2, 2), s(2, -2), s(2, 2)};
  V hi = Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0)));
  V lo = Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0)));
  hi = Max(hi, Max(Max(diag[0], diag[1]), Max(diag[2], diag[3])));
  lo = Min(lo, Min(Min(diag[0], diag[1]), Min(diag[2], diag[3])));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  hi = Max(hi, Max(Max(corner[0], corner[1]), Max(corner[2], corner[3])));
  lo = Min(lo, Min(Min(corner[0], corner[1]), Min(corner[2], corner[3])));
  const V Cm = Shr(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), 2);
  const V c = Defect(s(0, 0), hi, lo, Cm);

  const V Hs = Add(s(0, -1), s(0, 1)), Vs = Add(s(-1, 0), s(1, 0));
  const V knights =
      Add(Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2))), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1))));
  const V Gm = Shr(Add(Shl1(Add(Hs, Vs)), knights), 4);
  const V Dm = Shr(Add(Add(diag[0], diag[1]), Add(diag[2], diag[3])), 2);
  const V Km = Shr(Add(Add(corner[0], corner[1]), Add(corner[2], corner[3])), 2);
  const V dH = AbsDiff(s(0, -1), s(0, 1)), dV = AbsDiff(s(-1, 0), s(1, 0));
  const V Xh = Add(Shr(Times3(Add(Add(AbsDiff(s(1, 1), s(1, 0)), AbsDiff(s(1, -1), s(1, 0))),
                                  Add(AbsDiff(s(-1, 1), s(-1, 0)), AbsDiff(s(-1, -1), s(-1, 0))))),
                       2),
                   Add(Add(Add(AbsDiff(c, s(0, -1)), AbsDiff(c, s(0, 1))),
                           Add(AbsDiff(s(-1, -1), s(-1, 1)), AbsDiff(s(1, -1), s(1, 1)))),
                       Shl1(dH)));
  const V Yv = Add(Shr(Times3(Add(Add(AbsDiff(s(1, -1), s(0, -1)), AbsDiff(s(-1, -1), s(0, -1))),
                                  Add(AbsDiff(s(-1, 1), s(0, 1)), AbsDiff(s(1, 1), s(0, 1))))),
                       2),
                   Add(Add(Add(AbsDiff(c, s(1, 0)), AbsDiff(c, s(-1, 0))),
                           Add(AbsDiff(s(-1, 1), s(1, 1)), AbsDiff(s(-1, -1), s(1, -1)))),
                       Shl1(dV)));
  const V detail = Clamp(Sub(c, Shr(Add(c, Shr(Add(Cm, Km), 1)), 1)), -128, 128);

  const V hHalf = Shr(Hs, 1), vHalf = Shr(Vs, 1);
  const M unbalanced = Gt(Hs, Shr(Times3(Vs), 1)) | Gt(Vs, Shr(Times3(Hs), 1));
  const M steady = Gt(Set(96), dV) & Gt(Set(128), dH);
  const V firstG = Pick(hHalf, vHalf, _mm512_cmpge_epi16_mask(Xh, Yv));
  // Chosen from the last rule to the first, so the first that holds wins.
  V G = Add(Gm, detail);
  G = Pick(G, vHalf, Gt(Xh, Shr(Times3(Yv), 1)));
  G = Pick(G, hHalf, Gt(Yv, Shr(Times3(Xh), 1)));
  G = Pick(G, firstG, unbalanced & steady);
  const V opposite = Clamp(Add(Dm, Clamp(Sub(G, Gm), -128, 128)), 0, 255);
  return {c, Clamp(G, 0, 255), opposite};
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

#undef NORVEX_AVX512
#undef NORVEX_AVX512_ATTR

}  // namespace norvex

#endif  // __x86_64__
