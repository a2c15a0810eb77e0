/*
 * Writes each 2x2 cell of a mosaic from cells laid out as Y1 Cb over Cr Y2. Each output sample is
 * a fixed linear mix, rounded by C and clamped.
 */
#include <cmath>
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

void ComponentsToMosaic(PipelineContext* c, uint8_t* output, const uint8_t* cells) {
  const size_t W = c->width;
  // C(x): the clamp of trunc(x + 0.5), the index taken as a signed 16-bit value.
  auto C = [c](double x) { return SampleClamp(c)[static_cast<int16_t>(std::trunc(x + 0.5))]; };
  for (size_t y = 0; y < c->height / 2; ++y) {
    for (size_t x = 0; x < W / 2; ++x) {
      const size_t top = 2 * y * W + 2 * x, bottom = top + W;
      const int Y1 = cells[top], Cb = cells[top + 1] - 128, Cr = cells[bottom] - 128, Y2 = cells[bottom + 1];
      output[top] = C(1.0329 * Y1 - 0.3669 * Cb - 0.6957 * Cr);
      const uint8_t R = C(1.0562 * Y1 - 0.0467 * Cb + 1.3913 * Cr);
      const uint8_t B = C(1.7561 * Cb + 0.9756 * Y1);
      output[top + 1] = R;
      output[bottom] = B;
      // The last sample uses R and B after their clamping, not the unclamped mixes.
      output[bottom + 1] = C(1.7778 * Y2 - 0.5 * R - 0.2222 * B);
    }
  }
}

}  // namespace norvex::still
