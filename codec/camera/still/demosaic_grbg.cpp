/*
 * Demosaics a GRBG mosaic (G R on even rows, B G on odd rows) into BGR pixels. The two rows at the
 * top and at the bottom take one-sided averages plus the missing colour from a guide row. Each
 * inner row copies its two end pixels at each side from the nearest cell. Its middle comes from
 * the DemosaicDsp row kernel in DemosaicGRBG, or from per-site interpolation in DemosaicGRBGPlain.
 */
#include <cstddef>

#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/still/still_steps.h"

namespace norvex::still {

namespace {

inline void Put(uint8_t* p, int b, int g, int r) {
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

// Rows 0, 1, H-2 and H-1: truncating averages within the row, the other colour from the guide row.
void OneSidedRow(uint8_t* out, const uint8_t* s, const uint8_t* g, ptrdiff_t W, bool oddRow) {
  auto avg = [](int a, int b) { return (a + b) >> 1; };
  for (ptrdiff_t x = 0; x < W; ++x) {
    uint8_t* p = out + 3 * x;
    const bool oddColumn = (x & 1) != 0;
    if (!oddRow) {  // G R
      // The ends have no outer neighbour, so they copy their own G R pair and take blue from the
      // guide row's B at that pair.
      if (x == 0)
        Put(p, g[0], s[0], s[1]);
      else if (x == W - 1)
        Put(p, g[W - 2], s[W - 2], s[W - 1]);
      else if (oddColumn)
        Put(p, avg(g[x - 1], g[x + 1]), avg(s[x - 1], s[x + 1]), s[x]);
      else
        Put(p, g[x], s[x], avg(s[x - 1], s[x + 1]));
    } else {  // B G
      if (x == 0)
        Put(p, s[0], s[1], g[1]);
      else if (x == W - 1)
        Put(p, s[W - 2], s[W - 1], g[W - 1]);
      else if (oddColumn)
        Put(p, avg(s[x - 1], s[x + 1]), s[x], g[x]);
      else
        Put(p, s[x], avg(s[x - 1], s[x + 1]), avg(g[x - 1], g[x + 1]));
    }
  }
}

}  // namespace

namespace {

void Demosaic(PipelineContext* c, uint8_t* dst, const uint8_t* mosaic, bool vector) {
  const ptrdiff_t W = c->width, H = c->height;
  // Odd or smaller-than-4 sizes are left unwritten, because the border handling needs two rows and
  // two columns at each side.
  if (W < 4 || H < 4 || (W & 1) || (H & 1)) return;
  const uint8_t* clamp = SampleClamp(c);
  const int16_t* detail = SignedClamp(c);
  // Each pair is {row, guide}, with negative values counting from H: 0 by 1, 1 by 2, H-2 by H-3,
  // H-1 by H-2. A guide has the other parity, so it holds the colour the row lacks.
  static constexpr ptrdiff_t kGuide[4][2] = {{0, 1}, {1, 2}, {-2, -3}, {-1, -2}};
  for (const auto& rows : kGuide) {
    const ptrdiff_t y = rows[0] < 0 ? H + rows[0] : rows[0], g = rows[1] < 0 ? H + rows[1] : rows[1];
    OneSidedRow(dst + 3 * W * y, mosaic + W * y, mosaic + W * g, W, (y & 1) != 0);
  }
  for (ptrdiff_t y = 2; y < H - 2; ++y) {
    const uint8_t* s = mosaic + W * y;
    const uint8_t* below = s + W;
    uint8_t* out = dst + 3 * W * y;
    // Even rows take blue from the B G row below; odd rows take red from the G R row below.
    if ((y & 1) == 0) {
      Put(out, below[0], s[0], s[1]);
      Put(out + 3, below[0], s[0], s[1]);
      Put(out + 3 * (W - 2), below[W - 2], s[W - 2], s[W - 1]);
      Put(out + 3 * (W - 1), below[W - 2], s[W - 2], s[W - 1]);
    } else {
      Put(out, s[0], s[1], below[1]);
      Put(out + 3, s[0], s[1], below[1]);
      Put(out + 3 * (W - 2), s[W - 2], s[W - 1], below[W - 3]);
      Put(out + 3 * (W - 1), s[W - 2], s[W - 1], below[W - 1]);
    }
    // The frame decoder's row kernel of the same rule (its tables hold the same values).
    if (vector) {
      const bool evenRow = (y & 1) == 0;
      DemosaicDsp.edgeDirectedRow(out, s, size_t(W), evenRow ? 2 : 0, evenRow);
      continue;
    }
    for (ptrdiff_t x = 2; x < W - 2; ++x) {
      uint8_t* p = out + 3 * x;
      // Green sites are where x and y share parity: even columns of even rows and odd columns of
      // odd rows.
      const bool green = ((x ^ y) & 1) == 0;
      if (green) {
        const GreenSiteColors k = InterpolateAtGreenWith(s + x, int32_t(W), clamp, detail);
        // On an even row, a green site's horizontal neighbours are red and its vertical ones blue;
        // odd rows swap the two.
        if ((y & 1) == 0)
          Put(p, k.vertical, k.green, k.horizontal);
        else
          Put(p, k.horizontal, k.green, k.vertical);
      } else {
        const RedBlueSiteColors k = InterpolateAtRedBlueWith(s + x, int32_t(W), clamp, detail);
        if ((y & 1) == 0)
          Put(p, k.opposite, k.green, k.own);  // R site
        else
          Put(p, k.own, k.green, k.opposite);  // B site
      }
    }
  }
}

}  // namespace

void DemosaicGRBG(PipelineContext* c, uint8_t* dst, const uint8_t* mosaic) { Demosaic(c, dst, mosaic, true); }

void DemosaicGRBGPlain(PipelineContext* c, uint8_t* dst, const uint8_t* mosaic) { Demosaic(c, dst, mosaic, false); }

}  // namespace norvex::still
