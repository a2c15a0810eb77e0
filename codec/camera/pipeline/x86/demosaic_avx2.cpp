// AVX2 form of the edge-directed kernels: 16 sites a step in 16-bit lanes. Both kernels are formed in
// every lane and the site's parity picks one; DetailClamp and SampleClamp are min/max pairs (their
// indexes stay within the tables' ranges, where the tables are exactly those clamps).
#include "codec/camera/pipeline/x86/demosaic_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/pipeline/x86/bgr_store_avx2.h"

namespace norvex {

namespace {

using bgr_store::StoreBgr16;

#define NORVEX_AVX2 __attribute__((target("avx2"))) inline

NORVEX_AVX2 __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
NORVEX_AVX2 __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
NORVEX_AVX2 __m256i Max(__m256i a, __m256i b) { return _mm256_max_epi16(a, b); }
NORVEX_AVX2 __m256i Min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
NORVEX_AVX2 __m256i Gt(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(a, b); }
NORVEX_AVX2 __m256i AbsDiff(__m256i a, __m256i b) { return _mm256_abs_epi16(_mm256_sub_epi16(a, b)); }
NORVEX_AVX2 __m256i Set(int16_t v) { return _mm256_set1_epi16(v); }
NORVEX_AVX2 __m256i Times3(__m256i a) { return _mm256_add_epi16(_mm256_add_epi16(a, a), a); }
NORVEX_AVX2 __m256i Shr(__m256i a, int n) { return _mm256_srai_epi16(a, n); }
NORVEX_AVX2 __m256i Pick(__m256i no, __m256i yes, __m256i mask) { return _mm256_blendv_epi8(no, yes, mask); }
NORVEX_AVX2 __m256i Clamp(__m256i a, int16_t lo, int16_t hi) { return Min(Max(a, Set(lo)), Set(hi)); }

// The 5x5 neighbourhood of 16 sites: s(dy, dx) for dy, dx in -2..2.
struct Window {
  __m256i v[5][5];
  NORVEX_AVX2 const __m256i& operator()(int dy, int dx) const { return v[dy + 2][dx + 2]; }
};

NORVEX_AVX2 void Load(Window& s, const uint8_t* centre, ptrdiff_t stride) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      s.v[dy + 2][dx + 2] =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + dy * stride + dx)));
}

// A sample more than 48 above the largest or below the smallest neighbour is replaced.
NORVEX_AVX2 __m256i Defect(__m256i c, __m256i hi, __m256i lo, __m256i replacement) {
  const __m256i bad = _mm256_or_si256(Gt(c, Add(hi, Set(48))), Gt(Sub(lo, Set(48)), c));
  return Pick(c, replacement, bad);
}

struct Green {
  __m256i c, horizontal, vertical;
};
struct RedBlue {
  __m256i c, green, opposite;
};

NORVEX_AVX2 Green GreenSites(const Window& s) {
  __m256i hi = Max(Max(s(-1, -1), s(-1, 1)), Max(s(1, -1), s(1, 1)));
  __m256i lo = Min(Min(s(-1, -1), s(-1, 1)), Min(s(1, -1), s(1, 1)));
  hi = Max(hi, Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0))));
  lo = Min(lo, Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0))));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  const __m256i M = Shr(Add(Add(s(-1, -1), s(-1, 1)), Add(s(1, -1), s(1, 1))), 2);
  const __m256i c = Defect(s(0, 0), hi, lo, M);
  const __m256i S8 = Shr(
      Add(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), Add(Add(s(-2, -2), s(-2, 2)), Add(s(2, -2), s(2, 2)))),
      3);
  const __m256i T = Shr(Add(S8, Times3(M)), 2);
  const __m256i low = Shr(Add(c, Times3(T)), 2);
  const __m256i detail = Clamp(Sub(c, low), -128, 128);
  const __m256i h =
      Shr(Add(_mm256_slli_epi16(Add(s(0, -1), s(0, 1)), 1), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1)))), 3);
  const __m256i v =
      Shr(Add(_mm256_slli_epi16(Add(s(-1, 0), s(1, 0)), 1), Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2)))), 3);
  return {c, Clamp(Add(h, detail), 0, 255), Clamp(Add(v, detail), 0, 255)};
}

