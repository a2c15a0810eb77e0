/*
 * Stretches each BGR channel to the full range. A low cut and a high cut come from each channel's
 * histogram, and a per-channel table applies StretchLevel. The picture is left untouched when any
 * channel's cuts meet or any gain exceeds kStretchMaxGain.
 */
#include <cstddef>
#include <cstring>

#include "codec/camera/still/still_steps.h"
#include "codec/core/level_stretch.h"

namespace norvex::still {

void AutoLevels(PipelineContext* c, uint8_t* picture) {
  const uint64_t n = uint64_t(c->width) * c->height;
  if (c->autoLevels == 0 || n == 0) return;
  uint32_t(&h)[3][256] = c->histograms;
  std::memset(h, 0, sizeof h);
  for (uint64_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) ++h[k][picture[3 * i + k]];

  int64_t lo[3], S[3];
  for (int k = 0; k < 3; ++k) {
    int32_t l = -1, hi = 256;
    uint64_t acc = 0;
    // Walks up until the count reaches 1/2048 of the pixels. When the count there has reached
    // 21/2048, it steps back one level; the top cut below mirrors this.
    do acc += h[k][++l];
    while (acc * 2048 / n < 1 && l < 255);
    if (acc * 2048 / n >= 21) --l;
    acc = 0;
    do acc += h[k][--hi];
    while (acc * 2048 / n < 1 && hi > 0);
    if (acc * 2048 / n >= 21) ++hi;
    lo[k] = l + 1;
    const int64_t top = hi + 1;
    if (lo[k] == top) return;
    S[k] = kStretchFullRange / (top - lo[k]);
  }
  for (int k = 0; k < 3; ++k)
    if (S[k] > kStretchMaxGain) return;

  uint8_t(&T)[3][256] = c->channelTables;
  for (int k = 0; k < 3; ++k)
    for (int64_t i = 0; i < 256; ++i) T[k][i] = i < lo[k] ? 0 : ClampSample(c, StretchLevel(i, lo[k], S[k]));
  for (uint64_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) picture[3 * i + k] = T[k][picture[3 * i + k]];
}

}  // namespace norvex::still
