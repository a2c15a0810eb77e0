/*
 * Renders mosaic cells as grey BGR. Sites where x and y share parity hold luma and are kept. Each
 * other site takes the rounded average of its luma neighbours, using fewer neighbours at the
 * edges.
 */
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

void MosaicToGrey(PipelineContext* c, uint8_t* dst, const uint8_t* cells) {
  const ptrdiff_t stride = c->width;
  // An odd last column or row stays unwritten, while addressing still steps by the full width.
  const ptrdiff_t W = c->width & ~1u, H = c->height & ~1u;
  if (W < 2 || H < 2) return;
  auto s = [&](ptrdiff_t y, ptrdiff_t x) -> int { return cells[y * stride + x]; };
  auto put = [&](ptrdiff_t y, ptrdiff_t x, int v) {
    uint8_t* p = dst + 3 * (y * stride + x);
    p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
  };
  for (ptrdiff_t y = 0; y < H; ++y) {
    const bool oddRow = (y & 1) != 0;
    for (ptrdiff_t x = 0; x < W; ++x) {
      if (((x ^ y) & 1) == 0) {
        put(y, x, s(y, x));  // a luma site
      } else if (y == 0) {
        // On row 0 these sites sit at odd x, so x - 1 exists; the last column, W - 1, copies W -
        // 2.
        put(y, x, x < W - 1 ? (s(0, x - 1) + s(0, x + 1) + 1) >> 1 : s(0, W - 2));
      } else if (y == H - 1) {
        put(y, x, x == 0 ? (s(y, 1) + s(y - 1, 0) + 1) >> 1 : (s(y, x - 1) + s(y, x + 1) + 1) >> 1);
      } else if (oddRow) {
        put(y, x,
            x == 0 ? (s(y - 1, 0) + s(y + 1, 0) + 1) >> 1
                   : (s(y - 1, x) + s(y + 1, x) + s(y, x - 1) + s(y, x + 1) + 2) >> 2);
      } else {
        put(y, x,
            x < W - 1 ? (s(y, x - 1) + s(y, x + 1) + s(y - 1, x) + s(y + 1, x) + 2) >> 2
                      : (s(y, W - 2) + s(y - 1, W - 1) + 1) >> 1);
      }
    }
  }
}

}  // namespace norvex::still