NORVEX_AVX2 RedBlue RedBlueSites(const Window& s) {
  const __m256i diag[4] = {s(-1, -1), s(-1, 1), s(1, -1), s(1, 1)};
  const __m256i corner[4] = {s(-2, -2), s(-2, 2), s(2, -2), s(2, 2)};
  __m256i hi = Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0)));
  __m256i lo = Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0)));
  hi = Max(hi, Max(Max(diag[0], diag[1]), Max(diag[2], diag[3])));
  lo = Min(lo, Min(Min(diag[0], diag[1]), Min(diag[2], diag[3])));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  hi = Max(hi, Max(Max(corner[0], corner[1]), Max(corner[2], corner[3])));
  lo = Min(lo, Min(Min(corner[0], corner[1]), Min(corner[2], corner[3])));
  const __m256i Cm = Shr(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), 2);
  const __m256i c = Defect(s(0, 0), hi, lo, Cm);

  const __m256i Hs = Add(s(0, -1), s(0, 1)), Vs = Add(s(-1, 0), s(1, 0));
  const __m256i knights =
      Add(Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2))), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1))));
  const __m256i Gm = Shr(Add(_mm256_slli_epi16(Add(Hs, Vs), 1), knights), 4);
  const __m256i Dm = Shr(Add(Add(diag[0], diag[1]), Add(diag[2], diag[3])), 2);
  const __m256i Km = Shr(Add(Add(corner[0], corner[1]), Add(corner[2], corner[3])), 2);
  const __m256i dH = AbsDiff(s(0, -1), s(0, 1)), dV = AbsDiff(s(-1, 0), s(1, 0));
  const __m256i Xh = Add(Shr(Times3(Add(Add(AbsDiff(s(1, 1), s(1, 0)), AbsDiff(s(1, -1), s(1, 0))),
                                        Add(AbsDiff(s(-1, 1), s(-1, 0)), AbsDiff(s(-1, -1), s(-1, 0))))),
                             2),
                         Add(Add(Add(AbsDiff(c, s(0, -1)), AbsDiff(c, s(0, 1))),
                                 Add(AbsDiff(s(-1, -1), s(-1, 1)), AbsDiff(s(1, -1), s(1, 1)))),
                             _mm256_slli_epi16(dH, 1)));
  const __m256i Yv = Add(Shr(Times3(Add(Add(AbsDiff(s(1, -1), s(0, -1)), AbsDiff(s(-1, -1), s(0, -1))),
                                        Add(AbsDiff(s(-1, 1), s(0, 1)), AbsDiff(s(1, 1), s(0, 1))))),
                             2),
                         Add(Add(Add(AbsDiff(c, s(1, 0)), AbsDiff(c, s(-1, 0))),
                                 Add(AbsDiff(s(-1, 1), s(1, 1)), AbsDiff(s(-1, -1), s(1, -1)))),
                             _mm256_slli_epi16(dV, 1)));
  const __m256i detail = Clamp(Sub(c, Shr(Add(c, Shr(Add(Cm, Km), 1)), 1)), -128, 128);

  const __m256i hHalf = Shr(Hs, 1), vHalf = Shr(Vs, 1);
  const __m256i unbalanced = _mm256_or_si256(Gt(Hs, Shr(Times3(Vs), 1)), Gt(Vs, Shr(Times3(Hs), 1)));
  const __m256i steady = _mm256_and_si256(Gt(Set(96), dV), Gt(Set(128), dH));
  const __m256i first = _mm256_and_si256(unbalanced, steady);
  const __m256i firstG = Pick(hHalf, vHalf, _mm256_or_si256(Gt(Xh, Yv), _mm256_cmpeq_epi16(Xh, Yv)));
  // Chosen from the last rule to the first, so the first that holds wins.
  __m256i G = Add(Gm, detail);
  G = Pick(G, vHalf, Gt(Xh, Shr(Times3(Yv), 1)));
  G = Pick(G, hHalf, Gt(Yv, Shr(Times3(Xh), 1)));
  G = Pick(G, firstG, first);
  const __m256i opposite = Clamp(Add(Dm, Clamp(Sub(G, Gm), -128, 128)), 0, 255);
  return {c, Clamp(G, 0, 255), opposite};
}

// 16 words to 16 bytes (values already in 0..255).
NORVEX_AVX2 __m128i Bytes16(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

NORVEX_AVX2 __m256i Row16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

__attribute__((target("avx2"))) size_t EdgeDirectedRowAvx2(uint8_t* out, const uint8_t* row, size_t width, int rbColor,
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

__attribute__((target("avx2"))) size_t BilinearRowAvx2(uint8_t* out, const uint8_t* row, const uint8_t* ref,
                                                       size_t width, int rbColor, bool greenEven) {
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

#undef NORVEX_AVX2

}  // namespace norvex

#endif  // __x86_64__
