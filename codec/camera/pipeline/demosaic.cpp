/*
 * Converts a Bayer mosaic to BGR24, three bytes per site, by two methods. The bilinear method
 * sends every row through the one-sided rule, which takes the missing colours from the row itself
 * and one reference row. The edge-directed method uses that rule only for the two top rows and the
 * two bottom rows. For the inner rows it fills columns 0, 1, w-2 and w-1 with EdgeColumn and sends
 * columns 2 .. w-3 to the row kernel, whose C form calls the per-site 5x5 kernels. DemosaicDsp
 * holds the C table until InitDemosaicKernels picks one from the CPU features.
 */
#include "codec/camera/pipeline/demosaic.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/pipeline/x86/demosaic_simd.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

// Output byte (0 B, 1 G, 2 R) of the colour at (row & 1, column & 1), per phase.
constexpr uint8_t kPhaseColors[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};

// colors points at one row of kPhaseColors, and At indexes it by row and column parity: for phase
// 0, At(3, 4) reads colors[2] = 0, a blue site.
struct Phase {
  const uint8_t* colors;
  int At(size_t y, size_t x) const { return colors[2 * (y & 1) + (x & 1)]; }
};

// Even sizes of at least 4 keep the 2x2 pattern whole and make rows 0, 1, h-2 and h-1 four
// distinct rows, so the inner rows and columns have two samples of margin.
bool Usable(int32_t width, int32_t height, int32_t phase) {
  return phase >= 0 && phase <= 3 && width >= 4 && height >= 4 && (width & 1) == 0 && (height & 1) == 0;
}

// Writes the site's own sample and the two values it lacks: at a green site a is its horizontal
// colour and b its vertical colour; at a red or blue site a is green and b the opposite colour.
inline void PutSite(uint8_t* out, const Phase& p, size_t y, size_t x, int own, int a, int b) {
  const int c = p.At(y, x);
  out[c] = static_cast<uint8_t>(own);
  // At a green site the other two colours are those of its horizontal and vertical neighbours; at
  // red (2) or blue (0), 2 - c is the opposite colour.
  if (c == 1) {
    out[p.At(y, x ^ 1)] = static_cast<uint8_t>(a);
    out[p.At(y ^ 1, x)] = static_cast<uint8_t>(b);
  } else {
    out[1] = static_cast<uint8_t>(a);
    out[2 - c] = static_cast<uint8_t>(b);
  }
}

// One site of the one-sided rule: its own sample, its row's neighbours and one reference row.
inline void OneSidedSite(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t w, size_t y, size_t x,
                         const Phase& p) {
  // At the first and last column only one row neighbour exists, so its value is taken as it is
  // instead of averaged.
  const int across = x == 0 ? row[1] : x == w - 1 ? row[w - 2] : (row[x - 1] + row[x + 1]) >> 1;
  if (p.At(y, x) == 1) {
    // A green site's vertical colour sits in the reference row at the same column, because the
    // reference row has the other parity.
    PutSite(out, p, y, x, row[x], across, ref[x]);
  } else {
    // For red or blue the reference row's same column is green, and its two neighbours hold the
    // opposite colour.
    const int diagonal = x == 0 ? ref[1] : x == w - 1 ? ref[w - 2] : (ref[x - 1] + ref[x + 1]) >> 1;
    PutSite(out, p, y, x, row[x], across, diagonal);
  }
}

// One row of the one-sided rule, averages truncating.
void OneSidedRow(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t w, size_t y, const Phase& p) {
  for (size_t x = 0; x < w; ++x) OneSidedSite(out + 3 * x, row, ref, w, y, x, p);
}

// Sites x = from, from + 1, ... w - 2 (from odd) of a row of the one-sided rule with the row's colours
// fixed: rb is the output byte of its red or blue sites.
template <int rb, bool greenEven>
void OneSidedPairs(uint8_t* out, const uint8_t* s, const uint8_t* r, size_t w, size_t from) {
  // x + 1 < w stops with x + 1 at most w - 2 when w is even, so s[x + 2] stays in the row: with w
  // = 8 and from = 1 the pairs start at 1, 3 and 5 and cover sites 1 .. 6.
  for (size_t x = from; x + 1 < w; x += 2) {
    uint8_t* o = out + 3 * x;
    // x is odd, x + 1 even.
    const int a0 = (s[x - 1] + s[x + 1]) >> 1, a1 = (s[x] + s[x + 2]) >> 1;
    if (greenEven) {
      // With greenEven, odd x is a red/blue site that takes green from its row neighbours and the
      // opposite colour from the reference row's diagonal pair; its green partner at x + 1 takes
      // rb across the row and the opposite colour straight from r[x + 1].
      o[rb] = s[x], o[1] = static_cast<uint8_t>(a0), o[2 - rb] = static_cast<uint8_t>((r[x - 1] + r[x + 1]) >> 1);
      o[4] = s[x + 1], o[3 + rb] = static_cast<uint8_t>(a1), o[5 - rb] = r[x + 1];
    } else {
      // Without greenEven the roles swap: odd x is green and the even site x + 1 is red/blue.
      o[1] = s[x], o[rb] = static_cast<uint8_t>(a0), o[2 - rb] = r[x];
      o[3 + rb] = s[x + 1], o[4] = static_cast<uint8_t>(a1), o[5 - rb] = static_cast<uint8_t>((r[x] + r[x + 2]) >> 1);
    }
  }
}

