/*
 * Rebuilds a full mosaic from a reduced stream. Each row pair stores one full row of W bytes, then
 * W/2 bytes holding the second row's even sites. The second row's odd sites are estimated from the
 * full rows around them.
 */
#include <cstddef>
#include <cstring>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

namespace {

// The green sample between four diagonal neighbours: along the smoother diagonal, else all four.
inline uint8_t DiagonalGreen(int b, int e, int c, int a) {
  const int d1 = a > b ? a - b : b - a, d2 = e > c ? e - c : c - e;
  // d1 and d2 are the two diagonals' differences. Above 10, 50 over below 50, 90 gives d1 = 80 and
  // d2 = 0, so the result is (50 + 50 + 1) >> 1 = 50.
  if (d1 > d2 + 10) return static_cast<uint8_t>((c + e + 1) >> 1);
  if (d2 > d1 + 10) return static_cast<uint8_t>((a + b + 1) >> 1);
  return static_cast<uint8_t>((a + b + c + e + 2) >> 2);
}

}  // namespace

void ExpandReducedRaw(uint8_t* output, const uint8_t* source, uint32_t width, uint32_t height) {
  const ptrdiff_t W = width, pairs = height / 2, pairBytes = W + W / 2;
  if (W < 2 || pairs < 1) return;
  for (ptrdiff_t k = 0; k < pairs; ++k) {
    const uint8_t* full = source + k * pairBytes;
    const uint8_t* half = full + W;
    uint8_t* above = output + 2 * k * W;
    uint8_t* row = above + W;
    std::memcpy(above, full, size_t(W));
    for (ptrdiff_t i = 0; i + 1 < W; i += 2) row[i] = half[i / 2];
    if (k + 1 < pairs) {
      const uint8_t* below = full + pairBytes;
      for (ptrdiff_t i = 0; i <= W - 4; i += 2)
        row[i + 1] = DiagonalGreen(above[i], above[i + 2], below[i], below[i + 2]);
      row[W - 1] = static_cast<uint8_t>((above[W - 2] + below[W - 2] + 1) >> 1);
    } else {
      // The last pair has no row below, so each odd site copies the sample above-left of it.
      for (ptrdiff_t i = 0; i + 1 < W; i += 2) row[i + 1] = above[i];
    }
  }
}

}  // namespace norvex::still
