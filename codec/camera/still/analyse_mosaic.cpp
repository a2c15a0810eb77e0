/*
 * Averages the red and blue sites of a mosaic and sets sceneFlag and redOverBlue from them;
 * ApplySaturation reads both.
 */
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

void AnalyseMosaic(PipelineContext* c, const uint8_t* mosaic) {
  const size_t W = c->width, H = c->height;
  uint64_t sumR = 0, sumB = 0;
  for (size_t y = 0; y < H / 2; ++y) {
    const uint8_t* even = mosaic + 2 * y * W;
    const uint8_t* odd = even + W;
    for (size_t x = 0; x < W / 2; ++x) {
      sumR += even[2 * x + 1];
      sumB += odd[2 * x];
    }
  }
  const uint64_t q = uint64_t(W) * H >> 2;
  if (q == 0) return;
  // Means are rounded to the nearest level. For example, sumR 1000 over q 100 gives (320 + 16) >>
  // 5 = 10. An empty picture returns above and leaves both flags as they were.
  const uint64_t mR = ((sumR * 32) / q + 16) >> 5, mB = ((sumB * 32) / q + 16) >> 5;
  c->sceneFlag = ((c->sensorWord >> 16) & 0xFF) < 0x80 ? 1 : 0;
  c->redOverBlue = c->sceneFlag == 1 && mR >= (125 * mB) / 100 ? 1 : 0;
}

}  // namespace norvex::still