void OneSidedPairs(uint8_t* out, const uint8_t* s, const uint8_t* r, size_t w, int rb, bool greenEven, size_t from) {
  // Dispatches to one of four instantiations so the inner loop sees rb and greenEven as constants.
  if (greenEven) {
    (rb == 0 ? OneSidedPairs<0, true> : OneSidedPairs<2, true>)(out, s, r, w, from);
  } else {
    (rb == 0 ? OneSidedPairs<0, false> : OneSidedPairs<2, false>)(out, s, r, w, from);
  }
}

// Row y of the one-sided rule through the row kernel of the family.
void OneSidedRowWith(const DemosaicKernels& kernels, uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t w,
                     size_t y, const Phase& p) {
  // rb for the row is the colour of its first non-green column: column 1 when column 0 is green,
  // otherwise column 0.
  const bool greenEven = p.At(y, 0) == 1;
  // Sites 0 and w - 1 need the one-neighbour rule, which the row kernel's range 1 .. w - 2 leaves
  // out.
  OneSidedSite(out, row, ref, w, y, 0, p);
  kernels.bilinearRow(out, row, ref, w, greenEven ? p.At(y, 1) : p.At(y, 0), greenEven);
  OneSidedSite(out + 3 * (w - 1), row, ref, w, y, w - 1, p);
}

// Row y of the one-sided rule takes the row below, except in the last pair of rows.
const uint8_t* ReferenceRow(const uint8_t* src, size_t w, size_t h, size_t y) {
  // For h = 8, rows 0..5 use the row below, while rows 6 and 7 use rows 5 and 6; either way the
  // reference has the other parity and no row past h - 1 is read.
  return src + (y + 2 < h ? y + 1 : y - 1) * w;
}

// Columns 0, 1, w-2 and w-1 of an inner row of the edge-directed demosaic, averages rounding.
void EdgeColumn(uint8_t* out, const uint8_t* s, size_t w, size_t x, size_t y, const Phase& p) {
  // s points at the site itself, and the signed W lets s[-W] reach the row above.
  const ptrdiff_t W = ptrdiff_t(w);
  const int up = s[-W], down = s[W];
  const int vertical = (up + down + 1) >> 1;
  if (x == 0 || x == w - 1) {
    // in is one step toward the inside of the picture, so column 0 reads column 1 and column w-1
    // reads column w-2.
    const ptrdiff_t in = x == 0 ? 1 : -1;
    if (p.At(y, x) == 1) {
      PutSite(out, p, y, x, s[0], s[in], vertical);
    } else {
      PutSite(out, p, y, x, s[0], vertical, (s[in - W] + s[in + W] + 1) >> 1);
    }
  } else if (p.At(y, x) == 1) {
    PutSite(out, p, y, x, s[0], (s[-1] + s[1] + 1) >> 1, vertical);
  } else {
    // At columns 1 and w-2 all four neighbours exist, so green comes from the cross and the
    // opposite colour from the four diagonals, both rounded.
    PutSite(out, p, y, x, s[0], (s[-1] + s[1] + up + down + 2) >> 2,
            (s[-W - 1] + s[-W + 1] + s[W - 1] + s[W + 1] + 2) >> 2);
  }
}

}  // namespace

