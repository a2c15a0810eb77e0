/*
 * Converts planar 4:2:0 to top-down BGR24. Each chroma pair gives one set of red, green and blue
 * offsets, shared by the 2x2 luma block it covers. Every sum goes through the sample clamp table.
 */
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

void Yuv420ToRgb(PipelineContext* c, uint8_t* dst, const uint8_t* src) {
  // Chroma terms in 4096ths, truncated toward zero.
  int32_t VR[256], UR[256], UG[256], VG[256], UB[256];
  for (int j = 0; j < 256; ++j) {
    const int cj = j - 128;
    VR[j] = static_cast<int32_t>(6517.5552 * cj);
    UR[j] = static_cast<int32_t>(-132.3008 * cj);
    UG[j] = static_cast<int32_t>(-1497.78432 * cj);
    VG[j] = static_cast<int32_t>(-3312.8448 * cj);
    UB[j] = static_cast<int32_t>(8059.57632 * cj);
  }
  const uint8_t* clamp = SampleClamp(c);
  const size_t W = c->width, H = c->height, cw = W / 2;
  const uint8_t* U = src + W * H;
  const uint8_t* V = src + (5 * W * H >> 2);
  for (size_t by = 0; by < H / 2; ++by) {
    for (size_t bx = 0; bx < cw; ++bx) {
      const int u = U[by * cw + bx], v = V[by * cw + bx];
      // The offsets stay small: u = 0 gives dB = -251, and v = 255 gives dR = 202. So Y plus an
      // offset always stays inside the table's -256..511.
      const int dR = (VR[v] + UR[u]) / 4096, dG = (VG[v] + UG[u]) / 4096, dB = UB[u] / 4096;
      for (size_t dy = 0; dy < 2; ++dy) {
        for (size_t dx = 0; dx < 2; ++dx) {
          const size_t i = (2 * by + dy) * W + 2 * bx + dx;
          const int Y = src[i];
          uint8_t* p = dst + 3 * i;
          p[0] = clamp[Y + dB];
          p[1] = clamp[Y + dG];
          p[2] = clamp[Y + dR];
        }
      }
    }
  }
}

}  // namespace norvex::still
