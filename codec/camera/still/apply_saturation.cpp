/*
 * Mixes each BGR pixel with its other two channels: own channel times diagonal plus each other
 * channel times off, computed in 12-bit fixed point through per-level tables.
 */
#include <cmath>
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

void ApplySaturation(PipelineContext* c, uint8_t* picture) {
  // Each mix sums to 1 (1.6 - 0.3 - 0.3), so a grey pixel keeps its level.
  double diagonal = 1.6, off = -0.3;
  if (c->sceneFlag != 0) {
    // With sceneFlag set, the step runs only while saturationEnable is nonzero, and a red-dominant
    // scene takes the milder mix.
    if (c->saturationEnable == 0) return;
    if (c->redOverBlue == 1) diagonal = 1.4, off = -0.2;
  }
  int32_t D[256], O[256];
  for (int i = 0; i < 256; ++i) {
    D[i] = static_cast<int32_t>(std::round(i * 4096 * diagonal));
    O[i] = static_cast<int32_t>(std::round(i * 4096 * off));
  }
  const uint8_t* clamp = SampleClamp(c);
  const uint64_t n = uint64_t(c->width) * c->height;
  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* p = picture + 3 * i;
    const int b = p[0], g = p[1], r = p[2];
    p[0] = clamp[(D[b] + O[g] + O[r]) >> 12];
    p[1] = clamp[(O[b] + D[g] + O[r]) >> 12];
    p[2] = clamp[(O[b] + O[g] + D[r]) >> 12];
  }
}

}  // namespace norvex::still