template <typename Detail>
GreenSiteColors InterpolateAtGreenWith(const uint8_t* centre, int32_t width, const uint8_t* clamp,
                                       const Detail* detailClamp) {
  const ptrdiff_t W = width;
  auto s = [&](ptrdiff_t dy, ptrdiff_t dx) -> int { return centre[dy * W + dx]; };

  // near holds the 12 closest samples; a centre more than 48 above their maximum or below their
  // minimum is replaced by the diagonal mean M.
  const int near[12] = {s(-1, -1), s(-1, 1), s(1, -1), s(1, 1), s(0, -2), s(0, 2),
                        s(-2, 0),  s(2, 0),  s(0, -1), s(0, 1), s(-1, 0), s(1, 0)};
  const int hi = *std::max_element(near, near + 12), lo = *std::min_element(near, near + 12);
  const int M = (s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1)) >> 2;
  int c = s(0, 0);
  if (c > hi + 48 || c < lo - 48) c = M;

  // At a green site the eight samples two steps away are also green; S8 averages them, and T mixes
  // S8 with M one to three to give a local green level.
  const int S8 = (s(0, -2) + s(0, 2) + s(-2, 0) + s(2, 0) + s(-2, -2) + s(-2, 2) + s(2, -2) + s(2, 2)) >> 3;
  const int T = (S8 + 3 * M) >> 2;
  const int low = (c + 3 * T) >> 2;
  // c - low is the centre's high-pass part, within -255..255, and the detail table limits it
  // before it is added to both interpolated colours.
  const int detail = detailClamp[c - low];
  // Weights of 2 for the adjacent pair and 1 for the four samples two rows off sum to 8; in a flat
  // field of 100s, c - low is 0 and the mean part is 100.
  const int horizontal = ((2 * (s(0, -1) + s(0, 1)) + s(-2, -1) + s(-2, 1) + s(2, -1) + s(2, 1)) >> 3) + detail;
  const int vertical = ((2 * (s(-1, 0) + s(1, 0)) + s(-1, -2) + s(-1, 2) + s(1, -2) + s(1, 2)) >> 3) + detail;
  return {static_cast<uint8_t>(c), clamp[horizontal], clamp[vertical]};
}

template <typename Detail>
RedBlueSiteColors InterpolateAtRedBlueWith(const uint8_t* centre, int32_t width, const uint8_t* clamp,
                                           const Detail* detailClamp) {
  const ptrdiff_t W = width;
  auto s = [&](ptrdiff_t dy, ptrdiff_t dx) -> int { return centre[dy * W + dx]; };

  const int near[16] = {s(0, -2), s(0, 2), s(-2, 0), s(2, 0), s(-1, -1), s(-1, 1), s(1, -1), s(1, 1),
                        s(0, -1), s(0, 1), s(-1, 0), s(1, 0), s(-2, -2), s(-2, 2), s(2, -2), s(2, 2)};
  const int hi = *std::max_element(near, near + 16), lo = *std::min_element(near, near + 16);
  // Cm averages the four same-colour samples two steps away and replaces a centre that lies
  // outside the neighbourhood by more than 48.
  const int Cm = (s(0, -2) + s(0, 2) + s(-2, 0) + s(2, 0)) >> 2;
  int c = s(0, 0);
  if (c > hi + 48 || c < lo - 48) c = Cm;

  // Each of the 4 adjacent greens has weight 2 and each of the 8 greens a knight's move away has
  // weight 1, 16 in all, hence >> 4.
  const int Gm = (2 * (s(0, -1) + s(0, 1) + s(-1, 0) + s(1, 0)) + s(-1, -2) + s(-1, 2) + s(1, -2) + s(1, 2) +
                  s(-2, -1) + s(-2, 1) + s(2, -1) + s(2, 1)) >>
                 4;
  const int Dm = (s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1)) >> 2;
  const int Km = (s(-2, -2) + s(-2, 2) + s(2, -2) + s(2, 2)) >> 2;
  const int Hs = s(0, -1) + s(0, 1), Vs = s(-1, 0) + s(1, 0);
  const int dH = std::abs(s(0, -1) - s(0, 1)), dV = std::abs(s(-1, 0) - s(1, 0));
  // Xh scores horizontal change and Yv vertical change from the surrounding samples and the
  // centre's own steps to its neighbours; the lower score marks the direction along an edge.
  const int Xh = ((3 * (std::abs(s(1, 1) - s(1, 0)) + std::abs(s(1, -1) - s(1, 0)) + std::abs(s(-1, 1) - s(-1, 0)) +
                        std::abs(s(-1, -1) - s(-1, 0)))) >>
                  2) +
                 std::abs(c - s(0, -1)) + std::abs(c - s(0, 1)) + std::abs(s(-1, -1) - s(-1, 1)) +
                 std::abs(s(1, -1) - s(1, 1)) + 2 * dH;
  const int Yv = ((3 * (std::abs(s(1, -1) - s(0, -1)) + std::abs(s(-1, -1) - s(0, -1)) + std::abs(s(-1, 1) - s(0, 1)) +
                        std::abs(s(1, 1) - s(0, 1)))) >>
                  2) +
                 std::abs(c - s(1, 0)) + std::abs(c - s(-1, 0)) + std::abs(s(-1, 1) - s(1, 1)) +
                 std::abs(s(-1, -1) - s(1, -1)) + 2 * dV;
  const int detail = detailClamp[c - ((c + ((Cm + Km) >> 1)) >> 1)];

  int G;
  // When one pair sum exceeds 1.5 times the other and each pair differs only modestly, the
  // gradient scores pick the pair: with Hs = 200 and Vs = 100, 200 > 150, and G averages the
  // vertical pair when Xh >= Yv and the horizontal pair otherwise.
  if ((Hs > (3 * Vs) >> 1 || Vs > (3 * Hs) >> 1) && dV < 96 && dH < 128) {
    G = Xh >= Yv ? Vs >> 1 : Hs >> 1;
  } else if (Yv > (3 * Xh) >> 1) {
    G = Hs >> 1;
  } else if (Xh > (3 * Yv) >> 1) {
    G = Vs >> 1;
  } else {
    G = Gm + detail;
  }
  // The opposite colour is the diagonal mean shifted by how far G departs from Gm, limited by the
  // detail table, and sampleClamp brings G and that sum into 0..255.
  return {static_cast<uint8_t>(c), clamp[G], clamp[Dm + detailClamp[G - Gm]]};
}

