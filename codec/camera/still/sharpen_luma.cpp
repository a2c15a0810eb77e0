/*
 * Sharpens the Y plane in place. It adds a scaled high-pass value, the pixel minus a 5x5 weighted
 * blur, to each interior pixel whose high-pass magnitude reaches the threshold. Every high-pass
 * value is computed from the unchanged plane first. The two-pixel border is never changed.
 */
#include <cstddef>
#include <cstdlib>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

namespace {
constexpr int kKernel[5][5] = {
    {2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 5}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2}};  // sum 159
}

void SharpenLuma(PipelineContext* c, uint8_t* picture, int32_t gain, int32_t threshold) {
  const ptrdiff_t W = c->width, H = c->height;
  // At 4 or fewer pixels on a side there is no interior pixel to change.
  if (W <= 4 || H <= 4) return;
  const ptrdiff_t iw = W - 4, ih = H - 4;
  // Every high-pass value first, from the unchanged plane.
  int32_t* d = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(iw) * size_t(ih)));
  if (d == nullptr) return;
  for (ptrdiff_t y = 2; y < H - 2; ++y) {
    for (ptrdiff_t x = 2; x < W - 2; ++x) {
      int32_t sum = 0;
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) sum += kKernel[i + 2][j + 2] * picture[(y + i) * W + x + j];
      // The +80 rounds the division by 159. A flat area gives sum = 159 * p, and so a value of 0.
      d[(y - 2) * iw + x - 2] = (159 * picture[y * W + x] - sum + 80) / 159;
    }
  }
  for (ptrdiff_t y = 2; y < H - 2; ++y) {
    for (ptrdiff_t x = 2; x < W - 2; ++x) {
      const int64_t v = d[(y - 2) * iw + x - 2];
      if ((v < 0 ? -v : v) < threshold) continue;
      uint8_t& p = picture[y * W + x];
      // With gain 6, a high-pass value of 16 adds 6 and -16 subtracts 6.
      p = ClampSample(c, p + v * gain / 16);
    }
  }
  std::free(d);
}

}  // namespace norvex::still