// The templates are defined in this file, so other files can use only these four instantiations,
// for int32_t and int16_t detail tables.
template GreenSiteColors InterpolateAtGreenWith(const uint8_t*, int32_t, const uint8_t*, const int32_t*);
template GreenSiteColors InterpolateAtGreenWith(const uint8_t*, int32_t, const uint8_t*, const int16_t*);
template RedBlueSiteColors InterpolateAtRedBlueWith(const uint8_t*, int32_t, const uint8_t*, const int32_t*);
template RedBlueSiteColors InterpolateAtRedBlueWith(const uint8_t*, int32_t, const uint8_t*, const int16_t*);

GreenSiteColors InterpolateAtGreen(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder) {
  return InterpolateAtGreenWith(centre, width, decoder->sampleClamp, decoder->detailClamp);
}

RedBlueSiteColors InterpolateAtRedBlue(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder) {
  return InterpolateAtRedBlueWith(centre, width, decoder->sampleClamp, decoder->detailClamp);
}

namespace {

void EdgeDirected(const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                  int32_t bayerPhase, const DemosaicKernels& kernels) {
  if (!Usable(width, height, bayerPhase)) return;
  const Phase p{kPhaseColors[bayerPhase]};
  const size_t w = size_t(width), h = size_t(height);
  // These four rows lack the two rows of margin that the 5x5 kernels need, and Usable makes them
  // four distinct rows.
  for (size_t y : {size_t{0}, size_t{1}, h - 2, h - 1}) {
    OneSidedRowWith(kernels, dst + 3 * w * y, src + w * y, ReferenceRow(src, w, h, y), w, y, p);
  }
  for (size_t y = 2; y + 2 < h; ++y) {
    const uint8_t* row = src + w * y;
    uint8_t* out = dst + 3 * w * y;
    for (size_t x : {size_t{0}, size_t{1}, w - 2, w - 1}) EdgeColumn(out + 3 * x, row + x, w, x, y, p);
    const bool greenEven = p.At(y, 0) == 1;
    // EdgeColumn has already written columns 0, 1, w-2 and w-1, so the kernel fills columns 2 ..
    // w-3.
    kernels.edgeDirectedRow(out, row, w, greenEven ? p.At(y, 1) : p.At(y, 0), greenEven);
  }
}

// Sites x = from .. w - 3 of an inner row of the edge-directed demosaic, site by site.
void EdgeDirectedSites(uint8_t* out, const uint8_t* row, size_t w, int rb, bool greenEven, size_t from) {
  // The C row uses the global tables instead of the decoder's, because the row kernel receives no
  // decoder.
  const uint8_t* clamp = SampleClamp();
  const int32_t* detail = DetailClamp();
  for (size_t x = from; x + 2 < w; ++x) {
    uint8_t* o = out + 3 * x;
    // A site is green when its column parity matches greenEven; there the horizontal colour is the
    // row's rb colour and the vertical colour the other one.
    if (((x & 1) == 0) == greenEven) {
      const GreenSiteColors g = InterpolateAtGreenWith(row + x, int32_t(w), clamp, detail);
      o[1] = g.green, o[rb] = g.horizontal, o[2 - rb] = g.vertical;
    } else {
      const RedBlueSiteColors c = InterpolateAtRedBlueWith(row + x, int32_t(w), clamp, detail);
      o[rb] = c.own, o[1] = c.green, o[2 - rb] = c.opposite;
    }
  }
}

// The C rows, the references.
void EdgeDirectedRowC(uint8_t* out, const uint8_t* row, size_t w, int rb, bool greenEven) {
  EdgeDirectedSites(out, row, w, rb, greenEven, 2);
}
void BilinearRowC(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t w, int rb, bool greenEven) {
  OneSidedPairs(out, row, ref, w, rb, greenEven, 1);
}

#if defined(__x86_64__)
// A vector row's leading sites, then the C row's rule for the rest.
template <size_t (*kForm)(uint8_t*, const uint8_t*, size_t, int, bool)>
void EdgeDirectedRowThenC(uint8_t* out, const uint8_t* row, size_t w, int rb, bool greenEven) {
  // The vector form returns the first column it did not write, and the C sites continue from there
  // to w - 3.
  EdgeDirectedSites(out, row, w, rb, greenEven, kForm(out, row, w, rb, greenEven));
}
template <size_t (*kForm)(uint8_t*, const uint8_t*, const uint8_t*, size_t, int, bool)>
void BilinearRowThenC(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t w, int rb, bool greenEven) {
  OneSidedPairs(out, row, ref, w, rb, greenEven, kForm(out, row, ref, w, rb, greenEven));
}
#endif

}  // namespace

DemosaicKernels DemosaicKernelsFor(uint32_t features) {
  DemosaicKernels k{EdgeDirectedRowC, BilinearRowC};
#if defined(__x86_64__)
  // The AVX-512 test runs second, so its table wins when both flags are set.
  if (features & kCpuAvx2) k = {EdgeDirectedRowThenC<EdgeDirectedRowAvx2>, BilinearRowThenC<BilinearRowAvx2>};
  if (features & kCpuAvx512) k = {EdgeDirectedRowThenC<EdgeDirectedRowAvx512>, BilinearRowThenC<BilinearRowAvx512>};
#endif
  (void)features;
  return k;
}

DemosaicKernels DemosaicDsp = {EdgeDirectedRowC, BilinearRowC};

void InitDemosaicKernels() { DemosaicDsp = DemosaicKernelsFor(CpuFeatures()); }

void DemosaicEdgeDirectedWith(const DemosaicKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                              const uint8_t* src, int32_t width, int32_t height, int32_t bayerPhase) {
  EdgeDirected(decoder, dst, src, width, height, bayerPhase, kernels);
}

void DemosaicEdgeDirected(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                          int32_t bayerPhase) {
  EdgeDirected(decoder, dst, src, width, height, bayerPhase, DemosaicDsp);
}

void DemosaicEdgeDirectedC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                           int32_t bayerPhase) {
  EdgeDirected(decoder, dst, src, width, height, bayerPhase, DemosaicKernelsFor(0));
}

void DemosaicBilinearWith(const DemosaicKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                          const uint8_t* src, int32_t width, int32_t height, int32_t bayerPhase) {
  // Every row, the inner ones included, goes through the one-sided rule, and no 5x5 kernel is
  // used.
  if (!Usable(width, height, bayerPhase)) return;
  const Phase p{kPhaseColors[bayerPhase]};
  const size_t w = size_t(width), h = size_t(height);
  for (size_t y = 0; y < h; ++y) {
    OneSidedRowWith(kernels, dst + 3 * w * y, src + w * y, ReferenceRow(src, w, h, y), w, y, p);
  }
}

void DemosaicBilinear(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                      int32_t bayerPhase) {
  DemosaicBilinearWith(DemosaicDsp, decoder, dst, src, width, height, bayerPhase);
}

// Site by site through the one-sided rule, the reference of the row forms.
void DemosaicBilinearC(const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                       int32_t bayerPhase) {
  if (!Usable(width, height, bayerPhase)) return;
  const Phase p{kPhaseColors[bayerPhase]};
  const size_t w = size_t(width), h = size_t(height);
  // Uses the same one-sided rule without the row kernel, so the row forms can be checked against
  // it.
  for (size_t y = 0; y < h; ++y) OneSidedRow(dst + 3 * w * y, src + w * y, ReferenceRow(src, w, h, y), w, y, p);
}

}  // namespace norvex
